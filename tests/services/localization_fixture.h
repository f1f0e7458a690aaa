/*
 * Gives localization tests a small world of their own: in-memory preferences behind the global
 * Storage, a clock moved by hand, and a scene with one model over an empty collection. Tests fill
 * the collection or build labels under the scene, then read the result from the stored language
 * name or from a label's text. The settled language and the change event are static members of the
 * model and outlive a test, so the language is reset before and after each one and the event's
 * listeners are dropped at the end.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/platform/preferences.h"
#include "engine/ui/text_target.h"
#include "services/lang_text_ui.h"
#include "services/localization_collection.h"
#include "services/localization_model.h"

namespace lumora::testing {

// The smallest label: remembers its text and how often it was set.
class FakeLabel : public engine::Component, public engine::TextTarget {
 public:
  explicit FakeLabel(std::string text = {}) : text_(std::move(text)) {}
  const std::string& GetText() const override { return text_; }
  void SetText(std::string text) override {
    text_ = std::move(text);
    ++sets;
  }
  // Counts calls, including those that set the text already shown; the constructor's text is not
  // counted.
  int sets = 0;

 private:
  std::string text_;
};

inline LocalizationModel::LangStringPrefs Variants(std::string ru, std::string en) {
  LocalizationModel::LangStringPrefs v;
  v.Russian.Variant = std::move(ru);
  v.English.Variant = std::move(en);
  return v;
}

inline LocalizationConfigSO::Unit MakeUnit(std::string id, std::string ru, std::string en) {
  LocalizationConfigSO::Unit unit;
  unit.id = std::move(id);
  unit.langVariants = Variants(std::move(ru), std::move(en));
  return unit;
}

// A fresh process as far as localization goes: empty preferences, no language settled yet,
// a scene with the model in it.
class LocalizationTest : public ::testing::Test {
 protected:
  // Storage comes before the scene, so whatever reads the language from here on finds these empty
  // preferences.
  void SetUp() override {
    Storage::Install(prefs.get(), nullptr, &clock);
    LocalizationModel::ResetLanguage();
    collection = std::make_shared<LocalizationConfigSO>();
    scene = std::make_unique<engine::Scene>(clock);
    model = &scene->Root().CreateChild("Localization").AddComponent<LocalizationModel>(collection);
  }
  // The scene goes first, while Storage and the event still exist for its components. Storage was
  // given plain pointers to prefs and clock, so it is uninstalled before those members are
  // destroyed.
  void TearDown() override {
    scene.reset();
    LocalizationModel::ResetLanguage();
    LocalizationModel::OnLangChanged.Clear();
    Storage::Uninstall();
  }

  std::string Stored() const { return prefs->GetString(LocalizationModel::plPrefLlnguage, "<none>"); }

  // A node with a label showing text and a LangTextUI over it.
  LangTextUI& AddLabel(engine::Node& parent, const std::string& name, const std::string& text,
                       LocalizationModel::LangStringPrefs variants = {}, std::string id = {}) {
    // The label is added first, so the node already has its text target when LangTextUI arrives.
    auto& node = parent.CreateChild(name);
    node.AddComponent<FakeLabel>(text);
    return node.AddComponent<LangTextUI>(std::move(id), std::move(variants));
  }
  static FakeLabel& LabelOf(LangTextUI& ui) { return *ui.GetNode().GetComponent<FakeLabel>(); }

  engine::ManualClock clock;
  std::unique_ptr<engine::Preferences> prefs = engine::MakeMemoryPreferences();
  std::shared_ptr<LocalizationConfigSO> collection;
  std::unique_ptr<engine::Scene> scene;
  // Not owned: the component lives in the scene, and this pointer dangles once a test resets the
  // scene.
  LocalizationModel* model = nullptr;
};

}  // namespace lumora::testing
