/*
 * Shows one gallery photo large, with its neighbours loaded on either side for swiping, and offers
 * deletion, complaint and blocking. The popup owns the list and the current photoId; the roller
 * knows just the neighbours' ids and the strip's offset. Show fills the list and then calls
 * OnDragComplete, which sets photoId and reloads comments, pictures, buttons and counter. A
 * deletion takes the same path to move on to a neighbour, or closes the page when none is left.
 */
#include "photos/gallery_photo_popup.h"

#include <algorithm>

#include "core/object_comments.h"
#include "core/server.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_context.h"
#include "services/localization_model.h"
#include "ui/menus.h"
#include "ui/page_base.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

// These texts are both the keys given to LocalizationModel and the values RunOption compares, so a
// changed wording changes the lookup too.
constexpr const char* kDeletePhoto = "Удалить фото";
constexpr const char* kComplain = "Пожаловаться";
constexpr const char* kBlock = "Заблокировать";

}  // namespace

// The offset is in frame widths, negative when the strip has moved left. The comparisons are
// strict, so an offset of exactly kSwipeThreshold springs back, as does a swipe towards a side
// without a photo.
SwipeOutcome SwipeOutcomeOf(float offset, bool hasLeft, bool hasRight) {
  if (offset < -kSwipeThreshold && hasRight) return SwipeOutcome::ToRight;
  if (offset > kSwipeThreshold && hasLeft) return SwipeOutcome::ToLeft;
  return SwipeOutcome::Back;
}

// ---- the roller

float GalleryPopupPhotoRoller::FrameWidth() const {
  // Before the first layout the frame has no width yet.
  const float w = engine::WorldRect(GetNode()).w;
  // The fallback also keeps OnDrag from dividing by zero.
  return w > 1 ? w : 720;
}

void GalleryPopupPhotoRoller::PlaceStrip() {
  if (!strip) return;
  // offset_ is a fraction of the frame: -0.5 in a 720 wide frame puts the strip at -360.
  strip->Rect().anchoredPosition.x = offset_ * FrameWidth();
  strip->MarkLayoutDirty();
}

void GalleryPopupPhotoRoller::Init(const std::string& url, const GalleryPhoto* leftPhoto,
                                   const GalleryPhoto* rightPhoto) {
  // Drops a Report still waiting from an earlier slide, which would otherwise switch photos after
  // this one is loaded. That Report would also have cleared sliding_, so it is reset here by hand.
  CancelInvokes();
  sliding_ = false;
  offset_ = 0;
  PlaceStrip();
  leftId.clear();
  rightId.clear();
  if (centre && load) load(*centre, url);
  // The id is filled only when both the picture node and the photo exist. An empty id is how
  // StopDrag, ShowNeighbour and Next know that a side has nothing to show.
  auto side = [this](engine::Node* picture, const GalleryPhoto* photo, std::string& id) {
    if (!picture) return;
    picture->SetActive(photo != nullptr);
    if (!photo) return;
    id = photo->id;
    if (load) load(*picture, photo->url);
  };
  side(left, leftPhoto, leftId);
  side(right, rightPhoto, rightId);
}

void GalleryPopupPhotoRoller::StartDrag() {
  if (sliding_) return;
  offset_ = 0;
  PlaceStrip();
}

void GalleryPopupPhotoRoller::OnDrag(float dx) {
  if (sliding_) return;
  // A dx of 180 in a 720 wide frame adds 0.25. The clamp stops the strip one full frame away,
  // where the neighbour fills the view.
  offset_ = std::clamp(offset_ + dx / FrameWidth(), -1.0f, 1.0f);
  PlaceStrip();
}

void GalleryPopupPhotoRoller::StopDrag() {
  if (sliding_) return;
  switch (SwipeOutcomeOf(offset_, !leftId.empty(), !rightId.empty())) {
    case SwipeOutcome::ToRight:
      ShowNeighbour(true);
      break;
    case SwipeOutcome::ToLeft:
      ShowNeighbour(false);
      break;
    case SwipeOutcome::Back:
      offset_ = 0;
      if (strip && IsActiveAndEnabled())
        MoveTo(*strip, {0, strip->Rect().anchoredPosition.y}, kSlideSeconds);
      else
        PlaceStrip();
      break;
  }
}

