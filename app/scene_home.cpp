// The home page, my plays and the partners' plays.
#include "app/scene_parts.h"

#include "engine/ui/widgets.h"
#include "ui/ui_controller.h"

namespace lumora {

// Until the catalogue arrives, the home page lists one button per section.
void BuildHomeScene(SceneParts& parts) {
  using ScreenType = PageBase::ScreenType;
  auto home = parts.pages.find(ScreenType::MeinMenu);
  if (home == parts.pages.end()) return;
  engine::Node* content = home->second->GetNode().Find("Scroll/Content");
  if (!content) return;
  for (auto& [type, page] : parts.pages) {
    if (type == ScreenType::Splash || type == ScreenType::Login || type == ScreenType::MeinMenu) continue;
    auto* title = page->GetNode().Find("Title");
    auto* label = title ? title->GetComponent<engine::Label>() : nullptr;
    auto& b = ui::AddButton(*content, std::string(PageBase::ScreenTypeName(type)) + "Btn",
                            label ? label->GetText() : std::string(PageBase::ScreenTypeName(type)), parts.theme, false);
    b.onClick.Connect(home->second->Guard([t = type] {
      if (UIController::instance) UIController::instance->ShowPage(t, false);
    }));
  }
}

}  // namespace lumora
