// Pictures loaded without the cache and let go: resident memory afterwards against before.
// Prints `media_rss_growth_pct X <=10` and the mean time from reply to shown picture.
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/platform/http.h"
#include "engine/render/fonts.h"
#include "engine/render/window.h"
#include "engine/ui/widgets.h"
#include "media/decode_worker.h"
#include "media/image_loader.h"
#include "media/media_hub.h"

namespace {

// Answers every GET from a table of bodies, on the next Pump.
class TableHttp : public engine::HttpClient {
 public:
  // Looked up by the exact URL; an address not in the table gets a 404 reply.
  std::map<std::string, std::string> bodies;
  // Only queues the request. The callback runs from a later Pump, never inside Send, so the caller
  // has its id first. Ids start at 1.
  engine::HttpRequestId Send(engine::HttpRequest r, std::function<void(engine::HttpResponse)> done) override {
    pending_.push_back({++next_, std::move(r.url), std::move(done)});
    return next_;
  }
  // The callback is dropped without being called.
  void Cancel(engine::HttpRequestId id) override {
    std::erase_if(pending_, [id](auto& p) { return p.id == id; });
  }
  void Pump() override {
    // The queue is moved out before any callback runs, so a callback may call Send without
    // disturbing this loop. What it sends waits for the next Pump.
    auto now = std::move(pending_);
    pending_.clear();
    for (auto& p : now) {
      auto it = bodies.find(p.url);
      p.done(it == bodies.end() ? engine::HttpResponse{false, 404, "", "HTTP 404"}
                                : engine::HttpResponse{true, 200, it->second, ""});
    }
  }
  size_t InFlight() const override { return pending_.size(); }

 private:
  struct Pending {
    engine::HttpRequestId id;
    std::string url;
    std::function<void(engine::HttpResponse)> done;
  };
  std::vector<Pending> pending_;
  engine::HttpRequestId next_ = 0;
};

// The second number in statm is the resident size in pages: 25,600 pages of 4,096 bytes give 100
// MB. If the file can't be read, the result is 0.
double ResidentMb() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The index shifts the red and green gradients and sets the blue value, so each of the 220
// pictures has its own pixels. Sums above 255 wrap round: 280 becomes 24.
std::string Png(int i) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<uint32_t*>(s->pixels);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x)
      px[y * (s->pitch / 4) + x] =
          SDL_MapRGBA(s->format, uint8_t(x + i * 7), uint8_t(y + i * 13), uint8_t(i), 255);
  // The memory stream can't grow, so the buffer holds the raw pixels plus 4,096 bytes to spare.
  std::vector<char> buf(512 * 512 * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
  // The 0 leaves the stream open after saving; its position is then the length of the PNG.
  IMG_SavePNG_RW(s, rw, 0);
  const Sint64 n = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return std::string(buf.data(), size_t(n));
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto fonts = std::make_unique<engine::FontLibrary>();
  engine::WindowOptions o;
  o.headless = true;
  o.fonts = fonts.get();
  auto window = engine::Window::Create(o);
  if (!window) {
    std::fprintf(stderr, "media_bench: no headless window\n");
    return 1;
  }
  engine::Renderer& renderer = window->GetRenderer();
  engine::ManualClock clock;
  engine::Scene scene(clock);
  TableHttp http;
  // Replies are delivered on the main thread, at the start of each frame.
  scene.AddPreUpdateHook([&http] { http.Pump(); });
  auto& hub = lumora::MediaHub::Get();
  hub.renderer = &renderer;
  hub.http = &http;

  constexpr int kWarm = 20, kCount = 200, kBatch = 20;
  // All the pictures are encoded before the first reading, so their bytes weigh equally on both
  // sides of the comparison.
  for (int i = 0; i < kWarm + kCount; ++i)
    http.bodies["http://bench/p" + std::to_string(i) + ".png"] = Png(i);

  double loadSeconds = 0;
  // Loads count pictures starting at from, one batch at a time: wait until no loader is busy,
  // destroy the batch, then trim once at the end. Each address is requested once, so no picture is
  // a repeat.
  auto run = [&](int from, int count) {
    for (int b = 0; b < count; b += kBatch) {
      std::vector<lumora::ImageLoader*> loaders;
      for (int i = 0; i < kBatch && b + i < count; ++i) {
        auto& n = scene.Root().CreateChild("L");
        n.AddComponent<engine::Image>();
        auto& l = n.AddComponent<lumora::ImageLoader>();
        l.LoadImage("http://bench/p" + std::to_string(from + b + i) + ".png");
        loaders.push_back(&l);
      }
      const auto start = std::chrono::steady_clock::now();
      auto busy = [&] {
        for (auto* l : loaders)
          if (l->Busy()) return true;
        return false;
      };
      while (busy()) {
        clock.Advance(1.0 / 60);
        scene.Frame();
        // Lets other threads run while the main thread has nothing to do but wait.
        std::this_thread::yield();
      }
      loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      for (auto* l : loaders) l->GetNode().Destroy();
      // One more frame after Destroy lets the removal go through before the next batch or the
      // trim.
      clock.Advance(1.0 / 60);
      scene.Frame();
    }
    lumora::TrimMemory();
  };

  // The warm-up batch brings in what the first loads allocate for good, so that it counts in the
  // baseline and not as growth.
  run(0, kWarm);
  const size_t texturesBefore = renderer.LiveTextures();
  const double before = ResidentMb();
  // Drops the warm-up's time; the mean below divides by the 200 measured pictures only. Ten
  // batches of 0.1 s would give 5 ms a picture.
  loadSeconds = 0;
  run(kWarm, kCount);
  const double after = ResidentMb();
  const size_t texturesAfter = renderer.LiveTextures();
  // From 80 MB to 84 MB is 5.0; a fall in memory gives a negative figure.
  const double growth = (after - before) / before * 100.0;
  std::printf("media_rss_before_mb %.1f\n", before);
  std::printf("media_rss_after_mb %.1f\n", after);
  std::printf("media_textures_left %zu ==0\n", texturesAfter - texturesBefore);
  std::printf("media_load_ms %.2f\n", loadSeconds * 1000.0 / kCount);
  std::printf("media_rss_growth_pct %.1f <=10\n", growth);
  // Nodes go first, then cached pictures, then the hub's pointers, all while the window and the
  // HTTP table still exist.
  scene.Clear();
  lumora::ImageLoader::ClearCache();
  hub = lumora::MediaHub{};
  return 0;
}
