/*
 * Runs the requests behind a public profile, the subscription tabs and the black list, and the
 * behaviour of one subscription line. A public method sets the request type, adds its data and
 * calls MakeRequest; the answer arrives in OnServerRespond, which each request sets in its
 * OnEnable. The handler branches on the op code, drops the nodes of the previous list and builds
 * new ones with the template functions. Raw pointers to those nodes are kept so the next reply can
 * drop them, so a vector must be cleared whenever its nodes go. Widget pointers and templates are
 * set from outside and are checked before use.
 */
#include "community/profile_screens.h"

#include <random>

#include "core/decoder.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "core/shell.h"
#include "engine/core/easing.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/media_popup.h"
#include "ui/info_popup.h"

namespace lumora {
namespace {

// A missing value becomes an empty string. Where absence has a meaning of its own, as for "insta",
// the code calls TextFormAt directly.
std::string Text(const Json& obj, std::string_view key) { return TextFormAt(obj, key).value_or(""); }

// Destruction can stay pending for a while, so the node is first renamed and hidden: it leaves the
// screen at once and is no longer found under its old name. Null or an already pending node is
// ignored.
void DropNode(engine::Node* node) {
  if (!node || node->IsDestroyPending()) return;
  node->SetName("Destroyed");
  node->SetActive(false);
  node->Destroy();
}

// Every node of this name at or below `node`.
void FindAllNamed(engine::Node& node, std::string_view name, std::vector<engine::Node*>& out) {
  // The node comes before its children, so the results are in depth-first order and the first
  // entry is the topmost match on its branch. Results are appended; `out` is not cleared.
  if (node.Name() == name) out.push_back(&node);
  for (auto& child : node.Children()) FindAllNamed(*child, name, out);
}

// Null means that there is no such array; an empty array gives a valid pointer, so callers can
// tell the two apart. The pointer leads into `reply` and is good only as long as that lives.
const Json* ListAt(const Json& reply, std::string_view key) {
  if (!reply.is_object()) return nullptr;
  auto it = reply.find(std::string(key));
  if (it == reply.end() || !it->is_array()) return nullptr;
  return &*it;
}

}  // namespace

// The flags are compared as text. "0" and "1" give the caption for subscribing back, "0" and "0"
// the plain one, and "1" with either falls through to the last.
std::string SubscribeCaption(const std::string& isSubscribed, const std::string& isSubscribedToMe) {
  if (isSubscribed == "0" && isSubscribedToMe == "1") return "ПОДПИСАТЬСЯ В ОТВЕТ";
  if (isSubscribed == "0" && isSubscribedToMe == "0") return "ПОДПИСАТЬСЯ";
  return "ОТПИСАТЬСЯ";
}

// ---- the public profile

void ShowProfileRequest::OnEnable() {
  // The handler is set after the base call, so nothing done there can replace it. It is assigned,
  // not added, so enabling again does not make replies run twice.
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

// The id is stored because InitContent does not read it from the reply: the test for the viewer's
// own profile, subscribing and the gallery all use userId.
void ShowProfileRequest::RequestInfo(const std::string& id) {
  userId = id;
  if (comments) comments->ShowObject(id);
  // This resets the request's data, so every AddData has to come after it.
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_profile);
  AddData("user_id", id);
  MakeRequest();
}

// Picks the operation from the last known flag. The flag is not flipped here but in Respond, so
// the caption changes only once an answer with data has come.
void ShowProfileRequest::SubscribeUnsubscribe() {
  if (userId.empty()) return;
  SetRequestTypeAndResetData(RequestType::POST,
                             isSubscribed == "0" ? OpCode::subscribe_to_user : OpCode::unsubscribe_from_user);
  AddData("user_id", userId);
  MakeRequest();
}

void ShowProfileRequest::SendMessage() {
  if (auto* links = SceneLinks::Of(*this)) links->openChat(userId);
}

void ShowProfileRequest::OpenUserPhoto() {
  if (profilePhotoUrl.empty()) return;
  MediaPopup::Show(MediaPopupData({profilePhotoUrl}, {""}, 0, {}, 0, "", "link", {}));
}

// The handle is stored without "@", which is added only for the label, so it can be appended to
// the address as it is.
void ShowProfileRequest::OpenInstagram() {
  if (instaHandle.empty()) return;
  if (auto* links = SceneLinks::Of(*this)) links->openUrl("https://www.instagram.com/" + instaHandle);
}

// Called back from the gallery with the id of a removed photo. The tile is found by the name
// InitContent gave it; a photo without a tile here changes nothing. The loop must end after erase,
// which invalidates the iterator.
void ShowProfileRequest::OnDeletePhoto(const std::string& id) {
  for (auto it = photoTiles.begin(); it != photoTiles.end(); ++it) {
    if ((*it)->Name() == "Photo_" + id) {
      DropNode(*it);
      photoTiles.erase(it);
      return;
    }
  }
}

void ShowProfileRequest::CheckSubscribeButtonStatus() {
  if (SubscribeCaptionText) SubscribeCaptionText->SetText(SubscribeCaption(isSubscribed, isSubscribedToMe));
}

void ShowProfileRequest::ClearTiles(std::vector<engine::Node*>& tiles) {
  for (auto* t : tiles) DropNode(t);
  tiles.clear();
}

// An answer without data is ignored for every operation. For subscribing and unsubscribing the new
// flag follows from the op code alone; the body is not read.
void ShowProfileRequest::Respond(const ServerRespond& r) {
  if (!r.data) return;
  switch (r.opCode) {
    case OpCode::get_profile:
      InitContent(*r.data);
      break;
    case OpCode::subscribe_to_user:
      isSubscribed = "1";
      CheckSubscribeButtonStatus();
      break;
    case OpCode::unsubscribe_from_user:
      isSubscribed = "0";
      CheckSubscribeButtonStatus();
      break;
    default:
      break;
  }
}

// Fills the page from one reply. A reply that is not an object leaves the page as it was.
void ShowProfileRequest::InitContent(const Json& reply) {
  if (!reply.is_object()) {
    engine::Log("[LOG][PROFILE] the profile reply is not an object");
    return;
  }
  if (Name) Name->SetText(Decoder::Encode(Text(reply, "user_fio")));
  profilePhotoUrl = Text(reply, "user_photo");
  if (Avatar) Avatar->LoadImage(profilePhotoUrl);
  // The subscribe and write buttons make no sense on the viewer's own profile.
  if (SubscriptionBlock) SubscriptionBlock->SetActive(userId != Server::UserId());
  isSubscribed = Text(reply, "is_subscribed");
  isSubscribedToMe = Text(reply, "is_subscribed_to_me");
  CheckSubscribeButtonStatus();

  auto insta = TextFormAt(reply, "insta");
  // A missing value, an empty one and the text "False" all count as no handle. The optional is
  // tested first, so it is not dereferenced when empty.
  const bool showInsta = insta && *insta != "False" && !insta->empty();
  // Cleared when there is none, so the previous user's handle cannot be opened from this profile.
  instaHandle = showInsta ? *insta : "";
  if (InstaRow) InstaRow->SetActive(showInsta);
  if (InstaText && showInsta) InstaText->SetText("@" + instaHandle);

  if (PlaysCount) PlaysCount->SetText(Text(reply, "plays_count"));
  if (WinsCount) WinsCount->SetText(Text(reply, "wins_count"));
  if (GoodDealsCount) GoodDealsCount->SetText(Text(reply, "good_deals_count"));
  if (comments) {
    comments->ShowComments();
    comments->GetComments(0, 10);
  }

  // With a list, even an empty one, the old tiles are dropped. Without one the block is only
  // hidden, and its tiles wait for the next list.
  if (const Json* wins = ListAt(reply, "wins")) {
    if (WinsBlock) WinsBlock->SetActive(!wins->empty());
    ClearTiles(winTiles);
    if (WinsContainer && tileTemplate) {
      for (const auto& win : *wins) {
        if (!win.is_object()) continue;
        auto& tile = tileTemplate(*WinsContainer, Text(win, "image_preview"));
        if (auto* button = tile.GetComponent<engine::Button>()) {
          // The address and title are copied into the callback, because the reply may be gone by
          // the time the tile is pressed.
          button->onClick.Listen(
              Guard([full = Text(win, "image_full"), title = Decoder::Encode(Text(win, "prize_title"))] {
                MediaPopup::Show(MediaPopupData({full}, {title}, 0, {}, 0, "", "link", {}));
              }));
        }
        winTiles.push_back(&tile);
      }
    }
  } else if (WinsBlock) {
    WinsBlock->SetActive(false);
  }

  // Dropped before the list is looked up, so a reply without photos leaves no tiles of the
  // previous profile.
  ClearTiles(photoTiles);
  const Json* list = ListAt(reply, "photos");
  if (!list) {
    if (GalleryBlock) GalleryBlock->SetActive(false);
    return;
  }
  // The whole list is copied, not just the part shown, since the gallery opened from here receives
  // all photos.
  photos = *list;
  // The button stands after the tiles in the row, so it is removed and made again behind the new
  // ones.
  DropNode(morePhotosBtn);
  morePhotosBtn = nullptr;
  if (GalleryBlock) GalleryBlock->SetActive(!list->empty());
  if (!PhotosContainer || !tileTemplate) return;
  for (const auto& photo : *list) {
    // Counts the tiles built, not the items visited, so an entry that is not an object takes no
    // place: of five entries with a bad second one, the first, third and fourth are shown.
    if (photoTiles.size() >= static_cast<size_t>(kPhotosShown)) break;
    if (!photo.is_object()) continue;
    auto& tile = tileTemplate(*PhotosContainer, Text(photo, "url"));
    // OnDeletePhoto finds the tile by this name, so both must build it the same way.
    tile.SetName("Photo_" + Text(photo, "id"));
    if (auto* button = tile.GetComponent<engine::Button>()) {
      // The id is fixed for the tile, while userId and photos are read through `this` when it is
      // pressed.
      button->onClick.Listen(Guard([this, id = Text(photo, "id")] {
        if (auto* links = SceneLinks::Of(*this))
          links->openGalleryPhoto(id, userId, photos,
                                  Guard([this](const std::string& gone) { OnDeletePhoto(gone); }));
      }));
    }
    photoTiles.push_back(&tile);
  }
  // Exactly three photos are enough for the button; with two there are only the tiles.
  if (list->size() >= static_cast<size_t>(kPhotosShown) && morePhotosTemplate) {
    auto& more = morePhotosTemplate(*PhotosContainer);
    morePhotosBtn = &more.GetNode();
    more.onClick.Listen(Guard([this] {
      if (auto* links = SceneLinks::Of(*this))
        links->openGallery(userId, photos, Guard([this](const std::string& gone) { OnDeletePhoto(gone); }));
    }));
  }
}

// ---- subscription lines

void SubcribtionLineController::SetData(const std::string& id, const std::string& name,
                                        const std::string& city, const std::string& image) {
  // For "Anna" and "42" the label holds "Anna", a space and the grey "(ID: 42)" in a colour tag.
  // SendMessage relies on this form to get the name back.
  Id = id;
  if (Name) Name->SetText(name + " <color=\"grey\">(ID: " + id + ")</color>");
  if (City) City->SetText(city);
  hasImage_ = !image.empty();
  // Reset before LoadImage below, as is the placeholder; a load that ends at once would otherwise
  // have its result overwritten.
  loaded_ = false;
  if (Placeholder) {
    Placeholder->SetActive(hasImage_);
    if (auto* img = Placeholder->GetComponent<engine::Image>()) {
      static const engine::Color kBlurred[] = {
          {214, 200, 236, 255}, {200, 222, 240, 255}, {236, 214, 222, 255}, {214, 236, 214, 255}};
      // One generator is shared by all lines, so neighbours get different draws, and its fixed
      // seed gives the same sequence in every run. The remainder by 4 is an index into the four
      // colours.
      static std::minstd_rand pick(7);
      img->SetColor(kBlurred[pick() % 4]);
    }
  }
  if (Avatar && hasImage_) Avatar->LoadImage(image);
}

void SubcribtionLineController::OnAvatarLoaded() {
  loaded_ = true;
  if (Placeholder) Placeholder->SetActive(false);
}

// Brings the placeholder back if the line is enabled while its picture is still awaited. On a new
// line hasImage_ is still false, so nothing happens before SetData.
void SubcribtionLineController::OnEnable() {
  if (Placeholder && hasImage_ && !loaded_) Placeholder->SetActive(true);
}

void SubcribtionLineController::SendMessage() {
  // The name without its grey id.
  std::string name = Name ? Name->GetText() : "";
  // Cuts at the tag SetData added, together with the space before it. If there is no tag, the
  // whole text is used.
  if (auto cut = name.find(" <color="); cut != std::string::npos) name.resize(cut);
  if (auto* links = SceneLinks::Of(*this)) links->writeMessage(Id, name, "");
}

// The callback is empty until the list sets it, and calling an empty std::function throws.
void SubcribtionLineController::OnOpenProfile() {
  if (onClick) onClick(Id);
}

void SubcribtionLineController::OnSubscribe() {
  if (onSubscribe) onSubscribe(Id);
}

// ---- subscriptions and subscribers

void GetSubscribtionsRequest::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.data) InitContent(r.opCode, *r.data);
  };
}

