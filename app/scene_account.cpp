// Sign-in, registration and recovery, and the age question.
#include "app/scene_parts.h"

#include "core/app_data.h"
#include "core/init_connection_request.h"
#include "engine/core/log.h"
#include "engine/ui/widgets.h"

namespace lumora {
namespace {

// The login page's entry step until the full sign-in arrives: a guest can enter at once.
void BuildLoginContent(PageWithSubPages& login, InitConnectionRequest& init, const ui::Theme& theme) {
  // Everything goes into one "phone" sub page, placed below a strip two title heights tall. The
  // page's subPages list keeps only a pointer to it, as the node owns the component.
  auto& node = login.GetNode();
  auto& phone = node.CreateChild("phone");
  phone.Rect() = engine::RectTransform::Fill(0, theme.titleSize * 2, 0, 0);
  auto& sub = phone.AddComponent<SubPage>("phone");
  ui::AddLabel(phone, "Hint", "Войдите, чтобы участвовать в розыгрышах и получать призы", theme.bodySize, theme.text,
               engine::HAlign::Center, engine::VAlign::Middle, TopBox(180, 160, theme.padding))
      .SetWrap(true);
  auto& guest = ui::AddButton(phone, "GuestBtn", "Войти как гость", theme);
  guest.GetNode().Rect() = TopBox(420, theme.buttonHeight, theme.padding * 2);
  guest.onClick.Connect(init.Guard([&init] {
    // Guest mode is set before TryLogin, so the login attempt already runs with it on.
    AppData::SetGuestMode(true);
    engine::Log("[LOG][LOGIN] guest sign-in");
    init.TryLogin();
  }));
  login.subPages.push_back(&sub);
}

}  // namespace

void BuildAccountScene(SceneParts& parts) {
  BuildSimplePopup(*parts.shell.popups, PopupBase::PopupType::AgePopup, "Сколько вам лет?",
                   "Приложение доступно с 18 лет", parts.theme);
  if (auto it = parts.pages.find(PageBase::ScreenType::Login); it != parts.pages.end())
    BuildLoginContent(*it->second, parts.init, parts.theme);
}

}  // namespace lumora
