#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "tests/core/fake_http.h"
#include "tests/engine/render/render_test_util.h"
#include "ui/theme.h"

namespace lumora::test {

// An encoded picture of one colour. png false gives JPEG.
inline std::string EncodePicture(int w, int h, engine::Color c, bool png = true) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  std::vector<char> buf(size_t(w) * h * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
  const int rc = png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, 80);
  const Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  EXPECT_EQ(rc, 0) << IMG_GetError();
  return rc == 0 ? std::string(buf.data(), size_t(size)) : std::string();
}

// Loaders on a manual clock with a fake network and a renderer that only counts textures.
class MediaFixture : public ::testing::Test {
 protected:
  MediaFixture() : scene(clock), events(scene) {
    engine::SetUiTextMeasurer(&measurer);
    engine::SetUiCanvasSize({720, 1280});
    scene.Root().Rect() = engine::RectTransform::Fill();
    scene.AddLateHook([this] { engine::UiLayout::Run(scene.Root()); });
    MediaHub& hub = MediaHub::Get();
    hub = MediaHub{};
    hub.renderer = &renderer;
    hub.http = &http;
    InstallMediaTemplates(hub, ui::DefaultTheme());
    baseTextures = renderer.LiveTextures();  // the default picture
  }
  ~MediaFixture() override {
    scene.Clear();
    ImageLoader::ClearCache();
    MediaHub::Get() = MediaHub{};
    engine::SetUiTextMeasurer(nullptr);
  }

  void Frames(int n = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(dt);
      scene.Frame();
    }
  }
  void Seconds(double s, double dt = 1.0 / 60) {
    const double end = clock.Now() + s;
    while (clock.Now() + 1e-9 < end) Frames(1, std::min(dt, end - clock.Now()));
  }
  // Frames without moving the clock until cond holds (decoding runs on a thread of its own).
  bool Settle(const std::function<bool()>& cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      scene.Frame();
      std::this_thread::yield();
    }
    scene.Frame();
    return true;
  }

  // A node with a picture widget and a loader.
  template <class L = ImageLoader>
  L& MakeLoader(const std::string& name, engine::Node* parent = nullptr) {
    engine::Node& n = (parent ? *parent : scene.Root()).CreateChild(name);
    n.Rect() = engine::RectTransform{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200}};
    n.AddComponent<engine::Image>();
    return n.AddComponent<L>();
  }
  // Answers the index-th request with body (status 200) and waits for the decode.
  void Answer(size_t index, const std::string& body, ImageLoader& l) {
    http.Answer(index, body);
    ASSERT_TRUE(Settle([&] { return !l.Busy(); }));
  }
  size_t Downloads() const { return renderer.LiveTextures() - baseTextures; }

  engine::ManualClock clock;
  engine::Scene scene;
  engine::EventSystem events;
  rendertest::FixedMeasurer measurer;
  engine::NullRenderer renderer;
  FakeHttp http;
  size_t baseTextures = 0;
};

}  // namespace lumora::test
