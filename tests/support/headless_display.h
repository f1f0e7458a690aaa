#pragma once
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/ui_context.h"

namespace lumora::test {

// The real fonts and a headless window, for tests that lay out text or build the app's screens.
// Installs the fonts as the UI's text measurer while it lives.
struct HeadlessDisplay {
  std::unique_ptr<engine::FontLibrary> fonts;
  std::unique_ptr<engine::Window> window;
  std::string error;  // why Open failed

  bool Open(const std::string& assetsDir) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::FontLibraryOptions fontOptions;
    fontOptions.searchDirs = {assetsDir + "/fonts"};
    fonts = std::make_unique<engine::FontLibrary>(fontOptions);
    engine::SetUiTextMeasurer(fonts.get());
    engine::SetUiCanvasSize(engine::kReferenceCanvas);
    engine::WindowOptions options;
    options.headless = true;
    options.vsync = false;
    options.fonts = fonts.get();
    window = engine::Window::Create(options, &error);
    return window != nullptr;
  }
  ~HeadlessDisplay() {
    if (fonts) engine::SetUiTextMeasurer(nullptr);
  }
};

}  // namespace lumora::test
