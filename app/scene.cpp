// The one scene: the shell (hub, panels, menus, popups), every page and popup, and the start-up
// sequence. Pages whose content arrives later are titled, navigable pages.
#include "app/scene.h"
#include "app/scene_parts.h"

#include <memory>
#include <string>
#include <vector>

#include "core/app_config_controller.h"
#include "core/app_controller.h"
#include "core/app_data.h"
#include "core/init_connection_request.h"
#include "core/premium_controller.h"
#include "core/server.h"
#include "core/silent_login.h"
#include "core/silent_logout.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/sounds.h"
#include "engine/ui/widgets.h"
#include "services/localization_collection.h"
#include "services/localization_model.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/page_base.h"
#include "ui/popup_base.h"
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
constexpr PageTitle kPages[] = {
    {ScreenType::Splash, "Lumora"},
    {ScreenType::Login, "Вход"},
    {ScreenType::MeinMenu, "Розыгрыши"},
    {ScreenType::UserAccount, "Личный кабинет"},
    {ScreenType::MyPlays, "Мои розыгрыши"},
    {ScreenType::PlayInfo, "Розыгрыш"},
    {ScreenType::ChargeOrEarn, "Заработать монеты"},
    {ScreenType::Discounts, "Скидки"},
    {ScreenType::Support, "Поддержка"},
    {ScreenType::Winners, "Победители"},
    {ScreenType::News, "Новости"},
    {ScreenType::Messages, "Сообщения"},
    {ScreenType::PartnerInfo, "Партнёр"},
    {ScreenType::Delivery, "Доставка"},
    {ScreenType::About, "О приложении"},
    {ScreenType::BlackList, "Чёрный список"},
    {ScreenType::ProductPage, "Товар"},
    {ScreenType::CartFav, "Корзина"},
    {ScreenType::Streams, "Трансляции"},
    {ScreenType::Stream, "Трансляция"},
    {ScreenType::Profile, "Профиль"},
    {ScreenType::Gallery, "Галерея"},
    {ScreenType::GalleryBig, "Фото"},
    {ScreenType::PhotoWall, "Фотостена"},
    {ScreenType::WallPhotoBig, "Фото со стены"},
    {ScreenType::Stories, "Истории"},
    {ScreenType::ChatList, "Чаты"},
    {ScreenType::Chat, "Чат"},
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
    {PopupType::RateUs, "Оцените нас", "Нравится приложение? Поставьте оценку"},
    {PopupType::WheelOfFortune, "Колесо фортуны", "Крутите колесо и получайте монеты"},
    {PopupType::VideoStream, "Трансляция", ""},
    {PopupType::UploadPhoto, "Загрузка фото", "Выберите фото"},
};

}  // namespace

engine::RectTransform TopBox(float top, float height, float inset) {
  engine::RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, top};
  r.sizeDelta = {-2 * inset, height};
  return r;
}

PopupBase& BuildSimplePopup(engine::Node& popups, PopupType type, const std::string& title, const std::string& text,
                            const ui::Theme& theme) {
  std::string name(PopupBase::PopupTypeName(type));
  if (!name.ends_with("Popup")) name += "Popup";
  auto& node = popups.CreateChild(name);
  node.Rect() = engine::RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& body = ui::AddPanel(node, "Body", ui::Centered(600, 520), theme.surface, theme.cornerRadius);
  ui::AddLabel(body, "Title", title, theme.titleSize, theme.text, engine::HAlign::Center, engine::VAlign::Middle,
               engine::RectTransform::Fill(theme.padding, 30, theme.padding, 400))
      .SetBold(true);
  ui::AddLabel(body, "Text", text, theme.bodySize, theme.text, engine::HAlign::Center, engine::VAlign::Middle,
               engine::RectTransform::Fill(theme.padding, 130, theme.padding, 160))
      .SetWrap(true);
  auto& popup = node.AddComponent<PopupBase>(type);
  auto& close = ui::AddButton(body, "CloseBtn", "Закрыть", theme);
  close.GetNode().Rect() = engine::RectTransform::Fill(theme.padding, 400, theme.padding, 30);
  close.onClick.Listen(popup.Guard([&popup] { popup.Hide(); }));
  node.SetActive(false);
  return popup;
}

namespace {

// Owns the scene's bindings, so they end with its nodes.
class SceneBindings : public engine::Component {
 public:
  std::vector<engine::ScopedConnection> connections;
};

void Open(ScreenType type) {
  if (UIController::instance) UIController::instance->ShowPage(type, false);
}

}  // namespace

