/*
 * Runs the shell's navigation: the top panel, the side menu with its user header, the bottom items
 * and the sheet of buttons. The top panel and side menu do not switch pages themselves but ask
 * UIController::instance, and pages answer through the static OnShowHomePage hook, which picks the
 * menu or back button. The side menu and sub-menu are also reached through statics that Awake sets
 * and OnDestroy clears, so static calls have an effect only between the two.
 */
#include "ui/menus.h"

#include "core/app_data.h"
#include "core/decoder.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "core/storage.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/utf8.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "services/localization_model.h"
#include "ui/animator.h"
#include "ui/page_base.h"
#include "ui/text_util.h"
#include "ui/ui_controller.h"

namespace lumora {

// ---------------------------------------------------------------- TopPanelController

void TopPanelController::Awake() {
  PageWithSubPages::OnShowHomePage = Guard([this](bool isHome) { CheckBtn(isHome); });
}

void TopPanelController::Start() {
  if (ContentPart) {
    // Added to the laid-out position, not assigned, so running this twice would shift the content
    // twice.
    ContentPart->Rect().anchoredPosition.y += contentOffsetY;
    ContentPart->MarkLayoutDirty();
  }
}

void TopPanelController::OnDestroy() { PageWithSubPages::OnShowHomePage = nullptr; }

void TopPanelController::UpdateLiveIndicator() {
  if (!LiveStream) return;
  // An id of "0" means no stream, just like an empty one.
  LiveStream->SetActive(!AppData::StreamId.empty() && AppData::StreamId != "0");
}

void TopPanelController::CheckBtn(bool isHomePage) {
  // Reaching the home page, or passing the limit, starts the count of back presses afresh.
  if (isHomePage || backTimesCountrer > backTimesCountrerMax) {
    backTimesCountrer = 0;
    OnShowMenuBtn();
    if (isHomePage) {
      UpdateLiveIndicator();
      return;
    }
  }
  OnShowBackBtn();
  UpdateLiveIndicator();
}

void TopPanelController::Back() {
  // Limits how far back the user steps page by page. With a limit of 3, three presses follow
  // PrevPage and the fourth goes to the main menu, which also ends a loop of pages that name each
  // other as previous.
  ++backTimesCountrer;
  auto* hub = UIController::instance;
  if (!hub) return;
  auto life = Life();
  hub->TryShowRateUs(false);
  if (!AppData::isWheeLocked() && AppData::isWheelPopup()) {
    engine::Log("[LOG][WHEEL] TryShowWheelOfFortune()");
    hub->TryShowWheelOfFortune(false);
  }
  // The hub calls above may leave this panel destroyed, so its members are read only after this
  // check.
  if (life.expired()) return;
  auto* cur = PageWithSubPages::CurPage;
  // A page that is its own PrevPage would make Back show the same page again, so it goes to the
  // main menu instead.
  if (backTimesCountrer <= backTimesCountrerMax && cur && cur->PrevPage && cur->PrevPage != cur) {
    hub->ShowPage(cur->PrevPage->screenType, true);
    return;
  }
  hub->ShowPage(PageBase::ScreenType::MeinMenu, false);
}

void TopPanelController::MainMenu() {
  if (SideMenu) SideMenu->Show();
}

void TopPanelController::OpenStream() {
  auto* cur = PageWithSubPages::CurPage;
  if (cur && cur->screenType == PageBase::ScreenType::Stream)
    OnRefreshStream(AppData::StreamId);
  else
    OnOpenStream(AppData::StreamId);
}

// ---------------------------------------------------------------- SideMenuController

void SideMenuController::Awake() { instance_ = this; }

void SideMenuController::OnDestroy() {
  if (instance_ == this) {
    instance_ = nullptr;
    isOpen = false;
  }
}

void SideMenuController::Show() {
  GetNode().SetActive(true);
  RefreshUser();
  OnOpen();
  isOpen = true;
}

void SideMenuController::Update() {
  // The header is polled, so a changed name, balance or sign-in state appears within about one
  // refreshPeriod.
  if (Time() - lastRefresh_ >= refreshPeriod) RefreshUser();
}

std::string SideMenuController::NameLine(const std::string& name, bool guest) {
  // Two lines of the header at most, so the entries under it stay in view.
  constexpr size_t kMaxChars = 28;
  if (name.find_first_not_of(" \t\r\n") != std::string::npos)
    return engine::CountCodePoints(name) <= kMaxChars ? name : FirstChars(name, kMaxChars - 1) + "\u2026";
  return guest ? "Гость" : "Личный кабинет";
}

std::string SideMenuController::BalanceLine(std::optional<int64_t> coins) {
  // No value and zero differ: an unknown balance gives an empty line, a balance of 0 is still
  // written out.
  if (!coins) return "";
  return "Баланс: " + std::to_string(*coins) + " " + LocalizationModel::GetCoinsVariant(*coins);
}

void SideMenuController::RefreshUser() {
  // Stamped here rather than in Update, so the refresh made by Show restarts the period too.
  lastRefresh_ = Time();
  const bool signedIn = Server::IsUserLogined();
  const std::string name = signedIn ? Decoder::Encode(Server::UserName()) : "";
  const std::string line = signedIn ? NameLine(name, AppData::GuestMode()) : "Войти или зарегистрироваться";
  if (UserNameText && UserNameText->GetText() != line) UserNameText->SetText(line);
  std::optional<int64_t> coins;
  // Read only once the record is there: the reader logs each miss.
  if (signedIn && UserData::HasUserData() && UserData::userData().contains("coins"))
    if (auto c = UserData::UserBalance()) coins = *c;
  const std::string balance = BalanceLine(coins);
  if (BalanceText && BalanceText->GetText() != balance) BalanceText->SetText(balance);
  // An empty line is switched off, so it takes no room in the header's layout.
  if (auto* text = dynamic_cast<engine::Component*>(BalanceText)) text->GetNode().SetActive(!balance.empty());

  const std::string photo = signedIn ? Server::UserPhoto() : "";
  if (AvatarInitials) {
    // Without a usable name the letter comes from the line shown instead, such as "В" from "Войти
    // или зарегистрироваться".
    const std::string_view shown = name.find_first_not_of(' ') == std::string::npos ? line : name;
    const size_t start = shown.find_first_not_of(' ');
    std::string first;
    if (start != std::string::npos) {
      // Takes one whole UTF-8 character by stepping over continuation bytes (10xxxxxx). "И" is D0
      // 98, so end moves from 1 to 2; cutting after one byte would leave invalid text.
      size_t end = start + 1;
      while (end < shown.size() && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) ++end;
      first = std::string(shown.substr(start, end - start));
    }
    const std::string initials = photo.empty() ? first : "";
    if (AvatarInitials->GetText() != initials) AvatarInitials->SetText(initials);
  }
  // Loads only when the photo changes, not on each periodic refresh. An empty photo is remembered
  // too, so a user who signs out and back in gets the picture loaded again.
  if (Avatar && photo != shownPhoto_) {
    shownPhoto_ = photo;
    if (!photo.empty())
      if (auto* links = SceneLinks::Of(*this)) links->loadPicture(*Avatar, photo);
  }
}

void SideMenuController::Hide() {
  // Keeps OnHide from firing for a menu that is already closed.
  if (!isOpen) return;
  OnHide();
  isOpen = false;
  GetNode().SetActive(false);
}

void SideMenuController::CloseOnBackKey() {
  if (isOpen && instance_) instance_->Hide();
}

void SideMenuController::OpenUserAccount() {
  auto* hub = UIController::instance;
  if (!hub) return;
  if (Server::IsUserLogined())
    hub->ShowUserAcount(false);
  else
    hub->ShowLoginPage(false);
}

void SideMenuController::OnLogout() {
  // Logging out may destroy the scene and this menu with it, so Hide runs only if the menu is
  // still alive.
  auto life = Life();
  if (auto* hub = UIController::instance) hub->Logout();
  if (!life.expired()) Hide();
}

void SideMenuController::OrrinSoreClicked() {
  auto& prefs = Storage::Prefs();
  prefs.SetInt(kStoreOpenKey, prefs.GetInt(kStoreOpenKey, 0) + 1);
}

// ---------------------------------------------------------------- BottomMenuController

void BottomMenuController::SetOpacity(engine::Node* body, float opacity) {
  if (!body) return;
  if (auto* group = body->GetComponent<engine::CanvasGroup>())
    group->SetAlpha(opacity);
  else
    body->SetOpacity(opacity);
}

void BottomMenuController::OnItemClick(int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) {
    engine::Logf("[LOG][MENU] no bottom menu item {}", index);
    return;
  }
  // The action runs before the highlight, so even if it unchecks all the items, the pressed one
  // ends up selected.
  items[static_cast<size_t>(index)].OnClick();
  for (size_t i = 0; i < items.size(); ++i)
    SetOpacity(items[i].body, static_cast<int>(i) == index ? kSelected : kUnselected);
}

