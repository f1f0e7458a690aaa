// App services: partners and the about page, the rate-us popup, the bonus card, play and
// invitation links, first-run hints and the push start.
#include <memory>

#include "core/init_connection_request.h"
#include "core/server.h"
#include "engagement/deep_links.h"
#include "engagement/engagement_builders.h"
#include "engagement/link_handover.h"
#include "engagement/partners.h"
#include "engagement/push.h"
#include "engagement/qr_code.h"
#include "engagement/rate_us.h"
#include "engagement/tutorial.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "ui/builders.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;

// The link and push layers live as long as the scene.
class EngagementServices : public engine::Component {
 public:
  // The domain string is moved into the link service, while the push service is built with its
  // defaults. Both are plain members, so the raw pointers handed out further down stay valid only
  // as long as this component.
  explicit EngagementServices(std::string domain) : links(std::move(domain)) {}
  LocalLinkService links;
  LocalPushService push;
};

// The app was started with a link: it is acted on once per process, not again after a sign-out.
bool openLinkFed = false;

}  // namespace

// Builds the module's pages and services, then joins them through SceneLinks. The order matters:
// the lambdas hold raw pointers and references, so the holder comes before the partner pages, the
// tutorial before the about page whose button resets it, and the link controller before the bonus
// card that shares through it.
void BuildEngagementModule(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  UIController* hub = &parts.hub;
  const AppConfig& config = parts.ctx.config;
  // "1" always turns the prompts on, and "auto" does so only when no script is set; any other
  // value turns them off. So "auto" with a script gives false. The result drives both the
  // tutorial's enabled flag and the push controller's askNow.
  const bool prompts =
      config.firstRunPrompts == "1" || (config.firstRunPrompts == "auto" && config.script.empty());

  auto& services = parts.services.AddComponent<EngagementServices>(config.deepLinkDomain);
  auto& holder = parts.services.AddComponent<PartnersHolder>();

  // ---- partners
  {
    PageWithSubPages& page = parts.Page(ScreenType::Partners, "Партнёры");
    PartnersRequest& request = BuildPartnersPage(page.GetNode(), theme);
    request.holder = &holder;
    // The links object is captured by reference here and in later lambdas, so it must outlive the
    // listeners.
    request.OnOpenPlay.Listen(request.Guard([&links](const std::string& id) { links.openPartner(id); }));
    auto load = request.Guard([r = &request] { r->Load(); });
    page.OnShow.Listen(load);
  }
  {
    PageWithSubPages& page = parts.Page(ScreenType::PartnerInfo, "Партнёр");
    PartnerInfo& info = BuildPartnerInfo(page.GetNode(), theme);
    // The list page, this page and the addPartner link share one holder, so a record added through
    // the link lands where both pages look.
    info.holder = &holder;
    info.showPlays = [&links](const std::string& id) { links.showPartnerPlays(id); };
    links.Keep(
        links.addPartner.Provide(holder.Guard([h = &holder](const Json& record) { h->AddPartner(record); })));
    // The page switch comes first and the partner is filled in after it, so ShowPartnerInfo runs
    // with this page already requested.
    links.Keep(links.openPartner.Provide(info.Guard([i = &info, hub](const std::string& id) {
      hub->ShowPage(ScreenType::PartnerInfo, false);
      i->ShowPartnerInfo(id);
    })));
  }

  // ---- about
  TutorialController& tutorial = BuildTutorial(*parts.shell.popups, theme);
  tutorial.enabled = prompts;
  tutorial.showFirstPage = tutorial.Guard([hub] { hub->ShowFirstPage(false); });
  {
    PageWithSubPages& page = parts.Page(ScreenType::About, "О приложении");
    AboutUsRequest& about = BuildAboutPage(page.GetNode(), theme);
    about.appVersion = parts.init.appVersion;
    // This button and the next one are added here and not in the page builder, because their
    // handlers need the tutorial and the UI controller. Body is dereferenced, so the builder must
    // have set it.
    auto& hints = ui::AddButton(*about.Body, "HintsBtn", "Включить подсказки", theme, false);
    hints.onClick.Listen(tutorial.Guard([t = &tutorial] { t->ResetAllTutorials(); }));
    auto& rateBtn = ui::AddButton(*about.Body, "RateBtn", "Оценить приложение", theme, false);
    rateBtn.onClick.Listen(about.Guard([hub] { hub->TryShowRateUs(true); }));
    page.OnShow.Listen(about.Guard([a = &about] { a->Load(); }));
  }

  // ---- links and invitations
  auto& deepLinks = parts.services.AddComponent<DeepLinksController>();
  // The service, the settings and the listeners are all in place before InitService and before the
  // start link is opened, so a link reported during either one finds its handlers.
  deepLinks.service = &services.links;
  deepLinks.desktopUrl = config.downloadsUrl;
  deepLinks.logoUrl = config.logoUrl;
  deepLinks.share = [&links](const std::string& text) { links.share(text); };
  deepLinks.OnOpenPlay.Listen(deepLinks.Guard([&links](const std::string& id) { links.openPlay(id); }));
  // An empty code is dropped here, so setPlayTeamCode is never called with an empty value from
  // this listener.
  deepLinks.OnSetTeamCode.Listen(deepLinks.Guard([&links](const std::string& code) {
    if (!code.empty()) links.setPlayTeamCode(code);
  }));
  deepLinks.InitService();
  if (!config.openLink.empty() && !openLinkFed) {
    // The flag is raised before Open and outlives the scene, so building the scene again in this
    // process skips the same configured link.
    openLinkFed = true;
    services.links.Open(config.openLink);
  }
  // A later `--open-link` start with this data directory hands its link over to this process.
  if (!config.dataDir.empty()) {
    auto& handover = parts.services.AddComponent<LinkHandoverComponent>();
    std::string error;
    // A failed Listen is only logged and the scene is built as usual. The listener then holds no
    // descriptor, and its Poll returns at once.
    if (!handover.listener.Listen(config.dataDir, &error))
      engine::Log("[LOG][DEEPLINK] links opened by a second start are not received: " + error);
    // Setting the handler after Listen loses nothing: Listen only lets connections queue, and they
    // are read later, in the component's Update.
    handover.onLink = [l = &services.links](const std::string& url) { l->Open(url); };
  }
  auto& push = parts.services.AddComponent<RemotePushNotificationController>();
  push.service = &services.push;
  push.appId = config.pushAppId;
  push.askNow = prompts;

  DeepLinksController* d = &deepLinks;
  links.Keep(links.sharePlay.Provide(
      deepLinks.Guard([d](const std::string& playId, const std::string& title, const std::string& descr,
                          const std::string& code) { d->SharePlay(playId, title, descr, code); })));
  links.Keep(links.shareInvite.Provide(deepLinks.Guard([d] { d->ShareLink(); })));
  // The home page asks once, after its first reply: the user has signed in by then.
  links.Keep(links.needOpenPlay.Provide([d, life = deepLinks.Life()] {
    // The lambda holds a raw pointer, so the life handle is checked before any use of it. With the
    // controller gone the answer is false, meaning no play to open.
    if (life.expired()) return false;
    d->homeLoaded = true;
    d->TryInvitedByCode();
    RemotePushNotificationController::SentSubscriberID();
    // Read last, so the answer reflects the state that TryInvitedByCode leaves behind.
    return d->NeedOpenPlay;
  }));
  links.Keep(links.playOpen.Provide(deepLinks.Guard([d] { d->PlayOpen(); })));

  // ---- tutorial and push start
  links.Keep(links.tutorialHint.Provide(
      tutorial.Guard([t = &tutorial](const std::string& hint) { t->OnHint(hint); })));
  // One link starts both. The push start follows the tutorial attempt without looking at whether a
  // tutorial was shown.
  links.Keep(links.tryShowStartTutorial.Provide(tutorial.Guard([t = &tutorial, p = &push] {
    t->TryShowStartTutorial();
    p->StartPush();
  })));

  // ---- bonus card
  {
    PageWithSubPages& page = parts.Page(ScreenType::BonusCard, "Бонусная карта");
    BonusCardPage& bonus = BuildBonusCardPage(page.GetNode(), parts.ctx.renderer, theme);
    page.OnShow.Listen(bonus.Guard([b = &bonus] { b->GenarateQRCode(); }));
    // Coming back to the page raises a separate event, so the code is generated there as well.
    page.OnShowFromBack.Listen(bonus.Guard([b = &bonus] { b->GenarateQRCode(); }));
    // If the builder made no such node, the page just goes without an invite button. The button
    // calls the same ShareLink as the shareInvite link.
    if (engine::Node* content = page.GetNode().Find("Scroll/Content")) {
      auto& invite = ui::AddButton(*content, "InviteBtn", "Пригласить друга", theme);
      invite.onClick.Listen(deepLinks.Guard([d] { d->ShareLink(); }));
    }
  }

  // ---- rate us
  RateUsPopup& rate = BuildRateUsPopup(*parts.shell.popups, theme);
  rate.storePageUrl = "https://play.google.com/store/apps/details?id=" + config.storePackageId;
  parts.services.AddComponent<RateUsRequest>();
}

}  // namespace lumora
