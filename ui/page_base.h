#pragma once
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/scheduler.h"

namespace engine {
class Toggle;
}

namespace lumora {

class Animator;
class UIControllerBase;

// Base of pages and sub-pages.
class PageBase : public engine::Component {
 public:
  enum class ScreenType : int {
    Splash = 0,
    Login,
    MeinMenu,
    UserAccount,
    MyPlays,
    PlayInfo,
    ChargeOrEarn,
    Discounts,
    Support,
    Winners,
    News,
    Messages,
    PartnerInfo,
    Delivery,
    About,
    SubPage,
    BlackList,
    ProductPage,
    CartFav,
    Streams,
    Stream,
    Profile,
    Gallery,
    GalleryBig,
    PhotoWall,
    WallPhotoBig,
    Stories,
    ChatList,
    Chat,
    // Pages of this app beyond the original set.
    Partners,
    BonusCard,
  };
  static constexpr int ScreenTypeCount = 31;
  enum class State : int { Hiden = 0, Opened = 1 };

  // The enumeration name ("MeinMenu"); "" outside the enumeration.
  static std::string_view ScreenTypeName(ScreenType type);
  static std::optional<ScreenType> ParseScreenType(std::string_view name);

  explicit PageBase(ScreenType type = ScreenType::Splash);
  ~PageBase() override;

  ScreenType screenType;
  engine::Event<> OnShow, OnShowFromBack, OnHide;
  State pageState = State::Hiden;
  Animator* animator = nullptr;  // optional; the animator on the same node when not set
  double backPressedDelay = 0.3;
  // Scene time of the last back-key press some page handled; shared by all pages.
  static inline double lastBackPressedTime = -std::numeric_limits<double>::infinity();

  virtual void Hide();
  virtual void Show(bool isBack);
  bool IsOpened() const { return pageState == State::Opened; }

  // Ask the hub to show this page's screen type.
  void LazyShow() { LazyShow(false); }
  void LazyShow(bool isBack);

  // The hardware back key: every open page checks it; the shared guard lets only one act.
  // The app calls this once per press (from the event system's back notice).
  static void PressBackKey();
  // What the back key does on this page once the guard let it through.
  virtual void HandleBackKey();

 protected:
  void Awake() override;
  void OnDestroy() override;
  // The base part of showing and hiding (state, animator, events), without activation.
  void BaseShow(bool isBack);
  void BaseHide();
  // False when the guard or the side menu swallows the press.
  bool PassBackGuard();
  void CheckBackKey();
  UIControllerBase* Hub() const;

 private:
  static std::vector<PageBase*>& Registry();
};

class SubPage;

// A top-level page; it may hold sub-pages (tabs or steps).
class PageWithSubPages : public PageBase {
 public:
  explicit PageWithSubPages(ScreenType type);
  ~PageWithSubPages() override;

  std::vector<SubPage*> subPages;
  PageWithSubPages* PrevPage = nullptr;
  std::string lastSubPageId;
  engine::Event<std::string> OnOpenPagewithParamEvent;

  // The page shown last (process-wide).
  static inline PageWithSubPages* CurPage = nullptr;
  // Called with (the shown page is the home page) whenever a top-level page is shown.
  static inline std::function<void(bool)> OnShowHomePage;

  void Show(bool isBack) override;
  void Hide() override;

  // Collects the sub-pages below (hidden ones too); done when created, again when the scene
  // added sub-pages later.
  void CollectSubPages();
  void ShowSubPage(const std::string& id);
  void ShowSubPage(const std::string& id, bool isBack);
  void ShowSubPage(int index);
  void BackToSubPage(int index);
  void ShowLastSubPage();
  void OnOpenPageWithParam(const std::string& param);
  void ResetPrevPage() { PrevPage = nullptr; }
  void DisablePage();
  // The sub-page currently open, or null.
  SubPage* OpenSubPage() const;
  // pageId of the open sub-page, else lastSubPageId.
  std::string CurrentSubPageId() const;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowSubPageAt(int index, bool isBack);
  engine::TaskId pendingDeactivate_ = 0;
};

// The home page.
class MainPageController : public PageWithSubPages {
 public:
  MainPageController() : PageWithSubPages(ScreenType::MeinMenu) {}
};

// A tab or step inside a top-level page.
class SubPage : public PageBase {
 public:
  explicit SubPage(std::string id = {});
  ~SubPage() override;

  std::string pageId;
  // Optional tab toggle: turning it on shows this sub-page.
  engine::Toggle* toggle() const { return toggle_; }
  void SetToggle(engine::Toggle* toggle);

  void Show(bool isBack) override;
  void Hide() override;
  PageWithSubPages* ParentPage() const;
  void HandleBackKey() override;

 private:
  engine::Toggle* toggle_ = nullptr;
  engine::ScopedConnection toggleConn_;
  std::weak_ptr<void> toggleLife_;
};

// A two-tab switch inside a page.
class PageWithSwicher : public engine::Component {
 public:
  engine::Toggle* FirstToggle = nullptr;
  engine::Toggle* SecondToggle = nullptr;
  engine::Event<> OnShowFirst, OnShowSecond;

  // Binds the toggles' changes to ShowFirstSubPage / ShowSecondSubPage.
  void Bind(engine::Toggle& first, engine::Toggle& second);
  void ShowFirstSubPage(bool isOn);
  void ShowSecondSubPage(bool isOn);
  void OpenFirstSubPage();
  void OpenSecondSubPage();

 private:
  engine::ScopedConnection firstConn_, secondConn_;
};

}  // namespace lumora
