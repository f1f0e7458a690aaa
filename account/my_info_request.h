#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class InputField;
class Label;
class Node;
class Toggle;
}  // namespace engine

namespace lumora {

class CitiesAndHobbyInfoReq;
class ImageLoader;
class MultiSelectPanel;
class ObjectComments;
class PickerDataController;

// The signed-in user's own profile: shows get_my_info, edits it (the back end applies the edit
// after a moderator's check), signs out and deletes the account.
class MyInfoRequest : public BaseRequest {
 public:
  struct Photo {
    std::string id, url;
  };
  static constexpr int kShownPhotos = 3;

  // The edit form.
  engine::InputField* InputUserSername = nullptr;
  engine::InputField* InputUserName = nullptr;
  engine::InputField* InputUserMiddle = nullptr;
  engine::InputField* InputInstagram = nullptr;
  engine::Label* UserNameText = nullptr;
  engine::Label* JobText = nullptr;
  engine::Label* CityText = nullptr;
  engine::Label* HobbyText = nullptr;
  engine::Label* EditJob = nullptr;
  engine::Label* EditHobby = nullptr;
  engine::Label* RegistrationPhone = nullptr;
  engine::Label* RegistrationId = nullptr;
  engine::Label* UserID = nullptr;
  engine::Label* myName = nullptr;
  // Every label under it whose name is a reply key shows that key ("birthday", "sex", ...).
  engine::Node* labelsRoot = nullptr;
  engine::Node* EditableText = nullptr;
  engine::Node* TextFields = nullptr;
  engine::Node* UserDataContent = nullptr;
  engine::Node* NeedRegisterContent = nullptr;
  CitiesAndHobbyInfoReq* PickersData = nullptr;
  PickerDataController* dayPicker = nullptr;
  PickerDataController* monthPicker = nullptr;
  PickerDataController* yearPicker = nullptr;
  PickerDataController* cityPicker = nullptr;
  PickerDataController* jobPicker = nullptr;
  MultiSelectPanel* hobbyPicker = nullptr;
  engine::Toggle* GenderMale = nullptr;
  engine::Toggle* GenderFemale = nullptr;
  ImageLoader* Pic = nullptr;
  ImageLoader* myAvatar = nullptr;
  ObjectComments* comments = nullptr;
  // The scene's photo row: shows the first photos; more: whether the more button is shown.
  std::function<void(const std::vector<Photo>& shown, bool more)> showPhotos;

  engine::Event<> OnShowEditFields, OnHideEditFields;
  engine::Event<std::string> OnOpenProfileEvent;
  // The account survived a failed deletion step; the error was shown.
  engine::Event<> OnDeleteStopped;

  std::string JobId, CityId;
  std::vector<std::string> HobbyIds;
  bool reloadOnlyPhoto = false;
  std::vector<Photo> addedPhotos;  // every photo of the last reply, in order
  std::string userId;
  const std::string commentType = "user";

  void RequestData();
  void ReloadData() { RequestData(); }
  void RefreshComments() { RequestData(); }
  void ReLoadPhoto();
  void CheckRegistration();
  void ShowEditData();
  void ShowNormalFields();
  void SaveData();
  // "" when day, month or year is not chosen; else that date's midnight (UTC) in Unix seconds.
  std::string GetDate() const;
  void PastInstagram();
  void InitFields();
  void OnDeletePhoto(const std::string& id);
  void Logout();
  void logoutRequest();
  void OptionClickDelete();
  void OnDeleteAccountClick();
  // migration, migration2, delete_account, logout: each only after the one before succeeded.
  void DeleteAccount();
  void migrationAccountRequest();
  void migrationAccount2Request();
  void deleteAccountRequest();
  bool Deleting() const { return deleting_; }

  // The reply's value of a label named key: the texts the profile's label rules give.
  static std::string ShortDate(const std::string& unixSeconds);

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  void ShowProfile(const Json& reply);
  void FillLabels(engine::Node& node, const Json& reply);
  void SetDatePickers(const std::string& unixSeconds);
  void SendStep(OpCode op);
  std::string birthday_;  // of the last reply
  bool deleting_ = false;
  bool profileShown_ = false;
};

}  // namespace lumora
