/*
 * Loads the user's profile, spreads it over labels, edit fields and pickers, and sends edits,
 * sign-out and account deletion. A get_my_info reply goes through Respond to ShowProfile, which
 * stores the ids and photos, fills the labels and marks the profile as shown; InitFields then
 * turns the ids into picker choices once the picker lists are there. Deletion is a chain of
 * requests in which each successful reply sends the next step, for as long as deleting_ is set.
 */
#include "account/my_info_request.h"

#include <algorithm>
#include <cstdio>

#include "account/account_util.h"
#include "account/registration_sub_page.h"
#include "core/decoder.h"
#include "core/object_comments.h"
#include "core/premium_controller.h"
#include "core/shell.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/toggle.h"
#include "media/image_loader.h"
#include "ui/menus.h"
#include "ui/pickers.h"

namespace lumora {
namespace {

// Without a shell the popup is logged and dropped, so the action behind its confirm button does
// not run.
void ShowPopup(InfoPopupData data) {
  if (auto* shell = Shell::Instance())
    shell->ShowInfoPopup(std::move(data));
  else
    engine::Log("[LOG][USER INFO REQUEST] no shell for the popup " + data.title);
}

// Empty parts are dropped: "3,,7," gives 3 and 7, and an empty text gives no ids. After a trailing
// comma start equals the text's size; substr accepts that position and returns an empty part,
// which ends the loop.
std::vector<std::string> SplitIds(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Text made up of blanks alone gives an empty string; the early return keeps npos out of the
// length sum.
std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(" \t\n");
  return s.substr(first, last - first + 1);
}

void SetText(engine::Label* label, const std::string& text) {
  if (label) label->SetText(text);
}

}  // namespace

void MyInfoRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  // A failed step of the deletion keeps the account and the session: the user is told, and
  // may try again.
  OnServerError = [this](OpCode op, const Json& error) {
    // Not signed in: the silent sign-in sends this step again, and the chain goes on from there.
    if (!deleting_ || SilentSignInWillRepeat(error)) return;
    if (op == OpCode::logout) {
      // The account is gone already: only this side's sign-out is left to do.
      deleting_ = false;
      if (auto* shell = Shell::Instance()) shell->Logout();
      return;
    }
    engine::Logf("[LOG][USER INFO REQUEST] account deletion stopped at {}", OpCodeName(op));
    // Cleared before the event, so a listener that asks Deleting() gets false and a new attempt
    // can start.
    deleting_ = false;
    OnDeleteStopped();
  };
}

void MyInfoRequest::RequestData() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_my_info);
  MakeRequest();
  if (auto* premium = PremiumController::Get()) premium->GetPremiumUntil();
}

void MyInfoRequest::ReLoadPhoto() {
  // Stays set until ShowProfile handles a profile reply; that reply then refreshes the picture and
  // leaves the rest of the page alone.
  reloadOnlyPhoto = true;
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_my_info);
  MakeRequest();
}

void MyInfoRequest::CheckRegistration() {
  bool full = Server::IsUserHasFullyRegidtred();
  if (UserDataContent) UserDataContent->SetActive(full);
  if (NeedRegisterContent) NeedRegisterContent->SetActive(!full);
}

void MyInfoRequest::ShowEditData() {
  if (EditableText) EditableText->SetActive(true);
  if (TextFields) TextFields->SetActive(false);
  // Picker buttons first woken by the line above show their titles: the choices go back on.
  SetDatePickers(birthday_);
  // Puts city, job and hobbies back on their stored values, so choices left from a cancelled edit
  // do not stay. The event comes last, when the form is active and its pickers are set.
  InitFields();
  OnShowEditFields();
}

void MyInfoRequest::ShowNormalFields() {
  if (EditableText) EditableText->SetActive(false);
  if (TextFields) TextFields->SetActive(true);
  OnHideEditFields();
}