// `mode` is not changed here but when the answer comes, so the old lines and the tab colours stay
// together until the new list replaces both.
void GetSubscribtionsRequest::ShowSubscribtions() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_my_subscriptions);
  MakeRequest();
}

void GetSubscribtionsRequest::ShowSubscribers() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_subscribed_to_me);
  MakeRequest();
}

void GetSubscribtionsRequest::SubscribeToUser(const std::string& id) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::subscribe_to_user);
  AddData("user_id", id);
  MakeRequest();
}

void GetSubscribtionsRequest::InitContent(OpCode op, const Json& reply) {
  // The subscribe button is shown only among the subscribers, so that list is fetched again and
  // the line's new state comes from the server.
  if (op == OpCode::subscribe_to_user) {
    ShowSubscribers();
    return;
  }
  if (op == OpCode::get_my_subscriptions)
    mode = Mode::Subscriptions;
  else if (op == OpCode::get_subscribed_to_me)
    mode = Mode::Subscribers;
  else
    return;
  // Reached only for the two list replies; any other op code has returned above with the lines
  // untouched.
  for (auto* line : lines) DropNode(&line->GetNode());
  lines.clear();
  const bool subs = mode == Mode::Subscriptions;
  const Json* list = ListAt(reply, subs ? "my_subscriptions" : "subscribed_to_me");
  if (!list) engine::Log("[LOG][PROFILE] the subscription reply has no list");
  // A missing list is shown like an empty one, and at most one of the two messages is active.
  const bool empty = !list || list->empty();
  if (NoSubscriptions) NoSubscriptions->SetActive(subs && empty);
  if (NoSubscribers) NoSubscribers->SetActive(!subs && empty);
  if (list && Container && lineTemplate) {
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      auto& line = lineTemplate(*Container);
      line.SetData(Text(item, "id"), Decoder::Encode(Text(item, "fio")), Decoder::Encode(Text(item, "city")),
                   Text(item, "photo"));
      line.GetNode().SetName("User" + line.Id);
      line.onClick = Guard([this](const std::string& id) { OnOpenProfile(id); });
      line.onSubscribe = Guard([this](const std::string& id) { SubscribeToUser(id); });
      // Among subscribers, "1" shows the label and any other value the button; a missing flag
      // shows the label. In the subscriptions tab the label is always shown. `plain` is tested
      // first, which keeps a missing flag from being dereferenced.
      auto followed = TextFormAt(item, "is_subscribed");
      const bool plain = subs || !followed;
      if (line.distance) line.distance->SetActive(plain || *followed == "1");
      if (line.SubscribeBtn) line.SubscribeBtn->SetActive(!plain && *followed != "1");
      lines.push_back(&line);
    }
  }
  auto tab = [](engine::Button* b, bool current) {
    if (!b) return;
    // The current tab cannot be pressed, so its list is not requested again from there.
    b->SetInteractable(!current);
    if (auto* img = b->GetNode().GetComponent<engine::Image>())
      img->SetColor(current ? engine::Color{111, 60, 200, 255} : engine::Color{230, 226, 240, 255});
    if (auto* text = b->GetNode().Find("Text"))
      if (auto* label = text->GetComponent<engine::Label>())
        label->SetColor(current ? engine::Color{255, 255, 255, 255} : engine::Color{60, 40, 110, 255});
  };
  tab(SubscriptionsTab, subs);
  tab(SubscribersTab, !subs);
  // Lines were added and parts of them hidden since the last layout, so their positions have to be
  // worked out anew.
  if (Container) Container->MarkLayoutDirty();
}