void BuildScene(AppContext& ctx) {
  // The shell and the texts outlive restarts: core reaches the UI through them.
  static UiShell shell;
  static std::shared_ptr<LocalizationConfigSO> texts;
  if (!texts) texts = std::make_shared<LocalizationConfigSO>(LoadLocalizationCollectionFromAssets(ctx.assetsDir));
  static ui::Theme theme;

  auto& root = ctx.scene.Root();
  auto& services = root.CreateChild("Services");
  services.AddComponent<LocalizationModel>(texts);
  services.AddComponent<Server>(ctx.http, Server::Urls{ctx.config.mainUrl, ctx.config.backupUrl,
                                                       ctx.config.debugMainUrl, ctx.config.backupDebugMainUrl});
  auto& bindings = services.AddComponent<SceneBindings>();

  std::vector<ui::MenuItem> bottom = {
      {"Главная", [] { Open(ScreenType::MeinMenu); }},
      {"Мои", [] { Open(ScreenType::MyPlays); }},
      {"Монеты", [] { Open(ScreenType::ChargeOrEarn); }},
      {"Чаты", [] { Open(ScreenType::ChatList); }},
  };
  std::vector<ui::MenuItem> side = {
      {"Победители", [] { Open(ScreenType::Winners); }},
      {"Новости", [] { Open(ScreenType::News); }},
      {"Сообщения", [] { Open(ScreenType::Messages); }},
      {"Магазин", [] { Open(ScreenType::Discounts); }},
      {"Трансляции", [] { Open(ScreenType::Streams); }},
      {"Поддержка", [] { Open(ScreenType::Support); }},
      {"О приложении", [] { Open(ScreenType::About); }},
  };
  ui::ShellParts parts = ui::BuildShell(root, theme, std::move(bottom), std::move(side));
  UIController& hub = *parts.hub;
  hub.FirstPage = ScreenType::MeinMenu;
  hub.restartScene = ctx.restart;
  hub.quitApp = [quit = ctx.quit] { quit(0); };
  shell.quit = hub.quitApp;
  shell.openUrl = [](const std::string& url) {
    engine::Log("[LOG][APP] open URL " + url);
    return false;
  };
  shell.Install();

  std::vector<PageWithSubPages*> pages;
  for (const auto& p : kPages) pages.push_back(&ui::BuildTitledPage(*parts.pages, p.type, p.title, theme));
  std::map<PopupType, PopupBase*> simplePopups;
  for (const auto& p : kPopups) simplePopups[p.type] = &BuildSimplePopup(*parts.popups, p.type, p.title, p.text, theme);
  // The info popup stays above every other popup.
  parts.infoPopup->GetNode().SetAsLastSibling();

  auto& startUp = root.CreateChild("StartUp");
  auto& app = startUp.AddComponent<AppController>();
  auto& init = startUp.AddComponent<InitConnectionRequest>();
  InitConnectionRequest::storePackageId = ctx.config.storePackageId;
  auto& config = startUp.AddComponent<AppConfigController>();
  startUp.AddComponent<SilentLogin>();
  startUp.AddComponent<SilentLogout>();
  startUp.AddComponent<PremiumController>();
  app.BindStartUp(init, &config);
  // The back key reaches every open page; the event system outlives restarts, hence the guard.
  bindings.connections.emplace_back(ctx.events.BackPressed.Connect(bindings.Guard([] { PageBase::PressBackKey(); })));
  if (ctx.config.exitAfterInit) {
    bindings.connections.emplace_back(init.OnConnected.Connect(bindings.Guard([quit = ctx.quit] {
      engine::Log("[LOG][APP] init_connection answered");
      quit(0);
    })));
  }

  std::map<ScreenType, PageWithSubPages*> pageByType;
  for (auto* page : pages) pageByType[page->screenType] = page;
  SceneParts sceneParts{ctx, theme, parts, hub, std::move(pageByType), std::move(simplePopups), init, services};
  BuildMediaScene(sceneParts);
  BuildAccountScene(sceneParts);
  BuildHomeScene(sceneParts);
  BuildCoinsScene(sceneParts);
  BuildCommentsScene(sceneParts);
  BuildPlayScene(sceneParts);
  BuildWinnersScene(sceneParts);
  BuildWheelScene(sceneParts);
  parts.infoPopup->GetNode().SetAsLastSibling();

  hub.Collect();
  engine::Log("[LOG][APP] scene built");
}

}  // namespace lumora