// Lends the three pickers to a temporary registration page, so both forms turn a date into seconds
// by the same rule.
std::string MyInfoRequest::GetDate() const {
  RegistrationSubPage date;
  date.Day = dayPicker;
  date.Month = monthPicker;
  date.Year = yearPicker;
  return date.GetDate();
}

void MyInfoRequest::SaveData() {
  engine::Log("[LOG][USER INFO REQUEST] SAVE DATA");
  // GetDate returns an empty text both for a missing part and for a date that does not exist; this
  // flag tells the two apart. With a part missing the save goes on and sends an empty birthday.
  const bool dateChosen =
      !ChosenId(dayPicker).empty() && !ChosenId(monthPicker).empty() && !ChosenId(yearPicker).empty();
  std::string birthday = GetDate();
  // 31.02 would be sent as "" and the stored date kept silently: the user hears why instead.
  if (dateChosen && birthday.empty()) {
    ConfirmPickedDate(*dayPicker, *monthPicker, *yearPicker);
    return;
  }
  SetRequestTypeAndResetData(RequestType::POST, OpCode::update_user_data);
  AddData("first_name", Trim(account::FieldText(InputUserName)));
  AddData("surname", Trim(account::FieldText(InputUserSername)));
  AddData("middle_name", Trim(account::FieldText(InputUserMiddle)));
  // Anything but a male toggle that is on is sent as 0, a missing toggle included.
  AddData("sex", GenderMale && GenderMale->IsOn() ? "1" : "0");
  AddData("birthday", birthday);
  AddData("instagram", Trim(account::FieldText(InputInstagram)));
  AddData("city_id", ChosenId(cityPicker));
  AddData("job_id", ChosenId(jobPicker));
  AddData("hobby_id", hobbyPicker ? hobbyPicker->SelectedIds() : std::string());
  MakeRequest();
  engine::Log("[LOG][USER INFO REQUEST] MakeRequest");
}

void MyInfoRequest::PastInstagram() {
  auto* events = engine::EventSystem::Current();
  if (!events || !events->getClipboard) {
    engine::Log("[LOG][USER INFO REQUEST] no clipboard to paste from");
    return;
  }
  std::string text = Trim(events->getClipboard());
  // A clipboard with nothing but blanks leaves the field as it was.
  if (!text.empty()) account::SetFieldText(InputInstagram, text);
}

// Text that does not parse as a whole number, such as an empty birthday, gives an empty date.
std::string MyInfoRequest::ShortDate(const std::string& unixSeconds) {
  auto seconds = ParseInt64(unixSeconds);
  if (!seconds) return "";
  return Timestamp::ConvertFromUnixTimestamp(static_cast<double>(*seconds)).ToShortDate();
}

// Day and year are found by their text, the month by its number. Seconds that do not parse leave
// all three pickers unchanged.
void MyInfoRequest::SetDatePickers(const std::string& unixSeconds) {
  auto seconds = ParseInt64(unixSeconds);
  if (!seconds) return;
  DateTime d = Timestamp::ConvertFromUnixTimestamp(static_cast<double>(*seconds));
  // Chooses the first line with exactly this text; without a match the picker keeps its choice.
  auto byText = [](PickerDataController* picker, const std::string& text) {
    if (!picker) return;
    for (size_t i = 0; i < picker->data.size(); ++i)
      if (picker->data[i].Text == text) {
        picker->SetByIndex(static_cast<int>(i));
        return;
      }
  };
  char day[8];
  // The day is looked up with two digits, so the 5th is searched as "05".
  std::snprintf(day, sizeof day, "%02d", d.Day());
  byText(dayPicker, day);
  // The month number is the index itself: March selects index 3, and index 0 is not used for a
  // month. With 13 entries December's 12 still passes the bound.
  if (monthPicker && d.Month() >= 1 && d.Month() < static_cast<int>(monthPicker->data.size()))
    monthPicker->SetByIndex(d.Month());
  byText(yearPicker, std::to_string(d.Year()));
}

