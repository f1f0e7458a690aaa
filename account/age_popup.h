#pragma once
#include <vector>

#include "engine/core/event.h"
#include "ui/popup_base.h"

namespace engine {
class Button;
}

namespace lumora {

class PickerDataController;
struct DateTime;

// Asks for the birth date once, when the back end wants the age checked.
class AgePopup : public PopupBase {
 public:
  AgePopup() : PopupBase(PopupType::AgePopup) {}

  PickerDataController* pickerD = nullptr;
  PickerDataController* pickerM = nullptr;
  PickerDataController* pickerY = nullptr;
  engine::Button* btn = nullptr;

  static constexpr const char* kCanShowKey = "_age_popup_can_show";
  static constexpr const char* kAge18Key = "_age_18";

  // Listens to the three pickers (the scene calls it once the fields are set).
  void Listen();
  void CheckBtn();
  void CheckAge();

  static void ForceSetOK();
  static bool CanShowPopup();
  static bool CanShowAllContent();
  // 18 or older on `today`: the birth date plus 18 calendar years is not after it. Someone
  // born on 29 February comes of age on 28 February of a common year.
  static bool IsAdult(int birthYear, int birthMonth, int birthDay, const DateTime& today);

 private:
  std::vector<engine::ScopedConnection> listening_;
};

}  // namespace lumora