void BottomMenuController::UncheckAllButtons() {
  for (auto& item : items) SetOpacity(item.body, kUnselected);
}

void BottomPanelController::Start() {
  if (ContentPart) {
    ContentPart->Rect().anchoredPosition.y += contentOffsetY;
    ContentPart->MarkLayoutDirty();
  }
}

// ---------------------------------------------------------------- SubMenuController

void SubMenuController::Awake() {
  if (!animator) animator = GetNode().GetComponent<Animator>();
  showHook_ = Guard([this](std::vector<SubMenuButtonProps> props) { Show(std::move(props)); });
}

void SubMenuController::OnDestroy() { showHook_ = nullptr; }

void SubMenuController::ShowMenu(std::vector<SubMenuButtonProps> props) {
  if (!showHook_) {
    engine::Log("[LOG][SUB_MENU] no sub-menu in the scene");
    return;
  }
  auto hook = showHook_;
  hook(std::move(props));
}

void SubMenuController::Show(std::vector<SubMenuButtonProps> props) {
  for (auto* n : buttonNodes_) {
    n->SetActive(false);  // out of the layout at once; freed at the end of the frame
    n->Destroy();
  }
  // Replaced buttons exist until the frame ends; with their entries gone, OnButton ignores a late
  // click on one.
  buttonNodes_.clear();
  buttonIds_.clear();
  buttonCallbacks_.clear();
  GetNode().SetActive(true);
  if (ButtonsConteiner && buttonTemplate) {
    for (auto& p : props) {
      engine::Button& b = buttonTemplate(*ButtonsConteiner, p.title);
      buttonIds_[&b] = p.id;
      buttonCallbacks_[&b] = std::move(p.callback);
      buttonNodes_.push_back(&b.GetNode());
      b.onClick.Listen(Guard([this, bp = &b] { OnButton(bp); }));
    }
  } else {
    engine::Log("[LOG][SUB_MENU] no container or button template");
  }
  if (animator) {
    // Clears a trigger left from an earlier Hide, which could otherwise play over the opening
    // sheet.
    animator->ResetTrigger("show");
    animator->ResetTrigger("hide");
    animator->SetTrigger("show");
  }
}

void SubMenuController::OnButton(engine::Button* button) {
  auto id = buttonIds_.find(button);
  auto cb = buttonCallbacks_.find(button);
  if (id == buttonIds_.end()) return;
  // Id and callback are copied because the callback may show another menu, which clears both maps
  // and invalidates these iterators.
  std::string idCopy = id->second;
  auto callback = cb != buttonCallbacks_.end() ? cb->second : nullptr;
  auto life = Life();
  if (callback) callback(idCopy);
  // A callback that opened another menu keeps it open.
  if (!life.expired() && buttonIds_.count(button)) Hide();
}

void SubMenuController::Hide() {
  if (animator) animator->SetTrigger("hide");
  GetNode().SetActive(false);
}

// Asks the node rather than a flag, so a sheet under an inactive parent counts as not shown.
bool SubMenuController::IsShown() const { return GetNode().ActiveInHierarchy(); }

}  // namespace lumora
