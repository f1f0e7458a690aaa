/*
 * Runs the app's screens: which are open, how they animate in and out, which step inside a page is
 * visible and what the back key does. Pages enter a shared registry on Awake and leave it when
 * destroyed; a back press walks that registry, and a shared timestamp lets one page act. Showing
 * and hiding have a common base part (state, animation, events), around which each kind of page
 * activates its node. Sub-pages are switched by id through their parent, and a tab's toggle leads
 * back into the same parent call.
 */
#include "ui/page_base.h"

#include <algorithm>

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/toggle.h"
#include "ui/animator.h"
#include "ui/menus.h"
#include "ui/ui_controller.h"

namespace lumora {

namespace {
// Indexed by the ScreenType value, so the order must follow the enumeration; the assert below
// checks the count, not the order.
constexpr std::string_view kScreenNames[] = {
    "Splash",    "Login",    "MeinMenu",   "UserAccount", "MyPlays",      "PlayInfo",    "ChargeOrEarn",
    "Discounts", "Support",  "Winners",    "News",        "Messages",     "PartnerInfo", "Delivery",
    "About",     "SubPage",  "BlackList",  "ProductPage", "CartFav",      "Streams",     "Stream",
    "Profile",   "Gallery",  "GalleryBig", "PhotoWall",   "WallPhotoBig", "Stories",     "ChatList",
    "Chat",      "Partners", "BonusCard"};
static_assert(std::size(kScreenNames) == PageBase::ScreenTypeCount);
}  // namespace

std::string_view PageBase::ScreenTypeName(ScreenType type) {
  auto i = static_cast<int>(type);
  return i >= 0 && i < ScreenTypeCount ? kScreenNames[i] : std::string_view{};
}

std::optional<PageBase::ScreenType> PageBase::ParseScreenType(std::string_view name) {
  for (int i = 0; i < ScreenTypeCount; ++i)
    if (kScreenNames[i] == name) return static_cast<ScreenType>(i);
  return std::nullopt;
}

std::vector<PageBase*>& PageBase::Registry() {
  static std::vector<PageBase*> pages;
  return pages;
}

PageBase::PageBase(ScreenType type) : screenType(type) {}

PageBase::~PageBase() { std::erase(Registry(), this); }

void PageBase::Awake() {
  if (!animator) animator = GetNode().GetComponent<Animator>();
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
}

void PageBase::OnDestroy() { std::erase(Registry(), this); }

// The state changes before the events fire, so listeners already see IsOpened() as true. A return
// raises OnShowFromBack instead of OnShow.
void PageBase::BaseShow(bool isBack) {
  engine::Log(GetNode().Name());
  pageState = State::Opened;
  if (animator) {
    animator->SetBool("isNext", !isBack);
    animator->Play("show");
  }
  if (isBack)
    OnShowFromBack();
  else
    OnShow();
}

void PageBase::BaseHide() {
  if (pageState == State::Opened && animator) animator->Play("hide");
  pageState = State::Hiden;
  OnHide();
}

void PageBase::Show(bool isBack) {
  GetNode().SetActive(true);
  BaseShow(isBack);
}

void PageBase::Hide() { BaseHide(); }

UIControllerBase* PageBase::Hub() const { return UIControllerBase::Current(); }

void PageBase::LazyShow(bool isBack) {
  if (auto* hub = Hub())
    hub->ShowPage(screenType, isBack);
  else
    engine::Log("[LOG][PAGE] no UI hub to show " + std::string(ScreenTypeName(screenType)));
}

void PageBase::PressBackKey() {
  // A copy with liveness tokens: handling the key may open, close or destroy pages.
  std::vector<std::pair<PageBase*, std::weak_ptr<void>>> pages;
  for (auto* p : Registry()) pages.emplace_back(p, p->Life());
  for (auto& [p, life] : pages)
    if (!life.expired()) p->CheckBackKey();
  // Comes after the pages: while isOpen is still true, PassBackGuard turns them away. Closing the
  // menu first would let a page act on the same press.
  SideMenuController::CloseOnBackKey();
}

void PageBase::CheckBackKey() {
  if (!IsOpened() || !IsActiveAndEnabled()) return;
  if (!PassBackGuard()) return;
  HandleBackKey();
}

// The first page to pass stamps the time, so the other pages are refused for the same press. With
// the default delay of 0.3, a press handled at 10.0 s blocks one at 10.2 s, while one at 10.4 s
// passes. The initial minus infinity lets the first press through.
bool PageBase::PassBackGuard() {
  if (SideMenuController::isOpen) return false;  // the side menu closes itself on this key
  double now = Time();
  if (now - lastBackPressedTime < backPressedDelay) return false;
  lastBackPressedTime = now;
  engine::Log("Back from " + GetNode().Name());
  return true;
}

// Stops at the first step that applies: close a web view, quit from the home page, handle the
// login steps, close a popup, go back through the top panel. Without a hub it does nothing.
void PageBase::HandleBackKey() {
  auto* hub = UIController::instance;
  if (!hub) return;
  if (auto* links = SceneLinks::Of(*this); links && links->tryCloseWebView()) return;
  if (screenType == ScreenType::MeinMenu) {
    hub->Quit();
    return;
  }
  if (screenType == ScreenType::Login) {
    // The phone step is the first one: leaving it means leaving the app. Other steps keep the key.
    auto* self = dynamic_cast<PageWithSubPages*>(this);
    if (self && self->CurrentSubPageId() == "phone") hub->Quit();
    return;
  }
  if (hub->TryClosePopup()) return;
  if (hub->TopPanel) hub->TopPanel->Back();
}

// ---------------------------------------------------------------- PageWithSubPages

PageWithSubPages::PageWithSubPages(ScreenType type) : PageBase(type) {}

PageWithSubPages::~PageWithSubPages() {
  if (CurPage == this) CurPage = nullptr;
}

void PageWithSubPages::Awake() {
  PageBase::Awake();
  CollectSubPages();
  GetNode().SetActive(false);  // every page starts hidden
}

void PageWithSubPages::OnDestroy() {
  PageBase::OnDestroy();
  if (CurPage == this) CurPage = nullptr;
  // PrevPage is a plain pointer, so each page in the hub that remembers this one must forget it
  // before it goes.
  if (auto* hub = UIControllerBase::Current())
    for (auto* p : hub->allPagesWithSubPages)
      if (p->PrevPage == this) p->PrevPage = nullptr;
}

void PageWithSubPages::CollectSubPages() {
  subPages.clear();
  GetNode().GetComponentsInChildren<SubPage>(subPages, true);
}

void PageWithSubPages::Show(bool isBack) {
  engine::Log("[LOG][PAGE] show " + std::string(ScreenTypeName(screenType)));
  CurPage = this;
  if (OnShowHomePage) {
    auto hook = OnShowHomePage;  // the hook may replace itself
    hook(screenType == ScreenType::MeinMenu);
  }
  // A timer left from a recent Hide would otherwise go on: hide, show and hide again within 0.3 s,
  // and the first timer would cut the second hide animation short.
  if (pendingDeactivate_ != 0 && GetScene()) GetScene()->GetScheduler().Stop(pendingDeactivate_);
  pendingDeactivate_ = 0;
  GetNode().SetActive(true);
  BaseShow(isBack);
  // Only a return restores the last step; on a forward show the choice of step is left to the
  // caller.
  if (!subPages.empty() && isBack) ShowLastSubPage();
}

void PageWithSubPages::Hide() {
  BaseHide();
  for (auto* s : subPages)
    if (s->IsOpened()) s->Hide();
  if (IsActiveAndEnabled()) {
    // Leaves the hide animation time to run.
    pendingDeactivate_ = Invoke(
        [this] {
          pendingDeactivate_ = 0;
          if (pageState == State::Hiden) GetNode().SetActive(false);
        },
        0.3);
  } else {
    GetNode().SetActive(false);
  }
}

void PageWithSubPages::ShowSubPage(const std::string& id) {
  lastSubPageId = id;
  ShowSubPage(id, false);
}

// Opens a closed page first, then shows the matching step and hides the other open ones. An id
// that matches no step still hides whatever was open.
void PageWithSubPages::ShowSubPage(const std::string& id, bool isBack) {
  engine::Log("[LOG][SUB_PAGE]" + id);
  if (!IsOpened()) {
    auto* hub = Hub();
    // Pages the hub lists go through it, others show themselves. Both ways pass false, so Show
    // does not restore the last step just before the wanted one.
    if (hub && std::find(hub->allPagesWithSubPages.begin(), hub->allPagesWithSubPages.end(), this) !=
                   hub->allPagesWithSubPages.end())
      hub->ShowPage(screenType, false);
    else
      Show(false);
  }
  auto subs = subPages;  // a toggle handler may come back here
  for (auto* s : subs) {
    if (s->pageId == id) {
      // Turning the toggle on runs the SetToggle handler, which calls ShowSubPage(pageId) again.
      // With the toggle now on, that inner call takes the else branch and shows the step with
      // isBack false.
      auto* t = s->toggle();
      if (t && !t->IsOn())
        t->SetIsOn(true);  // its handler shows the sub-page
      else
        s->Show(isBack);
    } else if (s->IsOpened()) {
      s->Hide();
    }
  }
}

void PageWithSubPages::ShowSubPageAt(int index, bool isBack) {
  if (index < 0 || index >= static_cast<int>(subPages.size())) {
    engine::Logf("[LOG][SUB_PAGE] no sub-page at {}", index);
    return;
  }
  ShowSubPage(subPages[static_cast<size_t>(index)]->pageId, isBack);
}

void PageWithSubPages::ShowSubPage(int index) { ShowSubPageAt(index, false); }
void PageWithSubPages::BackToSubPage(int index) { ShowSubPageAt(index, true); }

void PageWithSubPages::ShowLastSubPage() {
  if (lastSubPageId.empty())
    ShowSubPageAt(0, true);
  else
    ShowSubPage(lastSubPageId, true);
}

void PageWithSubPages::OnOpenPageWithParam(const std::string& param) { OnOpenPagewithParamEvent(param); }

void PageWithSubPages::DisablePage() { GetNode().SetActive(false); }

SubPage* PageWithSubPages::OpenSubPage() const {
  for (auto* s : subPages)
    if (s->IsOpened()) return s;
  return nullptr;
}

std::string PageWithSubPages::CurrentSubPageId() const {
  if (auto* s = OpenSubPage()) return s->pageId;
  return lastSubPageId;
}

// ---------------------------------------------------------------- SubPage

SubPage::SubPage(std::string id) : PageBase(ScreenType::SubPage), pageId(std::move(id)) {}
SubPage::~SubPage() = default;

PageWithSubPages* SubPage::ParentPage() const {
  auto* parent = GetNode().Parent();
  return parent ? parent->GetComponentInParent<PageWithSubPages>() : nullptr;
}

// Drops the old connection first, so a replaced toggle no longer opens this step. Going through
// the parent closes the sibling steps and records the id, which Show alone would not do.
void SubPage::SetToggle(engine::Toggle* t) {
  toggleConn_.Disconnect();
  toggle_ = t;
  if (!t) return;
  toggleConn_ = t->onValueChanged.Connect(Guard([this](bool on) {
    if (!on) return;
    if (auto* parent = ParentPage())
      parent->ShowSubPage(pageId);
    else
      Show(false);
  }));
}

void SubPage::Show(bool isBack) {
  GetNode().SetActive(true);
  BaseShow(isBack);
  if (isBack) OnShow();  // a step always reports that it is shown
}

void SubPage::Hide() {
  BaseHide();
  GetNode().SetActive(false);
}

// The qualified call runs the base logic with the parent as this, so screenType and the login
// check are those of the page, not ScreenType::SubPage.
void SubPage::HandleBackKey() {
  // The page decides, so a press on a step means the same as a press on its page.
  if (auto* parent = ParentPage())
    parent->PageBase::HandleBackKey();
  else
    PageBase::HandleBackKey();
}

// ---------------------------------------------------------------- PageWithSwicher

void PageWithSwicher::Bind(engine::Toggle& first, engine::Toggle& second) {
  FirstToggle = &first;
  SecondToggle = &second;
  firstConn_ = first.onValueChanged.Connect(Guard([this](bool on) { ShowFirstSubPage(on); }));
  secondConn_ = second.onValueChanged.Connect(Guard([this](bool on) { ShowSecondSubPage(on); }));
}

// Ignores the off half of a switch. The chosen tab's toggle is then locked, so a second tap can't
// turn it off, and the other is released.
void PageWithSwicher::ShowFirstSubPage(bool isOn) {
  if (!isOn) return;
  OnShowFirst();
  if (FirstToggle) FirstToggle->SetInteractable(false);
  if (SecondToggle) SecondToggle->SetInteractable(true);
}

void PageWithSwicher::ShowSecondSubPage(bool isOn) {
  if (!isOn) return;
  OnShowSecond();
  if (SecondToggle) SecondToggle->SetInteractable(false);
  if (FirstToggle) FirstToggle->SetInteractable(true);
}

// Setting a toggle that is already on is not counted on to raise a change, so the handler is
// called directly; otherwise the change reaches it through Bind.
void PageWithSwicher::OpenFirstSubPage() {
  if (!FirstToggle) return;
  if (FirstToggle->IsOn())
    ShowFirstSubPage(true);
  else
    FirstToggle->SetIsOn(true);
}

void PageWithSwicher::OpenSecondSubPage() {
  if (!SecondToggle) return;
  if (SecondToggle->IsOn())
    ShowSecondSubPage(true);
  else
    SecondToggle->SetIsOn(true);
}

}  // namespace lumora
