#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "ui/page_base.h"
#include "ui/popup_base.h"

namespace engine {
class Node;
}

namespace lumora {

class TopPanelController;

// Page and popup switching over the pages and popups below it.
class UIControllerBase : public engine::Component {
 public:
  using ScreenType = PageBase::ScreenType;
  using PopupType = PopupBase::PopupType;

  std::vector<PageWithSubPages*> allPagesWithSubPages;
  std::vector<PopupBase*> allPopups;
  PageWithSubPages* curPage = nullptr;
  PopupBase* curPopup = nullptr;

  // Collects the pages and popups below (hidden ones too); done when created, again when the
  // scene added more afterwards.
  void Collect();

  void ShowPage(ScreenType type, bool isBack);
  PopupBase* ShowPopup(PopupType type);
  void ClosePopup(PopupType type);
  void ReloadCurPageAndPopup();
  void ClearCurPopup() { curPopup = nullptr; }
  PageWithSubPages* CurPage() const { return curPage; }
  PageWithSubPages* FindPage(ScreenType type) const;
  PopupBase* FindPopup(PopupType type) const;

  // The hub of the scene (process-wide).
  static UIControllerBase* Current() { return current_; }

 protected:
  void Awake() override;
  void OnDestroy() override;
  static inline UIControllerBase* current_ = nullptr;
};

// The UI hub: one per scene. It reaches other subsystems through the scene's links.
class UIController : public UIControllerBase {
 public:
  UIController();
  ~UIController() override;

  static UIController* instance;

  TopPanelController* TopPanel = nullptr;
  ScreenType FirstPage = ScreenType::MeinMenu;
  engine::Event<> OnBackFromRegistrationToPhone, OnBackFromRegistrationToMainMenu, OnOpenBlackListPage,
      OnFinishRegisterOpen, OnLogoutAndRegister;
  engine::Event<bool> OnUseTestServer;
  // The closable popups in the order the back key tries them.
  std::vector<PopupBase*> popups;
  PopupBase* infoPopup = nullptr;  // the one of `popups` that stays open on the back key

  // Other subsystems are reached through the scene's links (core/scene_links.h).
  using PictureCallback = std::function<void(const std::string& picturePath)>;
  std::function<void()> silentLogout;  // tells the back end; unset: SilentLogout::Logout(true)
  // Rebuilds the scene from its start. It must defer the rebuild past the current frame, since
  // it is called from a button handler inside the scene.
  std::function<void()> restartScene;
  std::function<void()> quitApp;  // ends the process

  void ShowFirstPage(bool isBack);
  void ShowLoginPageAfterSplash() { ShowPage(ScreenType::Login, false); }
  void ShowLoginPage(bool isBack) { ShowPage(ScreenType::Login, isBack); }
  void ShowUserAcount(bool isBack) { ShowPage(ScreenType::UserAccount, isBack); }
  void ShowMainPage(bool isBack);
  void BackToMainPage() { ShowPage(ScreenType::MeinMenu, true); }
  void ShowMyPlaysPage(bool isBack) { ShowPage(ScreenType::MyPlays, isBack); }
  void ShowPlayInfoPage(bool isBack) { ShowPage(ScreenType::PlayInfo, isBack); }
  void ShowChargeOrEarnPage(bool isBack) { ShowPage(ScreenType::ChargeOrEarn, isBack); }
  void ShowDiscountsPage(bool isBack) { ShowPage(ScreenType::Discounts, isBack); }
  void ShowSupportPage(bool isBack) { ShowPage(ScreenType::Support, isBack); }
  void ShowWinnersPage(bool isBack) { ShowPage(ScreenType::Winners, isBack); }
  void ShowStreamsPage(bool isBack) { ShowPage(ScreenType::Streams, isBack); }
  void ShowStreamPage(bool isBack) { ShowPage(ScreenType::Stream, isBack); }
  void ShowAnyPage(const std::string& pageName, const std::string& param);
  void ShowInitPopup() { ShowPopup(PopupType::InitApp); }
  void ShowHelloPopup() { ShowPopup(PopupType::Hello); }
  void ShowAgePopup() { ShowPopup(PopupType::AgePopup); }
  void ShowUploadPhotoPopup(PictureCallback callback);
  void TryShowRateUs(bool force);
  void TryShowWheelOfFortune(bool force);
  // True when the profile is complete; otherwise asks to complete it (callers then stop).
  bool CheckRegistration();
  void OnFinishRegister();
  void BackFromRegistration();
  void OpenBalckList() { OnOpenBlackListPage(); }
  void Share(const std::string& url);
  void UpdateComments(const std::string& playId);
  void UpdateNewComments(const std::string& commentType);
  void UpdateUserChat();
  void OpenAnswerComment(const std::string& playId, const std::string& commentId);
  bool TryClosePopup();
  void Quit();
  void Logout();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace lumora