bool GalleryPopupPhotoRoller::ShowNeighbour(bool toRight) {
  // A copy, because the id must outlast the slide and the callback, while Init and Clear empty
  // leftId and rightId.
  const std::string id = toRight ? rightId : leftId;
  if (id.empty() || sliding_) return false;
  // The strip moves the other way: the right neighbour comes in from the right.
  offset_ = toRight ? -1.0f : 1.0f;
  if (strip && IsActiveAndEnabled()) {
    // Blocks drags and further slides until Report, which is timed to the same kSlideSeconds as
    // the movement. An inactive roller skips the slide and reports at once.
    sliding_ = true;
    MoveTo(*strip, {offset_ * FrameWidth(), strip->Rect().anchoredPosition.y}, kSlideSeconds);
    Invoke([this, id] { Report(id); }, kSlideSeconds);
  } else {
    Report(id);
  }
  return true;
}

void GalleryPopupPhotoRoller::Report(const std::string& id) {
  sliding_ = false;
  if (onDragComplete) onDragComplete(id);
}

// Moves on without a slide, to the right if possible, else to the left. False means the photo has
// no neighbours.
bool GalleryPopupPhotoRoller::Next() {
  const std::string id = !rightId.empty() ? rightId : leftId;
  if (id.empty()) return false;
  Report(id);
  return true;
}

void GalleryPopupPhotoRoller::Clear() {
  leftId.clear();
  rightId.clear();
  if (left) left->SetActive(false);
  if (right) right->SetActive(false);
}

// ---- the popup

void ProfileGalleryPhotoPopup::Show(const std::string& id, std::function<void(const std::string&)> onDelete,
                                    const std::string& owner, const Json& photos) {
  OnShowEvent();
  allPhotos = ReadGalleryPhotos(photos);
  userId = owner;
  OnDelete = std::move(onDelete);
  // An empty owner counts as someone else's gallery, so it can't match an equally empty own id.
  // One's own gallery has options only when a deletion callback was given.
  isMyGallery = !owner.empty() && owner == Server::UserId();
  const bool options = !isMyGallery || OnDelete != nullptr;
  if (optionsButton) optionsButton->SetActive(options);
  OnShowOptionsButton(options);
  if (comments) comments->SetMyGallery(isMyGallery);
  // Comes last, since it looks the photo up in allPhotos filled above.
  OnDragComplete(id);
}

void ProfileGalleryPhotoPopup::OnDragComplete(const std::string& id) {
  photoId = id;
  InitImage();
}

void ProfileGalleryPhotoPopup::InitImage() {
  // Each photo starts its comments afresh, so one photo's never mix with another's, not even
  // while the new ones are on their way.
  if (comments) {
    comments->HideComments();
    comments->ShowObject(photoId);
  }
  InitDragImages();
}

void ProfileGalleryPhotoPopup::InitDragImages() {
  auto at = std::find_if(allPhotos.begin(), allPhotos.end(),
                         [this](const GalleryPhoto& p) { return p.id == photoId; });
  if (at == allPhotos.end()) {
    engine::Logf("[LOG][GALLERY] photo {} is not in the list", photoId);
    if (roller) roller->Clear();
    return;
  }
  // Both pointers lead into allPhotos and hold only until the list changes; the roller copies the
  // ids instead of keeping them.
  const GalleryPhoto* leftPhoto = at == allPhotos.begin() ? nullptr : &*(at - 1);
  const GalleryPhoto* rightPhoto = at + 1 == allPhotos.end() ? nullptr : &*(at + 1);
  if (roller) roller->Init(at->url, leftPhoto, rightPhoto);
  if (prevButton) prevButton->SetActive(leftPhoto != nullptr);
  if (nextButton) nextButton->SetActive(rightPhoto != nullptr);
  // The counter starts at one: the first of five photos reads "1 из 5".
  if (counter)
    counter->SetText(std::to_string(at - allPhotos.begin() + 1) + " из " + std::to_string(allPhotos.size()));
}

std::vector<std::string> ProfileGalleryPhotoPopup::OptionEntries() const {
  if (isMyGallery) return OnDelete ? std::vector<std::string>{kDeletePhoto} : std::vector<std::string>{};
  return {kComplain, kBlock};
}

void ProfileGalleryPhotoPopup::RunOption(const std::string& entry) {
  if (entry == kDeletePhoto)
    OnDeleteClick(photoId);
  else if (entry == kComplain)
    OnComplaintButtonClick(photoId);
  else if (entry == kBlock)
    OnBlockingUserButtonClick(photoId);
}

