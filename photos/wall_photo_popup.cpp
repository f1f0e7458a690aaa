/*
 * Shows one wall photo with its author's name, and lets the viewer open the author's profile or
 * complain about the photo. Show stores the author's id, which OpenProfile and ComplaintPhoto read
 * later, so it has to run before either. A complaint passes from the menu through a confirmation
 * to a request, and Respond thanks the user once it is answered.
 */
#include "photos/wall_photo_popup.h"

#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "services/localization_model.h"
#include "ui/menus.h"

namespace lumora {

void WallPhotoPopup::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void WallPhotoPopup::Show(const std::string& userId, const std::string& name, const std::string& image) {
  // Listeners run before userId_ changes, so UserId() still gives them the previous photo's
  // author.
  OnShow();
  if (picture) picture->LoadImage(image);
  userId_ = userId;
  if (nameText) nameText->SetText(name);
  // A complaint about oneself helps nobody.
  if (optionsButton) optionsButton->SetActive(userId != Server::UserId());
}

void WallPhotoPopup::OpenProfile() {
  if (userId_.empty()) {
    engine::Log("[LOG][WALL PHOTO] no author to open");
    return;
  }
  OnOpenProfile(userId_);
}

void WallPhotoPopup::ShowOptions() {
  SubMenuController::ShowMenu(
      {{"0", LocalizationModel::GetTextVariantById("Пожаловаться"), Guard([this](const std::string&) {
          auto* shell = Shell::Instance();
          if (!shell) return;
          shell->ShowInfoPopup(InfoPopupData("Жалоба на фотографию",
                                             "Вы уверены, что хотите отправить жалобу?", 0, "Да", "Отменить",
                                             "", Guard([this] { ComplaintPhoto(); }), {}, true, true));
        })}});
}

void WallPhotoPopup::ComplaintPhoto() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", "0");
  AddData("theme_id", "3");
  // The author's id is the only trace of the photo in the text: author 42 gives "userId: 42",
  // without the image address.
  AddData("message", "Жалоба на фотографию: userId: " + userId_);
  MakeRequest();
}

void WallPhotoPopup::Respond(const ServerRespond& respond) {
  // Replies to other operations must not bring up the thanks.
  if (respond.opCode != OpCode::send_message) return;
  ShowInfoPopup(LocalizationModel::GetTextVariantById("Спасибо!"),
                LocalizationModel::GetTextVariantById("Ваша жалоба принята к рассмотрению!"), {});
}

}  // namespace lumora
