#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/localization_model.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace lumora {

class LangTextUI;

// A label a unit was gathered from; reads as null once the label is destroyed.
class LangTextUIRef {
 public:
  LangTextUIRef() = default;
  explicit LangTextUIRef(LangTextUI& label);
  LangTextUI* get() const;
  explicit operator bool() const { return get() != nullptr; }

 private:
  LangTextUI* label_ = nullptr;
  std::weak_ptr<void> life_;
};

// Texts no screen label carries (used only from code).
class CustomFieldsLocalizationSO;

// The collection ids are looked up in, and the authoring operations that build it from a scene.
class LocalizationConfigSO {
 public:
  struct Unit {
    std::string id;
    LocalizationModel::LangStringPrefs langVariants;
    LangTextUIRef target;                      // none for units from the custom list or a file
    std::vector<LangTextUIRef> targetsCopies;  // further labels with the same id
  };

  bool Regresh = false;            // set to run Collect on the next validation
  bool forceApplyTrigger = false;  // set to run Apply on the next validation
  std::shared_ptr<CustomFieldsLocalizationSO> CustomCollection;
  std::vector<Unit> Units;

  // Authoring hook: runs Collect over the scene when Regresh is set and Apply when
  // forceApplyTrigger is set, clearing each flag first.
  void OnValidate(engine::Scene& activeScene);
};

class CustomFieldsLocalizationSO {
 public:
  std::vector<LocalizationConfigSO::Unit> Units;
};

// Every node of the scene under its root (root excluded), breadth first, children in order.
std::vector<engine::Node*> AllSceneObjects(engine::Scene& scene);

// Rebuilds config.Units: the custom units in order, then one unit per distinct label id in
// breadth-first order; further labels with an id already gathered become that unit's copies.
void Collect(LocalizationConfigSO& config, engine::Scene& scene);
// Gives every live target of a unit, and its copies, the unit's variants.
void Apply(LocalizationConfigSO& config);

// The collection file: a JSON list of {"id", "ru", "en"} in lookup order.
inline constexpr std::string_view kLocalizationCollectionFile = "localization/texts.json";

// Units of a collection file's text. A text that is not a JSON list gives no units; an entry
// without a non-empty text id, or with a variant that is not text, is skipped. Each problem logs a line.
std::vector<LocalizationConfigSO::Unit> ParseLocalizationUnits(std::string_view text,
                                                               std::string_view source);
// Loads the collection file into Units. A missing, unreadable or malformed file logs a line and
// gives an empty collection.
LocalizationConfigSO LoadLocalizationCollection(const std::string& path);
// The same for the file under an assets folder.
LocalizationConfigSO LoadLocalizationCollectionFromAssets(const std::string& assetsDir);

// The file text for these units (ids and variants only), in order.
std::string SerializeLocalizationUnits(const std::vector<LocalizationConfigSO::Unit>& units);
// Writes the units to a file, replacing it only once the new text is complete. False (logged) on failure.
bool SaveLocalizationUnits(const std::string& path, const std::vector<LocalizationConfigSO::Unit>& units);

}  // namespace lumora
