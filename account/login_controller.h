#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Image;
class InputField;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class CountriesCodes;
class PickerPanelController;
class ScrollSnap;

// The phone step's view: the snapping country picker with flags and codes, and the fields that
// the sign-in steps read.
class LoginController : public engine::Component {
 public:
  engine::Image* flag = nullptr;
  std::vector<engine::Image*> flags;
  engine::InputField* NumberFieldText = nullptr;
  engine::InputField* EmailFieldText = nullptr;
  std::vector<engine::TextTarget*> CodeFieldTexts;  // labels showing the chosen dialling code
  // Makes one picker line; the default is a centred label with the country's name.
  std::function<engine::Node&(engine::Node& container, const std::string& title, int index)> itemTemplate;
  engine::Node* conteiner = nullptr;
  ScrollSnap* rooler = nullptr;
  PickerPanelController* panel = nullptr;  // the sliding panel of the picker, shown by ShowPicker
  float itemHeight = 300;
  CountriesCodes* CountriesCodesHolder = nullptr;
  bool isInited = false;
  engine::TextTarget* RegisterPhoneCode = nullptr;
  engine::InputField* RegisterPhoneNumber = nullptr;
  engine::InputField* RegisterEmail = nullptr;
  engine::InputField* RegisterPassword1 = nullptr;
  engine::InputField* RegisterPassword2 = nullptr;
  engine::InputField* Sms = nullptr;
  // Shows an app resource picture ("Flags/ru") in an image; set by the scene.
  static inline std::function<void(engine::Image&, const std::string& resource)> ShowResourcePicture;

  void TryInitData();
  void SetByIndex(int i);
  void CheckPhone();
  void ShowPicker();
  // The index shown last; -1 before any.
  int SelectedIndex() const { return selected_; }

 private:
  int selected_ = -1;
};

}  // namespace lumora
