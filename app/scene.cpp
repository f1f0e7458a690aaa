// The one scene: the shell (hub, panels, menus, popups), every page and popup, and the start-up
// sequence. Pages whose content arrives later are titled, navigable pages.
#include "app/scene.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/app_config_controller.h"
#include "core/app_controller.h"
#include "core/app_data.h"
#include "core/init_connection_request.h"
#include "core/premium_controller.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "core/silent_login.h"
#include "core/silent_logout.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/sounds.h"
#include "engine/render/window.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"
#include "services/localization_collection.h"
#include "services/localization_model.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/page_base.h"
#include "ui/popup_base.h"
#include "ui/scene_parts.h"
#include "ui/small_widgets.h"
#include "ui/theme.h"
#include "ui/ui_controller.h"
#include "ui/ui_shell.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;
using PopupType = PopupBase::PopupType;

// Russian titles of the pages (the screen type's name stays the page's name).
struct PageTitle {
  ScreenType type;
  const char* title;
};
// Pages that no built subsystem owns yet: titled, navigable pages until their module lands.
constexpr PageTitle kWaitingPages[] = {
    {ScreenType::Splash, "Lumora"},
};

struct PopupTitle {
  PopupType type;
  const char* title;
  const char* text;
};
constexpr PopupTitle kPopups[] = {
    {PopupType::Login, "Вход", "Войдите, чтобы участвовать в розыгрышах"},
    {PopupType::Help, "Помощь", "Выберите розыгрыш, зарегистрируйтесь и следите за таймером"},
    {PopupType::Exit, "Выход", "До встречи!"},
    {PopupType::Hello, "Добро пожаловать!", "Участвуйте в розыгрышах и выигрывайте призы"},
    {PopupType::WheelOfFortune, "Колесо фортуны", "Крутите колесо и получайте монеты"},
    {PopupType::VideoStream, "Трансляция", ""},
    {PopupType::UploadPhoto, "Загрузка фото", "Выберите фото"},
};

}  // namespace

// The subsystems' modules in the order the build lists them.
#define LUMORA_MODULE(Name) void Build##Name##Module(SceneParts& parts);
#include "scene_modules.inc"
#undef LUMORA_MODULE