// Goes through the labels under root, inactive ones included, and fills the name and sex inputs
// and date pickers on the way. The name label is matched by pointer, the others by node name. A
// label whose name is not a key of the reply keeps its text, which is how captions survive.
void MyInfoRequest::FillLabels(engine::Node& root, const Json& reply) {
  std::vector<engine::Label*> labels;
  root.GetComponentsInChildren<engine::Label>(labels, true);
  for (auto* label : labels) {
    const std::string& name = label->GetNode().Name();
    if (label == UserNameText) {
      std::string text;
      // The keys and fields arrays run in parallel, so their order must match. It also sets the
      // order of the lines in the label.
      const char* keys[] = {"surname", "first_name", "middle_name"};
      engine::InputField* fields[] = {InputUserSername, InputUserName, InputUserMiddle};
      for (int i = 0; i < 3; ++i) {
        std::string value = Decoder::Encode(TextFormAt(reply, keys[i]).value_or(""));
        // The field is set before the empty check, so a name part missing from the reply clears
        // old input. An empty part adds no line: without a first name, the surname and middle name
        // stand on two lines.
        account::SetFieldText(fields[i], value);
        if (value.empty()) continue;
        text += value;
        if (i < 2) text += "\n";
      }
      label->SetText(text);
    } else if (name == "birthday") {
      std::string seconds = TextFormAt(reply, "birthday").value_or("");
      label->SetText(ShortDate(seconds));
      // Kept for ShowEditData, which sets the pickers from it again each time the form opens.
      birthday_ = seconds;
      SetDatePickers(seconds);
    } else if (name == "sex") {
      std::string sex = TextFormAt(reply, "sex").value_or("");
      label->SetText(sex == "1" ? account::L("M") : account::L("Ж"));
      if (GenderMale) GenderMale->SetIsOn(sex == "1");
      if (GenderFemale) GenderFemale->SetIsOn(sex == "0");
    } else if (Find(reply, name)) {
      label->SetText(Decoder::Encode(TextFormAt(reply, name).value_or("")));
    }
  }
}

// Works through the reply in steps and stops at the first value of the wrong kind. What was set
// before that point stays on the page, while profileShown_ is set late, so a first reply that
// stops early leaves InitFields without effect.
void MyInfoRequest::ShowProfile(const Json& reply) {
  // A photo-only reply ends here, before ShowNormalFields, so an edit form that is open stays
  // open.
  if (reloadOnlyPhoto) {
    reloadOnlyPhoto = false;
    if (Pic) Pic->LoadImage(TextFormAt(reply, "photo_url").value_or(""), true);
    return;
  }
  // 1.
  ShowNormalFields();
  SetText(UserNameText, "");
  auto city = AsTextAt(reply, "city_id");
  auto job = AsTextAt(reply, "job_id");
  if (!city || !job) {
    engine::Log("[LOG][USER INFO REQUEST] city_id or job_id is not text");
    return;
  }
  // Only the ids are stored now; InitFields looks up their texts when the picker lists are loaded.
  CityId = *city;
  JobId = *job;
  HobbyIds = SplitIds(TextFormAt(reply, "hobby_id").value_or(""));
  engine::Logf("[LOG][HOBBY] length {} 0:{}", HobbyIds.size(), HobbyIds.empty() ? "" : HobbyIds[0]);
  // 2.
  if (Pic) Pic->LoadImage(TextFormAt(reply, "photo_url").value_or(""), true);
  // These counters are only checked here. FillLabels writes them later through the labels that
  // carry the same names.
  for (const char* key : {"plays_count", "subscriptions_count", "subscribers_count", "good_deals_count"})
    if (!AsTextAt(reply, key)) {
      engine::Logf("[LOG][USER INFO REQUEST] {} is not text", key);
      return;
    }
  // The back end escapes the plus sign; the user reads the number as dialled.
  SetText(RegistrationPhone, Decoder::Encode(TextFormAt(reply, "phone").value_or("")));
  SetText(RegistrationId, "(User ID: " + Server::UserId() + ")");
  // 3.
  addedPhotos.clear();
  if (const Json* photos = Find(reply, "photos"); photos && photos->is_array()) {
    for (const Json& p : *photos) {
      // An entry that is no object or lacks an id or url is skipped, so the row and the gallery
      // get complete photos.
      if (!p.is_object()) continue;
      auto id = TextFormAt(p, "id"), url = TextFormAt(p, "url");
      if (!id || !url) continue;
      addedPhotos.push_back({*id, *url});
    }
  }
  std::vector<Photo> shown(addedPhotos.begin(),
                           addedPhotos.begin() + std::min<size_t>(addedPhotos.size(), kShownPhotos));
  // The flag depends on a full row, not on hidden photos: two photos give false, three or eight
  // give true.
  if (showPhotos) showPhotos(shown, shown.size() == kShownPhotos);
  // 4.
  engine::Log("[LOG][USER INFO REQUEST] GOT DATA");
  // 5.
  if (auto birthday = Find(reply, "birthday"); birthday && !AsText(*birthday)) {
    engine::Log("[LOG][USER INFO REQUEST] birthday is not text");
    return;
  }
  // The form sends every field: one left empty here would erase the stored value.
  account::SetFieldText(InputInstagram, Decoder::Encode(TextFormAt(reply, "instagram").value_or("")));
  if (labelsRoot) FillLabels(*labelsRoot, reply);
  // Must come before the step below, as InitFields returns at once while this is false.
  profileShown_ = true;
  // 6.
  if (PickersData) {
    // Lists that are still missing are requested, and the listener on their answer calls
    // InitFields; loaded lists are used at once.
    if (PickersData->DataIsLoaded)
      InitFields();
    else
      PickersData->Load();
  }
  // 7.
  userId = Server::UserId();
  SetText(myName, "<b>" + Decoder::Encode(Server::UserName()) + "</b>, Ваш комментарий будет виден всем.");
  if (myAvatar) myAvatar->LoadImage(Server::UserPhoto());
  if (comments) comments->ShowObject(userId);
}

