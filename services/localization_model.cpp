/*
 * Holds the current language and picks texts in it. The newest model, the language and the flag
 * that it was read are shared by the whole program, which lets labels use static calls. The
 * language is read from the prefs when first asked for; SetLanguage stores it, makes it current
 * and then tells the listeners. An id is first matched to a unit of the model's collection, then
 * the language selects the variant; an id without a unit is shown as it is.
 */
#include "services/localization_model.h"

#include "core/storage.h"
#include "engine/core/log.h"
#include "services/localization_collection.h"

namespace lumora {
namespace {

LocalizationModel* gInstance = nullptr;
std::optional<Language> gCurrent;
bool gInited = false;

// Searches in list order, so the first of several units with the same id wins. The result points
// into the collection and is good only until Units changes.
const LocalizationConfigSO::Unit* FindUnit(const LocalizationModel* model, std::string_view id) {
  if (!model || !model->collection) return nullptr;
  for (const auto& unit : model->collection->Units)
    if (unit.id == id) return &unit;
  return nullptr;
}

}  // namespace

// These names are what the prefs store, so they must match those in ParseLanguage, which compares
// exactly: "russian" would not be recognised.
std::string_view LanguageName(Language lang) {
  switch (lang) {
    case Language::English:
      return "English";
    case Language::Russian:
      return "Russian";
  }
  return "";
}

std::optional<Language> ParseLanguage(std::string_view name) {
  if (name == "English") return Language::English;
  if (name == "Russian") return Language::Russian;
  return std::nullopt;
}

std::string_view RussianPluralCategory(int64_t amount) {
  // Negating in unsigned arithmetic keeps INT64_MIN defined.
  const uint64_t n = amount < 0 ? uint64_t{0} - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
  const uint64_t mod10 = n % 10;
  const uint64_t mod100 = n % 100;
  // 1, 21 and 101 are "one", but 11 and 111 are not.
  if (mod10 == 1 && mod100 != 11) return "one";
  // 3 and 22 are "few"; 12 to 14 and 112 to 114 fall through to "many", as do 0 and 5.
  if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return "few";
  return "many";
}

LocalizationModel::LocalizationModel(std::shared_ptr<LocalizationConfigSO> collectionIn)
    : collection(std::move(collectionIn)) {
  gInstance = this;
}

LocalizationModel::~LocalizationModel() {
  // Destroying an older model leaves a newer one in place. Destroying the newest leaves none, even
  // if an older one still exists.
  if (gInstance == this) gInstance = nullptr;
}

LocalizationModel* LocalizationModel::Instance() { return gInstance; }

lumora::Language LocalizationModel::Language() {
  if (!gInited) Init();
  return gCurrent.value_or(defLang);
}

void LocalizationModel::SetLanguage(lumora::Language lang) {
  auto& prefs = Storage::Prefs();
  prefs.SetString(plPrefLlnguage, LanguageName(lang));
  prefs.Flush();
  gCurrent = lang;
  if (!OnLangChanged.Empty()) OnLangChanged();
}

bool LocalizationModel::IsInited() { return gInited; }

void LocalizationModel::Init() {
  if (gInited) return;
  const std::string stored = Storage::Prefs().GetString(plPrefLlnguage, "");
  if (stored.empty()) {
    // This also writes the default to the prefs, so the next start finds a stored name.
    SetLanguage(defLang);
  } else if (auto lang = ParseLanguage(stored)) {
    SetLanguage(*lang);
  } else {
    // Not a language this build knows: start as on a first run rather than with no language.
    engine::Logf("[LOG][LOCALIZATION] stored language \"{}\" is unknown; using {}", stored,
                 LanguageName(defLang));
    SetLanguage(defLang);
  }
  gInited = true;
}

void LocalizationModel::ResetLanguage() {
  // The prefs keep their stored name, which the next Init reads again.
  gCurrent.reset();
  gInited = false;
}

std::string LocalizationModel::GetTextVariantById(std::string_view id) {
  if (!gInstance) {
    engine::Logf("[LOG][LOCALIZATION] no localization model yet; \"{}\" shown as its id", id);
    return std::string(id);
  }
  return gInstance->TextVariantById(id);
}

std::string LocalizationModel::TextVariantById(std::string_view id) const {
  if (const auto* unit = FindUnit(this, id)) return GetTextVariant(unit->langVariants);
  return std::string(id);
}

std::optional<LocalizationModel::LangStringPrefs> LocalizationModel::VariantsById(std::string_view id) {
  if (const auto* unit = FindUnit(gInstance, id)) return unit->langVariants;
  return std::nullopt;
}

std::string LocalizationModel::GetTextVariant(const LangStringPrefs& variants) {
  // Only a missing Russian text falls back to the other language; a missing English one is logged
  // and comes back empty.
  switch (Language()) {
    case lumora::Language::Russian:
      if (!variants.Russian.Variant.empty()) return variants.Russian.Variant;
      engine::Logf("[LOG][LOCALIZATION] Russian variant missing; English shown: \"{}\"",
                   variants.English.Variant);
      return variants.English.Variant;
    case lumora::Language::English:
      if (variants.English.Variant.empty())
        engine::Logf("[LOG][LOCALIZATION] English variant missing for \"{}\"", variants.Russian.Variant);
      return variants.English.Variant;
  }
  return variants.English.Variant;
}

std::string LocalizationModel::GetCoinsVariant(int64_t amount) {
  switch (Language()) {
    case lumora::Language::Russian: {
      // Gives the word alone, without the number: 21 "монета", 3 "монеты", 11 "монет".
      const auto category = RussianPluralCategory(amount);
      if (category == "one") return "монета";
      if (category == "few") return "монеты";
      return "монет";
    }
    case lumora::Language::English:
      // Only exactly 1 is singular here, so -1 gives "coins", while the Russian category goes by
      // magnitude and treats -1 like 1.
      return amount == 1 ? "coin" : "coins";
  }
  return "coins";
}

}  // namespace lumora
