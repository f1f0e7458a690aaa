#pragma once
#include <functional>
#include <string>

#include "core/protocol/json.h"

namespace engine {
class Component;
}

namespace lumora {

// Opens url in the browser through the scene's links (the shell's when the scene has none);
// "" does nothing.
void OpenPlayUrl(const engine::Component& from, const std::string& url);
// Puts text on the clipboard of the current event system.
void CopyToClipboard(const std::string& text);
// The one-button info popup (button "OK") through the shell.
void ShowPlayPopup(const std::string& title, const std::string& text, float size = 0);
// Upper case of Latin and Cyrillic letters; other text unchanged.
std::string UpperRu(const std::string& text);

}  // namespace lumora