// Turns the stored city, job and hobby ids into picker choices and texts. It runs after a profile
// reply, after the lists' answer and when the form opens, so it has to give the same result when
// repeated.
void MyInfoRequest::InitFields() {
  if (!profileShown_) return;  // the picker lists came first: the profile's reply calls again
  SetText(UserID, account::L("Ваш") + " ID: " + Server::UserId());
  // Takes the first line with this id. An id the list does not hold leaves both the label and the
  // picker as they were.
  auto pick = [](PickerDataController* picker, const std::string& id, engine::Label* label) {
    if (!picker) return;
    for (size_t i = 0; i < picker->data.size(); ++i) {
      if (picker->data[i].id != id) continue;
      SetText(label, picker->data[i].Text);
      picker->SetByIndex(static_cast<int>(i));
      return;
    }
  };
  pick(cityPicker, CityId, CityText);
  // Attached before the pick below, so the job chosen there already has its label on the form.
  if (jobPicker && !jobPicker->OutSideText() && EditJob) jobPicker->SetOutSideText(EditJob);
  pick(jobPicker, JobId, JobText);
  SetText(HobbyText, "");
  SetText(EditHobby, "");
  if (!hobbyPicker) return;
  // Earlier choices are dropped first, because the loop below only adds the stored ones.
  hobbyPicker->Reset();
  std::string joined;
  // The picker's order decides, not that of HobbyIds: ids 7 and 3 in a list that runs 3, 7 are
  // shown with 3 first. Ids that the list does not hold are left out.
  for (size_t i = 0; i < hobbyPicker->data.size(); ++i) {
    const auto& item = hobbyPicker->data[i];
    if (std::find(HobbyIds.begin(), HobbyIds.end(), item.id) == HobbyIds.end()) continue;
    if (!joined.empty()) joined += ", ";
    joined += item.Text;
    hobbyPicker->SetByIndex(static_cast<int>(i));
  }
  // Written after the loop, so the joined text is what stays in both labels.
  SetText(HobbyText, joined);
  SetText(EditHobby, joined);
}

