/*
 * Builds a screen page on the first request and keeps it by type; later requests return that page
 * and ignore the title passed.
 */
#include "ui/scene_parts.h"

namespace lumora {

PageWithSubPages& SceneParts::Page(PageBase::ScreenType type, const std::string& title) {
  if (auto* page = FindPage(type)) return *page;
  auto& page = ui::BuildTitledPage(*shell.pages, type, title, theme);
  pages[type] = &page;
  return page;
}

PageWithSubPages* SceneParts::FindPage(PageBase::ScreenType type) const {
  auto it = pages.find(type);
  return it == pages.end() ? nullptr : it->second;
}

}  // namespace lumora