namespace {

// Owns the scene's bindings, so they end with its nodes.
class SceneBindings : public engine::Component {
 public:
  std::vector<engine::ScopedConnection> connections;
};

struct SceneModule {
  const char* name;
  void (*build)(SceneParts&);
};
constexpr SceneModule kModules[] = {
#define LUMORA_MODULE(Name) {#Name, &Build##Name##Module},
#include "scene_modules.inc"
#undef LUMORA_MODULE
};

bool IsWebUrl(const std::string& url) {
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// What the desktop shell serves: the share sheet, the browser, haptics.
void ProvideShellLinks(AppContext& ctx, SceneLinks& links, UIController& hub) {
  engine::EventSystem* events = &ctx.events;
  links.Keep(links.share.Provide(hub.Guard([events](const std::string& text) {
    // The desktop has no share sheet: the text goes to the clipboard and the user is told so.
    if (events->setClipboard) events->setClipboard(text);
    InfoPopup::Show(InfoPopupData("Поделиться", "Ссылка скопирована в буфер обмена", 0, "OK", "", "", {}, {},
                                  false, true));
  })));
  const bool windowed = ctx.window && !ctx.window->Headless();
  links.Keep(links.openUrl.Provide([windowed](const std::string& url) {
    if (url.empty()) return false;
    auto notice = [](std::string text) {
      InfoPopup::Show(InfoPopupData("Ссылка", std::move(text), 0, "OK", "", "", {}, {}, false, true));
    };
    // Only web addresses leave the app: another scheme could start any program the desktop knows.
    if (!IsWebUrl(url)) {
      engine::Log("[LOG][APP] refused to open a non-web address " + url);
      notice("Эту ссылку нельзя открыть: приложение открывает только адреса http и https.");
      return false;
    }
    engine::Log("[LOG][APP] open URL " + url);
    // Headless runs have no browser to hand the address to; the log line is what they show.
    if (windowed && !engine::OpenUrlInBrowser(url)) {
      notice("Не удалось открыть ссылку в браузере.");
      return false;
    }
    notice("Ссылка открыта в браузере.");
    return true;
  }));
  // No vibration motor on a desktop, and the snapping list already ticks: nothing to add.
  links.Keep(links.lightHaptic.Provide([] {}));
}

void ProvidePlaceholders(SceneLinks& links, UIController& hub);

}  // namespace

const std::vector<PendingLink>& PendingLinks() {
  static const std::vector<PendingLink> pending = {};
  return pending;
}

namespace {

// Until their subsystem lands, a few links open that subsystem's titled page, so a tap on a
// user's name or a story still goes somewhere.
void ProvidePlaceholders(SceneLinks& links, UIController& hub) {
  auto open = [&hub](const char* pageName) {
    return hub.Guard([&hub, page = std::string(pageName)](const std::string& id) {
      engine::Logf("[LOG][APP] {} {} opens its titled page until its subsystem lands", page, id);
      if (auto type = PageBase::ParseScreenType(page)) hub.ShowPage(*type, false);
    });
  };
  // A placeholder serves links that take the id of what to open.
  using ById = Link<void(const std::string&)>;
  for (const auto& pending : PendingLinks()) {
    if (!pending.placeholderPage) continue;
    for (LinkBase* link : links.All())
      if (auto* byId = dynamic_cast<ById*>(link); byId && std::string_view(link->Name()) == pending.link)
        links.Keep(byId->Provide(open(pending.placeholderPage)));
  }
}

}  // namespace

void BuildScene(AppContext& ctx) {
  // The shell and the texts outlive restarts: core reaches the UI through them.
  static UiShell shell;
  static std::shared_ptr<LocalizationConfigSO> texts;
  if (!texts)
    texts = std::make_shared<LocalizationConfigSO>(LoadLocalizationCollectionFromAssets(ctx.assetsDir));
  static ui::Theme theme;

  auto& root = ctx.scene.Root();
  auto& services = root.CreateChild("Services");
  auto& links = services.AddComponent<SceneLinks>();
  services.AddComponent<LocalizationModel>(texts);
  services.AddComponent<Server>(
      ctx.http, Server::Urls{ctx.config.mainUrl, ctx.config.backupUrl, ctx.config.debugMainUrl,
                             ctx.config.backupDebugMainUrl});
  auto& bindings = services.AddComponent<SceneBindings>();

  // Menus open pages through the hub of this scene, found when tapped.
  auto open = [](ScreenType type) {
    return [type] {
      if (UIController::instance) UIController::instance->ShowPage(type, false);
    };
  };
  std::vector<ui::MenuItem> bottom = {
      {"Главная", open(ScreenType::MeinMenu)},
      {"Мои", open(ScreenType::MyPlays)},
      {"Монеты", open(ScreenType::ChargeOrEarn)},
      {"Чаты", open(ScreenType::ChatList)},
  };
  std::vector<ui::MenuItem> side = {
      {"Победители", open(ScreenType::Winners)}, {"Новости", open(ScreenType::News)},
      {"Сообщения", open(ScreenType::Messages)}, {"Магазин", open(ScreenType::Discounts)},
      {"Трансляции", open(ScreenType::Streams)}, {"Поддержка", open(ScreenType::Support)},
      {"О приложении", open(ScreenType::About)},
  };
  side.push_back({"Подписки", [] {
                    if (auto* l = UIController::instance ? SceneLinks::Of(*UIController::instance) : nullptr)
                      l->openSubscriptions();
                  }});
  side.push_back({"Партнёры", open(ScreenType::Partners)});
  side.push_back({"Бонусная карта", open(ScreenType::BonusCard)});
  // The invitation is shared by the app services, found through this scene's links when tapped.
  side.push_back({"Пригласить друга", [] {
                    if (auto* l = UIController::instance ? SceneLinks::Of(*UIController::instance) : nullptr)
                      l->shareInvite();
                  }});
  ui::ShellParts parts = ui::BuildShell(root, theme, std::move(bottom), std::move(side));
  UIController& hub = *parts.hub;
  hub.FirstPage = ScreenType::MeinMenu;
  hub.restartScene = ctx.restart;
  hub.quitApp = [quit = ctx.quit] { quit(0); };
  shell.quit = hub.quitApp;
  // The shell outlives the scene: it finds the links of whatever scene is current.
  shell.openUrl = [](const std::string& url) {
    auto* l = UIController::instance ? SceneLinks::Of(*UIController::instance) : nullptr;
    return l && l->openUrl(url);
  };
  shell.Install();
  ProvideShellLinks(ctx, links, hub);

  std::map<PopupType, PopupBase*> simplePopups;
  for (const auto& p : kPopups)
    simplePopups[p.type] = &BuildSimplePopup(*parts.popups, p.type, p.title, p.text, theme);

  auto& startUp = root.CreateChild("StartUp");
  auto& app = startUp.AddComponent<AppController>();
  auto& init = startUp.AddComponent<InitConnectionRequest>();
  InitConnectionRequest::storePackageId = ctx.config.storePackageId;
  auto& config = startUp.AddComponent<AppConfigController>();
  auto& silentLogin = startUp.AddComponent<SilentLogin>();
  auto& silentLogout = startUp.AddComponent<SilentLogout>();
  auto& premium = startUp.AddComponent<PremiumController>();
  // The start popup carries the one loading indicator of the start-up; these requests live on a
  // node outside the screens, where an indicator of their own would be a stray square.
  for (BaseRequest* r :
       std::initializer_list<BaseRequest*>{&init, &config, &silentLogin, &silentLogout, &premium})
    r->needPreloder = false;
  app.BindStartUp(init, &config);
  // The back key reaches every open page; the event system outlives restarts, hence the guard.
  bindings.connections.emplace_back(ctx.events.BackPressed.Connect(bindings.Guard([&links] {
    if (links.tryCloseOverlay.Any()) return;
    PageBase::PressBackKey();
  })));
  if (ctx.config.exitAfterInit) {
    bindings.connections.emplace_back(init.OnConnected.Connect(bindings.Guard([quit = ctx.quit] {
      engine::Log("[LOG][APP] init_connection answered");
      quit(0);
    })));
  }

  SceneParts sceneParts{ctx, theme, parts, hub, links, init, services, {}, std::move(simplePopups)};
  for (const auto& module : kModules) module.build(sceneParts);
  for (const auto& p : kWaitingPages) sceneParts.Page(p.type, p.title);
  ProvidePlaceholders(links, hub);
  // The info popup stays above every other popup.
  parts.infoPopup->GetNode().SetAsLastSibling();

  hub.Collect();
  engine::Log("[LOG][APP] scene built");
}

}  // namespace lumora
