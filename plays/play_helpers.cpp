/*
 * Small services shared by the play page: opening links, copying text, showing an info popup and
 * upper-casing Russian text. The first three look up their target at each call and log when there
 * is none to use.
 */
#include "plays/play_helpers.h"

#include "core/scene_links.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"

namespace lumora {

void OpenPlayUrl(const engine::Component& from, const std::string& url) {
  if (url.empty()) return;
  if (auto* links = SceneLinks::Of(from)) {
    links->openUrl(url);
    return;
  }
  if (auto* shell = Shell::Instance())
    shell->OpenUrl(url);
  else
    engine::Log("[LOG][PLAY] no shell to open a link");
}

void CopyToClipboard(const std::string& text) {
  auto* events = engine::EventSystem::Current();
  if (events && events->setClipboard)
    events->setClipboard(text);
  else
    engine::Log("[LOG][PLAY] no clipboard");
}

void ShowPlayPopup(const std::string& title, const std::string& text, float size) {
  auto* shell = Shell::Instance();
  if (!shell) {
    engine::Log("[LOG][PLAY] no shell for the popup " + title);
    return;
  }
  shell->ShowInfoPopup(InfoPopupData(title, text, size, "OK", "Отмена", "", {}, {}, false, true));
}

std::string UpperRu(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 32);
      continue;
    }
    // Lead bytes D0 and D1 cover U+0400 to U+047F. For example, D1 8F decodes to 0x44F, becomes
    // 0x42F and is written back as D0 AF.
    if (i + 1 < text.size() && (c == 0xD0 || c == 0xD1)) {
      const auto n = static_cast<unsigned char>(text[i + 1]);
      char32_t cp = ((c & 0x1F) << 6) | (n & 0x3F);
      // The main alphabet lies 0x20 above its capitals, the letters from 0x450 lie 0x50 above
      // theirs: 0x451 becomes 0x401.
      if (cp >= 0x430 && cp <= 0x44F)
        cp -= 0x20;
      else if (cp >= 0x450 && cp <= 0x45F)
        cp -= 0x50;
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      // The second byte is already used up.
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace lumora
