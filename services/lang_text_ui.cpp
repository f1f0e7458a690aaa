/*
 * Keeps text labels in the current language. A LangTextUI settles its texts when it awakes, shows
 * them, and runs Init again on each language change. LangTextBinder goes over the scene's labels
 * at Start and adds such a component where a label's text is a collection id. Ids are resolved
 * through LocalizationModel's static functions, so a model with its collection has to exist before
 * labels awake or the binder starts.
 */
#include "services/lang_text_ui.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace lumora {

LangTextUI::LangTextUI(std::string idIn, LocalizationModel::LangStringPrefs variants)
    : langVariants(std::move(variants)), id(std::move(idIn)) {}

engine::TextTarget* LangTextUI::FindTextOnNode() const {
  for (const auto& component : GetNode().Components())
    if (auto* target = dynamic_cast<engine::TextTarget*>(component.get())) return target;
  return nullptr;
}

void LangTextUI::SetTextTF(engine::TextTarget* target) {
  textTF = target;
  auto* component = dynamic_cast<engine::Component*>(target);
  // An empty weak_ptr also reads as expired, so this flag is what tells a destroyed label from a
  // target that never was a component.
  textTFIsComponent = component != nullptr;
  textTFLife = component ? component->Life() : std::weak_ptr<void>();
}

engine::TextTarget* LangTextUI::TextTF() {
  // Drops a destroyed label before it can be used; the search below may then settle on another one
  // on this node.
  if (textTF && textTFIsComponent && textTFLife.expired()) SetTextTF(nullptr);
  // A label added after this component is still found.
  if (!textTF) {
    if (auto* onNode = FindTextOnNode()) SetTextTF(onNode);
  }
  return textTF;
}

void LangTextUI::Awake() {
  if (langVariants == LocalizationModel::LangStringPrefs{}) {
    // Nothing authored for this label: take the collection's texts for its id, or its own text.
    if (auto found = LocalizationModel::VariantsById(Id())) {
      langVariants = std::move(*found);
    } else {
      // With the id as both variants, the label reads the same in either language.
      langVariants.Russian.Variant = Id();
      langVariants.English.Variant = Id();
    }
  }
  Init();
  langChanged = LocalizationModel::OnLangChanged.Connect(Guard([this] { Init(); }));
}

void LangTextUI::OnDestroy() { langChanged.Disconnect(); }

void LangTextUI::Init() {
  std::string text = LocalizationModel::GetTextVariant(langVariants);
  if (auto* label = TextTF()) {
    if (onlyWhileUnchanged) {
      // A label bound as "Далее" that a screen has since set to "5 из 10" matches none of the
      // three texts and is left alone.
      const std::string& now = label->GetText();
      if (now != Id() && now != langVariants.Russian.Variant && now != langVariants.English.Variant) return;
    }
    label->SetText(std::move(text));
  } else {
    engine::Logf("[LOG][LOCALIZATION] no label on {} to show \"{}\"", GetNode().Path(), Id());
  }
}

void LangTextUI::SetById(std::string_view langVarId) {
  std::string text = LocalizationModel::GetTextVariantById(langVarId);
  if (auto* label = TextTF()) {
    label->SetText(std::move(text));
  } else {
    engine::Logf("[LOG][LOCALIZATION] no label on {} to show \"{}\"", GetNode().Path(), langVarId);
  }
}

const std::string& LangTextUI::Id() {
  // While there is no label, or its text is blank, the id stays empty and the next call tries
  // again.
  if (id.empty())
    if (auto* label = TextTF()) id = label->GetText();
  return id;
}

void LangTextUI::OnValidate() {
  auto* label = TextTF();
  const std::string current = label ? label->GetText() : std::string();
  if (langVariants.Russian.Variant.empty()) langVariants.Russian.Variant = current;
  if (langVariants.English.Variant.empty()) langVariants.English.Variant = current;
  if (id.empty()) id = current;
}

size_t LangTextBinder::BindAll(engine::Node& root) {
  std::vector<engine::TextTarget*> labels;
  root.GetComponentsInChildren<engine::TextTarget>(labels, true);
  size_t bound = 0;
  for (engine::TextTarget* label : labels) {
    auto* component = dynamic_cast<engine::Component*>(label);
    if (!component) continue;
    engine::Node& node = component->GetNode();
    // This also lets BindAll run again over the same root without binding a node twice.
    if (node.GetComponent<LangTextUI>()) continue;
    const std::string text = label->GetText();
    if (text.empty()) continue;
    auto variants = LocalizationModel::VariantsById(text);
    if (!variants) continue;
    auto& lang = node.AddComponent<LangTextUI>(text, std::move(*variants));
    // Names the label outright, since the search on the node would take the first text component,
    // which may be a different one.
    lang.SetTextTF(label);
    lang.onlyWhileUnchanged = true;
    engine::Logf("[LOG][LOCALIZATION] {} follows the language as \"{}\"", node.Path(), text);
    ++bound;
  }
  return bound;
}

void LangTextBinder::Start() {
  bound_ += BindAll(GetScene() ? GetScene()->Root() : GetNode());
  engine::Logf("[LOG][LOCALIZATION] {} labels follow the language", bound_);
}

}  // namespace lumora