// Updates the local list and the row without waiting for a reply. From four photos, deleting one
// moves the fourth into view and keeps the more button; deleting another leaves two and hides it.
void MyInfoRequest::OnDeletePhoto(const std::string& id) {
  std::erase_if(addedPhotos, [&id](const Photo& p) { return p.id == id; });
  std::vector<Photo> shown(addedPhotos.begin(),
                           addedPhotos.begin() + std::min<size_t>(addedPhotos.size(), kShownPhotos));
  if (showPhotos) showPhotos(shown, shown.size() == kShownPhotos);
}

void MyInfoRequest::Logout() {
  // The popup's callback may run after this object is gone; the token is captured by value and
  // tested before any member is touched.
  auto life = Life();
  ShowPopup(InfoPopupData(
      "Выход из учетной записи", "Уверены, что хотите выйти из учетной записи?", 0, "OK", "Отмена", "",
      [this, life] {
        if (life.expired()) return;
        engine::Log("Выход из учетной записи");
        logoutRequest();
      },
      {}, true, true));
}

// Only asks the server. The shell signs out when Respond gets the logout reply.
void MyInfoRequest::logoutRequest() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::logout);
  MakeRequest();
}

// The menu leads to a confirmation popup, and only its callback starts the deletion.
void MyInfoRequest::OptionClickDelete() {
  auto life = Life();
  SubMenuController::ShowMenu({{"0", account::L("Удалить аккаунт"), [this, life](const std::string&) {
                                  if (!life.expired()) OnDeleteAccountClick();
                                }}});
}

void MyInfoRequest::OnDeleteAccountClick() {
  auto life = Life();
  ShowPopup(InfoPopupData(
      "Удаление аккаунта", "Удалить аккаунт безвозвратно?", 0, "Да", "Нет", "",
      [this, life] {
        if (!life.expired()) DeleteAccount();
      },
      {}, true, true));
}

void MyInfoRequest::SendStep(OpCode op) {
  // Logout goes out as GET, the other steps as POST. No data is added, so the operation code alone
  // tells the steps apart.
  SetRequestTypeAndResetData(op == OpCode::logout ? RequestType::GET : RequestType::POST, op);
  MakeRequest();
}

void MyInfoRequest::DeleteAccount() {
  engine::Log("[LOG][USER INFO REQUEST] delete account");
  // Set before the first step, since Respond sends the next one only while this is true.
  deleting_ = true;
  SendStep(OpCode::migration);
}

// These three send a single step. With no deletion under way, Respond does nothing more on their
// success.
void MyInfoRequest::migrationAccountRequest() { SendStep(OpCode::migration); }
void MyInfoRequest::migrationAccount2Request() { SendStep(OpCode::migration2); }
void MyInfoRequest::deleteAccountRequest() { SendStep(OpCode::delete_account); }

void MyInfoRequest::Respond(const ServerRespond& r) {
  switch (r.opCode) {
    case OpCode::get_my_info:
      if (r.data) ShowProfile(*r.data);
      break;
    case OpCode::update_user_data: {
      // Showing the popup hands control to other code, so the object is checked again before the
      // reload.
      auto life = Life();
      ShowPopup(InfoPopupData(
          account::L("Спасибо!"),
          account::L("Ваша заявка на изменение данных принята. После проверки администратором данные "
                     "будут обновлены."),
          0, "OK", "", "", {}, {}, false, true));
      if (!life.expired()) RequestData();
      break;
    }
    case OpCode::migration:
      if (deleting_) SendStep(OpCode::migration2);
      break;
    case OpCode::migration2:
      if (deleting_) SendStep(OpCode::delete_account);
      break;
    case OpCode::delete_account:
      if (deleting_) SendStep(OpCode::logout);
      break;
    case OpCode::logout:
      // Reached both by a plain sign-out and by the last step of a deletion, so the flag is
      // cleared in either case.
      deleting_ = false;
      if (auto* shell = Shell::Instance()) shell->Logout();
      break;
    default:
      break;
  }
}

}  // namespace lumora
