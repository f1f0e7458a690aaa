/*
 * Turns the personal data form into the values sign-up needs: trimmed texts, picker ids and a date
 * in Unix seconds. ChosenId filters the picker choices for the date, the city and the completeness
 * check alike, and an empty string stands for "not given" throughout.
 */
#include "account/registration_sub_page.h"

#include "account/account_util.h"
#include "core/protocol/json.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text_target.h"
#include "ui/pickers.h"

namespace lumora {

namespace {
std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t\r\n");
  // Blank text has to leave here, because substr throws when it starts at npos. For "  Ann " first
  // is 2 and last is 4, so three characters are kept.
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}
}  // namespace

std::string ChosenId(const PickerDataController* picker) {
  if (!picker) return "";
  int i = picker->SelectedIndex();
  if (i < 0 || (picker->useTitleOnZeroIndex && i == 0)) return "";
  // Id "0" marks a title item wherever it stands.
  return picker->selectedData.id == "0" ? "" : picker->selectedData.id;
}

std::string RegistrationSubPage::FirstName() const { return Trim(account::FieldText(Name)); }
std::string RegistrationSubPage::Surname() const { return Trim(account::FieldText(Sername)); }
std::string RegistrationSubPage::MiddleNameText() const { return Trim(account::FieldText(MiddleName)); }
std::string RegistrationSubPage::InstagramText() const { return Trim(account::FieldText(InstagramName)); }

std::string RegistrationSubPage::GetDate() const {
  std::string d = ChosenId(Day), m = ChosenId(Month), y = ChosenId(Year);
  if (d.empty() || m.empty() || y.empty()) return "";
  // The picker ids are parsed as the date numbers themselves, so they must hold the real day,
  // month and year. Ids 31, 2 and 2000 parse but form no date, which also gives "".
  auto day = ParseInt32(d), month = ParseInt32(m), year = ParseInt32(y);
  if (!day || !month || !year || !IsValidDate(*year, *month, *day)) {
    engine::Logf("[LOG][REG] {}.{}.{} is not a date", d, m, y);
    return "";
  }
  auto seconds = Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(*year, *month, *day));
  // The whole-number cast keeps a decimal part out of the text: 1 January 2000 becomes
  // "946684800".
  return std::to_string(static_cast<int64_t>(seconds));
}

std::string RegistrationSubPage::GetCityId() const { return ChosenId(CityPicker); }

void RegistrationSubPage::PastInstagram() {
  auto* events = engine::EventSystem::Current();
  if (!events || !events->getClipboard) {
    engine::Log("[LOG][REG] no clipboard to paste from");
    return;
  }
  std::string text = Trim(events->getClipboard());
  // A blank clipboard leaves what the field already holds.
  if (text.empty()) return;
  account::SetFieldText(InstagramName, text);
}

// Middle name and Instagram name are optional. Only presence is tested, so 31 February passes here
// and is left to ConfirmDate.
bool RegistrationSubPage::AllFieldsFilled() const {
  return !FirstName().empty() && !Surname().empty() && !ChosenId(Day).empty() && !ChosenId(Month).empty() &&
         !ChosenId(Year).empty() && !GetCityId().empty();
}

bool RegistrationSubPage::ConfirmDate() const {
  if (!Day || !Month || !Year) return false;
  return ConfirmPickedDate(*Day, *Month, *Year).has_value();
}

}  // namespace lumora
