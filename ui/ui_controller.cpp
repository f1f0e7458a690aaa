/*
 * Opens, switches and closes the pages and popups found below its node, and runs the app-wide
 * flows that need them. Collect fills the two lists; ShowPage and ShowPopup walk copies of them
 * and record the result in curPage and curPopup. UIController adds registration, quitting and
 * sign-out on top. Work that belongs to other parts goes through SceneLinks, which is checked for
 * null before use, so without it pages still open and the linked step is skipped.
 */
#include "ui/ui_controller.h"

#include "core/app_data.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "core/shell.h"
#include "core/silent_logout.h"
#include "core/storage.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "services/localization_model.h"
#include "ui/info_popup.h"
#include "ui/menus.h"

namespace lumora {

UIController* UIController::instance = nullptr;

// ---------------------------------------------------------------- UIControllerBase

void UIControllerBase::Awake() {
  current_ = this;
  Collect();
}

void UIControllerBase::OnDestroy() {
  // Another controller may have become current since; only the one still registered clears the
  // pointer.
  if (current_ == this) current_ = nullptr;
}

void UIControllerBase::Collect() {
  allPagesWithSubPages.clear();
  allPopups.clear();
  GetNode().GetComponentsInChildren<PageWithSubPages>(allPagesWithSubPages, true);
  GetNode().GetComponentsInChildren<PopupBase>(allPopups, true);
}

PageWithSubPages* UIControllerBase::FindPage(ScreenType type) const {
  for (auto* p : allPagesWithSubPages)
    if (p->screenType == type) return p;
  return nullptr;
}

PopupBase* UIControllerBase::FindPopup(PopupType type) const {
  for (auto* p : allPopups)
    if (p->popupType == type) return p;
  return nullptr;
}

void UIControllerBase::ShowPage(ScreenType type, bool isBack) {
  // Makes the main menu the root of the back chain: opened forwards, it gets a null PrevPage.
  if (type == ScreenType::MeinMenu) PageWithSubPages::CurPage = nullptr;
  auto pages = allPagesWithSubPages;  // handlers may collect again
  for (auto* p : pages) {
    if (p->screenType == type) {
      // Going back must leave PrevPage alone. If B was opened from A, returning to A would
      // otherwise set A's PrevPage to B, and back would run in a circle.
      if (!isBack) p->PrevPage = PageWithSubPages::CurPage;
      p->Show(isBack);
      curPage = p;
    } else if (p->IsOpened()) {
      p->Hide();
    }
  }
}

PopupBase* UIControllerBase::ShowPopup(PopupType type) {
  auto popups = allPopups;
  // None means "close them all". BannerPopup is built with this type, so it can't be opened from
  // here; its own Display shows it.
  if (type == PopupType::None) {
    for (auto* p : popups)
      if (p->IsShown()) p->Hide();
    curPopup = nullptr;
    return nullptr;
  }
  PopupBase* shown = nullptr;
  for (auto* p : popups) {
    if (p->popupType != type) continue;
    p->Show();
    shown = p;
  }
  // When several popups share the type, all are shown and the last becomes curPopup. When none has
  // it, curPopup keeps its value and the caller gets null.
  if (shown)
    curPopup = shown;
  else
    engine::Log("[LOG][POPUP] no popup of type " + std::string(PopupBase::PopupTypeName(type)));
  return shown;
}

void UIControllerBase::ClosePopup(PopupType type) {
  auto popups = allPopups;
  for (auto* p : popups)
    if (p->popupType == type && p->IsShown()) p->Hide();
  curPopup = nullptr;
}

void UIControllerBase::ReloadCurPageAndPopup() {
  // Held in a local and stored again after Show, so that curPopup ends up as this popup even if
  // hiding it changes the member.
  if (auto* p = curPopup) {
    p->Hide();
    p->Show();
    curPopup = p;
  }
  if (auto* page = curPage) {
    // Shows the page directly, because ShowPage would overwrite its PrevPage with CurPage, which
    // may be this very page.
    page->GetNode().SetActive(false);
    page->Show(false);
  }
}

// ---------------------------------------------------------------- UIController

UIController::UIController() = default;

UIController::~UIController() {
  // Covers a hub that is destroyed without OnDestroy having run.
  if (instance == this) instance = nullptr;
}

void UIController::Awake() {
  UIControllerBase::Awake();
  instance = this;
}

void UIController::Start() {
  bool debugUrls = Server::inEditor ? Server::isDebugInEditor : Server::isDebugOnDevice;
  OnUseTestServer(debugUrls);
}

void UIController::OnDestroy() {
  UIControllerBase::OnDestroy();
  if (instance == this) instance = nullptr;
}

void UIController::ShowFirstPage(bool isBack) {
  ClosePopup(PopupType::InitApp);
  ShowPage(FirstPage, isBack);
  if (auto* links = SceneLinks::Of(*this)) links->tryShowStartTutorial();
}

void UIController::ShowMainPage(bool isBack) {
  // A play waiting to be opened is dropped here; ShowPage(MeinMenu) called directly would keep it.
  if (auto* links = SceneLinks::Of(*this)) links->clearWaitingPlay();
  ShowPage(ScreenType::MeinMenu, isBack);
}

void UIController::ShowAnyPage(const std::string& pageName, const std::string& param) {
  auto type = PageBase::ParseScreenType(pageName);
  PageWithSubPages* page = type ? FindPage(*type) : nullptr;
  // Catches both a name that doesn't parse and a known type that has no page in this scene.
  if (!page) {
    engine::Log("[LOG][PAGE] ShowAnyPage: no page named " + pageName);
    return;
  }
  ShowPage(*type, false);
  // The parameter comes after ShowPage, so the page receives it once it has been shown.
  page->OnOpenPageWithParam(param);
}

void UIController::ShowUploadPhotoPopup(PictureCallback callback) {
  auto* popup = ShowPopup(PopupType::UploadPhoto);
  // The callback is handed on only if the popup exists and the links are set; otherwise it is
  // discarded.
  if (auto* links = SceneLinks::Of(*this); popup && links) links->pickPicture(popup, std::move(callback));
}

void UIController::TryShowRateUs(bool force) {
  engine::Log("WheelId " + AppData::WheelId());
  if (AppData::IsNeedToShowRatePopup(force)) {
    // Cleared as the popup opens, whatever the user then answers.
    AppData::SetNeedShowRatePopup(false);
    ShowPopup(PopupType::RateUs);
  }
}

void UIController::TryShowWheelOfFortune(bool force) {
  if (AppData::IsNeedToShowWheelPopup(force)) ShowPopup(PopupType::WheelOfFortune);
}

bool UIController::CheckRegistration() {
  // Callers go on only when this returns true. Otherwise the method returns false at once with the
  // popup open, and the interrupted action isn't resumed afterwards.
  if (Server::IsUserHasFullyRegidtred()) return true;
  // Read once and captured by the button's handler, so the button matches the text shown even if
  // guest mode changes meanwhile.
  bool guest = AppData::GuestMode();
  auto L = [](std::string_view id) { return LocalizationModel::GetTextVariantById(id); };
  std::string text =
      guest ? L("Чтобы получать подарки и отправлять сообщения, необходимо зарегистрироваться с "
                "номером телефона и завершить регистрацию в личном кабинете")
            : L("Чтобы получать подарки и отправлять сообщения, необходимо завершить регистрацию в "
                "личном кабинете");
  InfoPopup::Show(InfoPopupData(L("ЗАВЕРШИТЕ РЕГИСТРАЦИЮ"), std::move(text), 1300, L("Завершить регистрацию"),
                                L("Отмена"), "", Guard([this, guest] {
                                  if (guest)
                                    OnLogoutAndRegister();
                                  else
                                    OnFinishRegister();
                                }),
                                {}, true, true));
  return false;
}

void UIController::OnFinishRegister() {
  // Listeners hear of it before the registration itself is opened through the links.
  OnFinishRegisterOpen();
  if (auto* links = SceneLinks::Of(*this)) links->finishRegistration();
}

void UIController::BackFromRegistration() {
  if (Server::IsUserLogined())
    OnBackFromRegistrationToMainMenu();
  else
    OnBackFromRegistrationToPhone();
}

void UIController::Share(const std::string& url) {
  if (auto* links = SceneLinks::Of(*this)) links->share(url);
}

void UIController::UpdateComments(const std::string& playId) {
  if (auto* links = SceneLinks::Of(*this)) links->reloadPlay(playId);
}

void UIController::UpdateNewComments(const std::string& commentType) {
  auto* links = SceneLinks::Of(*this);
  if (!links) return;
  // "play" reloads the comments of the play; any other type is passed on as the key for
  // reloadComments.
  if (commentType == "play")
    links->reloadPlayComments();
  else
    links->reloadComments.Any(commentType);
}

void UIController::UpdateUserChat() {
  if (auto* links = SceneLinks::Of(*this)) links->refreshUserChat.Any();
}

void UIController::OpenAnswerComment(const std::string& playId, const std::string& commentId) {
  // The page is opened first, so it is already showing when the links ask it for the comment to
  // answer.
  ShowPage(ScreenType::PlayInfo, false);
  if (auto* links = SceneLinks::Of(*this)) links->openPlayToAnswer(playId, commentId);
}

bool UIController::TryClosePopup() {
  auto list = popups;
  // Deals with the first shown popup only, so each call closes at most one.
  for (auto* p : list) {
    if (!p || !p->IsShown()) continue;
    // The info popup closes only through its buttons.
    if (p != infoPopup && p->popupType != PopupType::Info) {
      p->Hide();
      if (curPopup == p) curPopup = nullptr;
    }
    // True also when an info popup was found and left open: the caller must treat the request as
    // used up.
    return true;
  }
  return false;
}

void UIController::Quit() {
  // Quitting takes a call with no popup showing. Earlier calls close popups one at a time, and a
  // call while a listed info popup is open doesn't ask again.
  if (TryClosePopup()) return;
  InfoPopup::Show(InfoPopupData("Уже уходите?", "Уверены, что хотите выйти из приложения?", 0, "OK", "Отмена",
                                "", Guard([this] {
                                  engine::Log("Application.Quit()");
                                  if (quitApp) quitApp();
                                }),
                                {}, true, true));
}

namespace {
// The hub whose sign-out is waiting on the back end; a second tap meanwhile does nothing.
std::weak_ptr<void> gSigningOut;
}  // namespace

void UIController::Logout() {
  // The weak pointer follows this hub's Life(), so the block ends by itself when the hub is gone
  // and a later one can sign out.
  if (!gSigningOut.expired()) {
    engine::Log("[LOG][LOGOUT] already signing out");
    return;
  }
  // Shared by the three ways out below. Everything is wiped before restartScene, since the new
  // scene would otherwise start with the previous user's data.
  auto finish = [this] {
    auto& prefs = Storage::Prefs();
    prefs.DeleteAll();
    prefs.Flush();
    // The password lives beside the preferences and the profile in memory, the session in the
    // cookie jar; the next user must inherit none of them.
    Storage::Credentials().RemoveAll();
    UserData::Reset();
    Server::ForgetSession();
    if (restartScene)
      restartScene();
    else
      engine::Log("[LOG][LOGOUT] no scene restart set");
  };
  // When set, this callback takes the place of the request to the back end; the wipe follows as
  // soon as it returns, with no indicator or waiting.
  if (silentLogout) {
    silentLogout();
    finish();
    return;
  }
  // The restart would cancel silent_logout before it left: wait for it (briefly) first.
  gSigningOut = Life();
  if (auto* shell = Shell::Instance()) shell->CreateLoadingIndicator(GetNode());
  // If SignOut returns false, finish runs right here, so the local data is wiped even when the
  // back end can't be told.
  if (!SilentLogout::SignOut(Guard(finish))) finish();
}

}  // namespace lumora
