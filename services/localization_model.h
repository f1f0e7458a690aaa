#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace lumora {

// Languages the texts come in; stored by name.
enum class Language : int { English = 0, Russian = 1 };

// "English" / "Russian"; "" for a value outside the enumeration.
std::string_view LanguageName(Language lang);
std::optional<Language> ParseLanguage(std::string_view name);

// One language's text of a label or message; Variant may be empty.
struct LangPrefs {
  Language Lang = Language::English;
  std::string Variant;

  bool operator==(const LangPrefs&) const = default;
};

class LocalizationConfigSO;

// Knows the current language and looks texts up by id, the id being the Russian text itself.
// One component in the start-up scene; the language itself is process-wide.
class LocalizationModel : public engine::Component {
 public:
  // The variants of one text.
  struct LangStringPrefs {
    LangPrefs English{lumora::Language::English, {}};
    LangPrefs Russian{lumora::Language::Russian, {}};

    bool operator==(const LangStringPrefs&) const = default;
  };

  static constexpr std::string_view plPrefLlnguage = "language";
  static constexpr lumora::Language defLang = lumora::Language::Russian;

  explicit LocalizationModel(std::shared_ptr<LocalizationConfigSO> collection = nullptr);
  ~LocalizationModel() override;

  // Where ids are looked up; set by the scene. Null behaves as an empty collection.
  std::shared_ptr<LocalizationConfigSO> collection;

  // The component created last (and not yet freed), or null.
  static LocalizationModel* Instance();

  // The first read settles the language (Init); the setter stores it, makes it current and
  // raises OnLangChanged every time, also when the value does not change.
  static lumora::Language Language();
  static void SetLanguage(lumora::Language lang);
  static bool IsInited();
  static void Init();
  // Raised by every SetLanguage; labels refresh themselves from it.
  static inline engine::Event<> OnLangChanged;

  // The text of id in the current language; the id itself when the collection has no entry.
  static std::string GetTextVariantById(std::string_view id);
  std::string TextVariantById(std::string_view id) const;
  // The variants of the first unit with this id, if any (for labels built in code).
  static std::optional<LangStringPrefs> VariantsById(std::string_view id);
  static std::string GetTextVariant(const LangStringPrefs& variants);
  // The noun that follows an amount of coins, in the form that agrees with it.
  static std::string GetCoinsVariant(int64_t amount);

  // Forgets the settled language, as in a fresh process; the next read of Language settles it again.
  static void ResetLanguage();
};

// The Russian plural category of an integer: "one", "few" or "many" (negatives by absolute value).
std::string_view RussianPluralCategory(int64_t amount);

}  // namespace lumora