// The menu shows the localized text, but the callback captures the original entry, so RunOption's
// comparison works in any language.
void ProfileGalleryPhotoPopup::ShowOptions() {
  std::vector<SubMenuButtonProps> props;
  for (const auto& entry : OptionEntries())
    props.push_back({"0", LocalizationModel::GetTextVariantById(entry),
                     Guard([this, entry](const std::string&) { RunOption(entry); })});
  if (!props.empty()) SubMenuController::ShowMenu(std::move(props));
}

// Without a Shell nothing is asked and onYes doesn't run.
void ProfileGalleryPhotoPopup::Confirm(const std::string& title, const std::string& message,
                                       std::function<void()> onYes) {
  if (auto* shell = Shell::Instance())
    shell->ShowInfoPopup(
        InfoPopupData(title, message, 0, "Да", "Отменить", "", Guard(std::move(onYes)), {}, true, true));
}

void ProfileGalleryPhotoPopup::OnDeleteClick(const std::string& id) { DeletePhoto(id); }

void ProfileGalleryPhotoPopup::OnComplaintButtonClick(const std::string&) {
  Confirm("Жалоба на фотографию", "Вы уверены, что хотите отправить жалобу?", [this] { ComplaintComment(); });
}

void ProfileGalleryPhotoPopup::OnBlockingUserButtonClick(const std::string&) {
  Confirm("Блокировка пользователя", "Вы уверены, что хотите заблокировать пользователя?",
          [this] { BlockingUserRequest(); });
}

void ProfileGalleryPhotoPopup::DeletePhoto(const std::string& id) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::delete_photo);
  AddData("photo_id", id);
  // The id is captured by value, so swiping on while the request runs doesn't change which photo
  // is removed. A reply with another opCode leaves the list as it is.
  MakeRequest(RequestType::POST, OpCode::delete_photo, [this, id](const ServerRespond& respond) {
    if (respond.opCode == OpCode::delete_photo) OnDeleted(id);
  });
}

// For photos a, b, c, deleting b shows c, deleting c shows b, and deleting the only photo closes
// the page.
void ProfileGalleryPhotoPopup::OnDeleted(const std::string& id) {
  // The neighbour is chosen before the entry goes: the right one, or the left for the last photo.
  const GalleryNeighbours n = NeighboursOf(allPhotos, id);
  std::erase_if(allPhotos, [&id](const GalleryPhoto& p) { return p.id == id; });
  // OnDelete is the caller's code and may destroy this popup. The token is taken before the call,
  // and once it has expired no member may be touched.
  auto life = Life();
  if (OnDelete) OnDelete(id);
  if (life.expired()) return;
  OnPhotoDeleted(id);
  const std::string next = !n.right.empty() ? n.right : n.left;
  if (next.empty()) {
    Close();
    return;
  }
  OnDragComplete(next);
}

void ProfileGalleryPhotoPopup::Close() {
  auto* hub = UIController::instance;
  if (!hub || !page || !page->IsOpened()) return;
  // A page that names itself as its previous one would only reopen itself, so that case goes to
  // the main menu, as a missing previous page does.
  if (page->PrevPage && page->PrevPage != page)
    hub->ShowPage(page->PrevPage->screenType, true);
  else
    hub->ShowPage(PageBase::ScreenType::MeinMenu, false);
}

void ProfileGalleryPhotoPopup::ComplaintComment() {
  TextMsg = "Жалоба на фотографию: userId: " + userId;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::send_message);
  AddData("receiver_user_id", "0");
  AddData("theme_id", "3");
  AddData("message", TextMsg);
  MakeRequest(RequestType::POST, OpCode::send_message, [this](const ServerRespond& respond) {
    if (respond.opCode != OpCode::send_message) return;
    ShowInfoPopup(LocalizationModel::GetTextVariantById("Спасибо!"),
                  LocalizationModel::GetTextVariantById("Ваша жалоба принята к рассмотрению!"), {});
  });
}

// Nothing here closes the popup: a confirmed ban shows a notice and asks for the comments to be
// updated.
void ProfileGalleryPhotoPopup::BlockingUserRequest() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::ban_user);
  AddData("user_id", userId);
  AddData("ban", "1");
  MakeRequest(RequestType::POST, OpCode::ban_user, [this](const ServerRespond& respond) {
    if (respond.opCode != OpCode::ban_user) return;
    ShowInfoPopup("Пользователь заблокирован", "Пользователь добавлен в чёрный список.", {});
    if (UIController::instance) UIController::instance->UpdateNewComments("user_photo");
  });
}

}  // namespace lumora
