#pragma once
#include <string>

#include "ui/page_base.h"

namespace engine {
class TextTarget;
}

namespace lumora {

class PickerDataController;

// The personal data step of sign-up.
class RegistrationSubPage : public SubPage {
 public:
  explicit RegistrationSubPage(std::string id = "userdata") : SubPage(std::move(id)) {}

  engine::TextTarget* Sername = nullptr;
  engine::TextTarget* Name = nullptr;
  engine::TextTarget* MiddleName = nullptr;
  engine::TextTarget* InstagramName = nullptr;
  PickerDataController* Day = nullptr;
  PickerDataController* Month = nullptr;
  PickerDataController* Year = nullptr;
  engine::TextTarget* City = nullptr;  // the label that shows the chosen city
  PickerDataController* CityPicker = nullptr;

  // "" while day, month or year is not chosen; else midnight of that date as whole Unix
  // seconds, no zone applied.
  std::string GetDate() const;
  // The chosen city's id; "" while none is chosen.
  std::string GetCityId() const;
  void PastInstagram();

  std::string FirstName() const;
  std::string Surname() const;
  std::string MiddleNameText() const;
  std::string InstagramText() const;
  // First name, surname, the three date parts and the city are all given.
  bool AllFieldsFilled() const;
  // The chosen date exists; otherwise the popup says why.
  bool ConfirmDate() const;
};

// The part of a picker's choice that counts: "" when nothing or the title item is chosen.
std::string ChosenId(const PickerDataController* picker);

}  // namespace lumora