// ---- the black list

void GetBunnedUsers::OnEnable() {
  BaseRequest::OnEnable();
  // A choice made before the list was disabled must not be applied to a later answer.
  selectedUserGO = nullptr;
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void GetBunnedUsers::GetBannedUsers() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::get_banned_users);
  MakeRequest();
}

// The button's node is the key to the user's id and name. It stays in selectedUserGO through the
// confirmation and the request, until Respond uses it to find the line to remove. The count test
// avoids adding an empty entry for an unknown button.
void GetBunnedUsers::OnClickUnblock(engine::Node* button) {
  selectedUserGO = button;
  const std::string name = btnsChacheName.count(button) ? btnsChacheName[button] : "";
  InfoPopup::Show(InfoPopupData("Удаление из черного списка",
                                "Вы уверены что хотите разблокировать пользователя<b> " + name + " </b>?", 0,
                                "OK", "Отмена", "", Guard([this] { ConfirmUnlock(); }), {}, true, true));
}

void GetBunnedUsers::ConfirmUnlock() { UnblockUser(); }

void GetBunnedUsers::UnblockUser() {
  auto it = btnsChache.find(selectedUserGO);
  // Also covers a list that was reloaded while the popup was open: selectedUserGO is then null and
  // has no entry in the map.
  if (it == btnsChache.end() || it->second.empty()) return;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::ban_user);
  AddData("user_id", it->second);
  // The same operation serves for banning; the "0" makes it lift the ban.
  AddData("ban", "0");
  MakeRequest();
}

