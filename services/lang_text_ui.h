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
  // For labels that screens also write from code: Init changes only a label that still shows its
  // id or one of its variants, so a text set from code is never put back to the label's first one.
  bool onlyWhileUnchanged = false;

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

// Puts a LangTextUI on every label of the scene whose text is an id of the collection, so a
// stored language other than Russian changes the screens' fixed texts too. It runs once, at its
// first frame, when every screen of the scene is built.
class LangTextBinder : public engine::Component {
 public:
  // The labels bound so far.
  size_t Bound() const { return bound_; }
  // Binds the labels under root now; returns how many got a LangTextUI.
  static size_t BindAll(engine::Node& root);

 protected:
  void Start() override;

 private:
  size_t bound_ = 0;
};

}  // namespace lumora
