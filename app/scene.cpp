// The one scene: the shell (hub, panels, menus, popups), every page and popup, and the start-up
// sequence. Pages whose content arrives later are titled, navigable pages.
#include "app/scene.h"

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
    {PopupType::AgePopup, "Сколько вам лет?", "Приложение доступно с 18 лет"},
    {PopupType::UploadPhoto, "Загрузка фото", "Выберите фото"},
};

// A box of the given height whose top edge is `top` below its parent's top, inset at both sides.
engine::RectTransform TopBox(float top, float height, float inset) {
  engine::RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, top};
  r.sizeDelta = {-2 * inset, height};
  return r;
}

// A simple popup of one type: a scrim, a card with a title, a text and a close button.
PopupBase& BuildSimplePopup(engine::Node& popups, const PopupTitle& p, const ui::Theme& theme) {
  std::string name(PopupBase::PopupTypeName(p.type));
  if (!name.ends_with("Popup")) name += "Popup";
  auto& node = popups.CreateChild(name);
  node.Rect() = engine::RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& body = ui::AddPanel(node, "Body", ui::Centered(600, 520), theme.surface, theme.cornerRadius);
  ui::AddLabel(body, "Title", p.title, theme.titleSize, theme.text, engine::HAlign::Center, engine::VAlign::Middle,
               engine::RectTransform::Fill(theme.padding, 30, theme.padding, 400))
      .SetBold(true);
  ui::AddLabel(body, "Text", p.text, theme.bodySize, theme.text, engine::HAlign::Center, engine::VAlign::Middle,
               engine::RectTransform::Fill(theme.padding, 130, theme.padding, 160))
      .SetWrap(true);
  auto& popup = node.AddComponent<PopupBase>(p.type);
  auto& close = ui::AddButton(body, "CloseBtn", "Закрыть", theme);
  close.GetNode().Rect() = engine::RectTransform::Fill(theme.padding, 400, theme.padding, 30);
  close.onClick.Connect(popup.Guard([&popup] { popup.Hide(); }));
  node.SetActive(false);
  return popup;
}

// Owns the scene's bindings, so they end with its nodes.
class SceneBindings : public engine::Component {
 public:
  std::vector<engine::ScopedConnection> connections;
};

// The login page's entry step until the full sign-in arrives: a guest can enter at once.
void BuildLoginContent(PageWithSubPages& login, InitConnectionRequest& init, const ui::Theme& theme) {
  auto& node = login.GetNode();
  auto& phone = node.CreateChild("phone");
  phone.Rect() = engine::RectTransform::Fill(0, theme.titleSize * 2, 0, 0);
  auto& sub = phone.AddComponent<SubPage>("phone");
  (void)sub;
  ui::AddLabel(phone, "Hint", "Войдите, чтобы участвовать в розыгрышах и получать призы", theme.bodySize, theme.text,
               engine::HAlign::Center, engine::VAlign::Middle,
               TopBox(180, 160, theme.padding))
      .SetWrap(true);
  auto& guest = ui::AddButton(phone, "GuestBtn", "Войти как гость", theme);
  guest.GetNode().Rect() = TopBox(420, theme.buttonHeight, theme.padding * 2);
  guest.onClick.Connect(init.Guard([&init] {
    AppData::SetGuestMode(true);
    engine::Log("[LOG][LOGIN] guest sign-in");
    init.TryLogin();
  }));
  login.subPages.push_back(&sub);
}

void Open(ScreenType type) {
  if (UIController::instance) UIController::instance->ShowPage(type, false);
}

// Home page entries until the catalogue arrives: one button per section.
void BuildHomeContent(PageWithSubPages& home, const ui::Theme& theme) {
  engine::Node* content = home.GetNode().Find("Scroll/Content");
  if (!content) return;
  for (const auto& p : kPages) {
    if (p.type == ScreenType::Splash || p.type == ScreenType::Login || p.type == ScreenType::MeinMenu) continue;
    auto& b = ui::AddButton(*content, std::string(PageBase::ScreenTypeName(p.type)) + "Btn", p.title, theme, false);
    b.onClick.Connect(home.Guard([type = p.type] { Open(type); }));
  }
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
  for (const auto& p : kPopups) BuildSimplePopup(*parts.popups, p, theme);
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

  for (auto* page : pages) {
    if (page->screenType == ScreenType::Login) BuildLoginContent(*page, init, theme);
    if (page->screenType == ScreenType::MeinMenu) BuildHomeContent(*page, theme);
  }

  hub.Collect();
  engine::Log("[LOG][APP] scene built");
}

}  // namespace lumora