void GetBunnedUsers::Respond(const ServerRespond& r) {
  if (r.opCode == OpCode::get_banned_users) {
    for (auto* line : lines) DropNode(line);
    lines.clear();
    // The keys are addresses of buttons in the dropped lines, so the maps must be emptied with
    // them; a later node could even get the same address.
    btnsChache.clear();
    btnsChacheName.clear();
    selectedUserGO = nullptr;
    const Json* list = r.data ? ListAt(*r.data, "banned_users") : nullptr;
    if (!list) engine::Log("[LOG][PROFILE] the ban list reply has no list");
    if (Empty) Empty->SetActive(!list || list->empty());
    // The message is already set above, so an unusable list still leaves the page in a clear
    // state.
    if (!list || !Container || !lineTemplate) return;
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      auto& line = lineTemplate(*Container);
      const std::string id = Text(item, "user_id");
      const std::string name = Decoder::Encode(Text(item, "user_fio"));
      line.SetName("Banned" + id);
      std::vector<engine::Node*> titles, buttons;
      FindAllNamed(line, "Title", titles);
      FindAllNamed(line, "UnblockBtn", buttons);
      for (auto* title : titles)
        if (auto* label = title->GetComponent<engine::Label>()) label->SetText(name + "(" + id + ")");
      if (!buttons.empty()) {
        // Only the first match is registered and given a listener, so a line template should hold
        // one such button.
        engine::Node* button = buttons.front();
        btnsChache[button] = id;
        btnsChacheName[button] = name;
        if (auto* b = button->GetComponent<engine::Button>())
          b->onClick.Listen(Guard([this, button] { OnClickUnblock(button); }));
      }
      lines.push_back(&line);
    }
    return;
  }
  if (r.opCode != OpCode::ban_user || !selectedUserGO) return;
  // The chosen line shrinks away; then the list closes.
  engine::Node* line = selectedUserGO->Parent();
  while (line && line->Parent() != Container) line = line->Parent();
  // Cleared before the animation starts, so a second answer cannot run it again for the same line.
  selectedUserGO = nullptr;
  // Null when the climb passed the root without meeting Container, so the button is not in this
  // list.
  if (!line) return;
  auto* element = line->GetComponent<engine::LayoutElement>();
  if (!element) element = &line->AddComponent<engine::LayoutElement>();
  // The height from the last layout, or 100 if the line has none yet, so there is always something
  // to shrink.
  const float from = line->Rect().sizeDelta.y > 0 ? line->Rect().sizeDelta.y : 100.f;
  auto& fade = line->GetComponent<engine::CanvasGroup>() ? *line->GetComponent<engine::CanvasGroup>()
                                                         : line->AddComponent<engine::CanvasGroup>();
  engine::TweenSpec shrink;
  shrink.duration = 0.3;
  shrink.ease = engine::easing::InCubic;
  // From a height of 200, t = 0.25 gives a height of 150 and an alpha of 0.75. The minimum height
  // is set to 0 because it would otherwise stop the line from closing fully.
  shrink.apply = [element, &fade, from](float t) {
    element->SetPreferredHeight(from * (1 - t));
    element->SetMinHeight(0);
    fade.SetAlpha(1 - t);
  };
  // The line is only hidden; it stays in `lines` until the next list reply drops it. OnClosed is
  // raised after that, when the line no longer takes up room.
  shrink.onComplete = [this, line] {
    line->SetActive(false);
    OnClosed();
  };
  Tween(std::move(shrink));
}

}  // namespace lumora
