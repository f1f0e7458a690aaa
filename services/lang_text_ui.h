#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/text_target.h"
#include "services/localization_model.h"

namespace lumora {

// Sits on a text label and shows it in the current language, following every language change.
class LangTextUI : public engine::Component {
 public:
  // variants empty (both texts ""): on creation they are taken from the collection unit of the
  // label's id, or else from the label's own text, so a label built in code keeps reading right.
  explicit LangTextUI(std::string id = {}, LocalizationModel::LangStringPrefs variants = {});

  // The texts this label shows; set by the scene or by Apply.
  LocalizationModel::LangStringPrefs langVariants;

  // The label; when none is set, the first component on the same node that shows a text.
  engine::TextTarget* TextTF();
  void SetTextTF(engine::TextTarget* target);

  // Shows langVariants in the current language.
  void Init();
  // Shows the text of an id that comes from data (a partner's name, say).
  void SetById(std::string_view langVarId);
  // The id; when empty, the label's current text becomes (and stays) the id.
  const std::string& Id();

  // Authoring check after the settings change: finds the label, fills empty variants and an
  // empty id with the label's current text. Never run by the app itself.
  void OnValidate();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::TextTarget* FindTextOnNode() const;

  std::string id;
  engine::TextTarget* textTF = nullptr;
  std::weak_ptr<void> textTFLife;  // set when the label is itself a component
  bool textTFIsComponent = false;
  engine::ScopedConnection langChanged;
};

}  // namespace lumora
