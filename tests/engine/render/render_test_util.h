#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/render/text_layout.h"
#include "engine/render/utf8.h"

namespace rendertest {

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("lumora-render-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Fixed-pitch fonts: 10 px a character (12 bold), face 1 for emoji, joiners dropped.
class FixedMeasurer : public engine::TextMeasurer {
 public:
  int FaceFor(char32_t cp, bool) override {
    if (cp == 0x200D || cp == 0xFE0F) return kDropGlyph;
    return cp >= 0x1F000 ? 1 : 0;
  }
  float Width(std::string_view utf8, int face, float size, bool bold) override {
    float w = 0;
    for (size_t pos = 0; pos < utf8.size();) w += Advance(engine::DecodeUtf8(utf8, pos), face, size, bold);
    return w;
  }
  float Advance(char32_t, int, float size, bool bold) override { return (bold ? 12.0f : 10.0f) * size / 10; }
  engine::FontMetrics Metrics(int face, float size, bool) override {
    return {size * (face == 1 ? 0.9f : 0.8f), size * 0.2f, size * 1.2f};
  }
};

}  // namespace rendertest

#include <SDL.h>

#include <memory>

#include "engine/render/fonts.h"
#include "engine/render/window.h"

namespace rendertest {

// One headless window (offscreen driver) and font library for the whole test binary: SDL
// allows one video subsystem, and bringing it up per test would only slow the tests.
struct Headless {
  std::unique_ptr<engine::FontLibrary> fonts;
  std::unique_ptr<engine::Window> window;
};

inline Headless& SharedHeadless() {
  static Headless h = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Headless x;
    x.fonts = std::make_unique<engine::FontLibrary>();
    engine::WindowOptions o;
    o.headless = true;
    o.fonts = x.fonts.get();
    x.window = engine::Window::Create(o);
    return x;
  }();
  return h;
}

inline engine::Color PixelAt(const engine::DecodedImage& img, int x, int y) {
  const uint8_t* p = img.rgba.data() + (size_t(y) * img.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace rendertest
