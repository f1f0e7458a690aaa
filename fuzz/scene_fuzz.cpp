// Feeds arbitrary replies to every request component of the app's real scene: start-up, sign-in,
// home, play page, registration, winners, delivery, wheel, adverts, comments, pickers. The scene
// is built once, as the app builds it, and lives across inputs the way a long session does.
//
// An input is three bytes and a reply body:
//   [0] which request component sends (index into the scene's components, sorted by path); with
//       the high bit set, the oldest request the scene sent on its own is answered instead;
//   [1] the op code of the request (mod 84);
//   [2] bits 0-1: the outcome (0 the body as it is, 1 the body as a success reply's `response`,
//       2 the body as an error reply's `error`, 3 a transport failure); bit 2: sent by GET;
//       bit 3: run frames afterwards (routines, delayed calls, layout), bits 4-7 how long.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/scene.h"
#include "core/base_request.h"
#include "core/config.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/http.h"
#include "engine/platform/preferences.h"
#include "engine/ui/event_system.h"
#include "tests/support/headless_display.h"
#include "ui/app_context.h"

using namespace lumora;

namespace {

// Pictures, videos and fail-over transfers: each fails at the next frame, so nothing waits for
// good and the scene's routines do not pile up.
class NoNetwork : public engine::HttpClient {
 public:
  engine::HttpRequestId Send(engine::HttpRequest, std::function<void(engine::HttpResponse)> done) override {
    pending_.emplace_back(++last_, std::move(done));
    return last_;
  }
  void Cancel(engine::HttpRequestId id) override {
    for (auto& p : pending_)
      if (p.first == id) p.second = nullptr;
  }
  void Pump() override {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& [id, done] : due) {
      if (!done) continue;
      engine::HttpResponse r;
      r.error = "Couldn't connect to server";
      done(std::move(r));
    }
  }
  size_t InFlight() const override { return pending_.size(); }

 private:
  engine::HttpRequestId last_ = 0;
  std::vector<std::pair<engine::HttpRequestId, std::function<void(engine::HttpResponse)>>> pending_;
};

struct Target {
  std::weak_ptr<void> life;
  BaseRequest* component;
};

class World {
 public:
  World() {
    engine::SetLogToStderr(false);
    const std::string assets = LUMORA_SOURCE_DIR "/assets";
    if (!display_.Open(assets)) {
      fprintf(stderr, "scene_fuzz: no headless display: %s\n", display_.error.c_str());
      std::abort();
    }
    Storage::Install(prefs_.get(), creds_.get(), &clock_);
    scene_ = std::make_unique<engine::Scene>(clock_);
    events_ = std::make_unique<engine::EventSystem>(*scene_);
    ctx_ = std::make_unique<AppContext>(AppContext{
        *scene_, display_.window->GetRenderer(), *events_, http_, config_, clock_, display_.window.get(),
        display_.fonts.get(), nullptr, assets, [](int) {}, [this] { restart_ = true; }});
    Build();
  }

  void Run(const uint8_t* data, size_t size) {
    if (size < 3) return;
    if (restart_) Build();
    if (++sinceCollect_ >= 256) Collect();
    InstallHook();

    std::shared_ptr<Server::RequestProps> props;
    const uint8_t flags = data[2];
    if ((data[0] & 0x80) && !queued_.empty()) {
      props = std::move(queued_.front());
      queued_.pop_front();
    } else if (!targets_.empty()) {
      Target& t = targets_[(data[0] & 0x7f) % targets_.size()];
      if (t.life.expired()) return;
      const OpCode saved = t.component->opCode;
      const RequestType savedType = t.component->requestType;
      t.component->opCode = static_cast<OpCode>(data[1] % 84);
      t.component->requestType = (flags & 4) ? RequestType::GET : RequestType::POST;
      sending_ = true;
      t.component->BaseRequest::MakeRequest();
      sending_ = false;
      if (!t.life.expired()) {
        t.component->opCode = saved;
        t.component->requestType = savedType;
      }
      props = std::move(sent_);
    }
    if (props && server_) server_->HandleOutcome(props, Response(flags & 3, data + 3, size - 3));

    if (flags & 8) {
      // Up to about 4 s of scene time, so one-second retries and short countdowns come due.
      const int frames = 1 + (flags >> 4) / 4;
      const double step = 0.016 + (flags >> 4) * 0.06;
      for (int i = 0; i < frames && !restart_; ++i) Frame(step);
    } else if (++sinceFrame_ >= 64) {
      Frame(1.0 / 60);  // deferred destroys and layout, so the scene does not only grow
    }
    while (queued_.size() > 64) queued_.pop_front();
  }

 private:
  static engine::HttpResponse Response(int kind, const uint8_t* body, size_t size) {
    engine::HttpResponse r;
    std::string text(reinterpret_cast<const char*>(body), size);
    switch (kind) {
      case 0:
        r.body = std::move(text);
        break;
      case 1:
        r.body = "{\"result\":1,\"response\":" + text + "}";
        break;
      case 2:
        r.body = "{\"result\":0,\"error\":" + text + "}";
        break;
      default:
        r.ok = false;
        r.error = "Couldn't connect to server";
        return r;
    }
    r.ok = true;
    r.status = 200;
    return r;
  }

  void Frame(double seconds) {
    sinceFrame_ = 0;
    InstallHook();
    clock_.Advance(seconds);
    http_.Pump();
    scene_->Frame();
  }

  void Build() {
    restart_ = false;
    queued_.clear();
    scene_->Clear();
    BuildScene(*ctx_);
    server_ = scene_->Root().GetComponentInChildren<Server>(true);
    InstallHook();
    for (int i = 0; i < 3; ++i) Frame(1.0 / 60);
    Collect();
  }

  // Every request goes through here instead of a transfer: the one being sent is answered by
  // this input, the scene's own are queued for later inputs.
  void InstallHook() {
    Server::OnRequest = [this](RequestType type, Server::RequestData d, BinaryMap b,
                               std::function<void()> done) {
      auto props = std::make_shared<Server::RequestProps>();
      props->data = std::move(d);
      props->data.requestType = type;
      props->binaryData = std::move(b);
      props->OnComplete = std::move(done);
      if (sending_ && !sent_)
        sent_ = std::move(props);
      else
        queued_.push_back(std::move(props));
    };
  }

  void Collect() {
    sinceCollect_ = 0;
    std::vector<BaseRequest*> found;
    scene_->Root().GetComponentsInChildren<BaseRequest>(found, true);
    std::vector<std::pair<std::string, BaseRequest*>> named;
    named.reserve(found.size());
    for (BaseRequest* c : found) named.emplace_back(c->GetNode().Path() + "#" + typeid(*c).name(), c);
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    targets_.clear();
    for (auto& [name, c] : named) targets_.push_back({c->Life(), c});
    // SCENE_FUZZ_LIST=1 prints the components an input's first byte picks from.
    static const bool list = std::getenv("SCENE_FUZZ_LIST") != nullptr;
    if (list && !listed_) {
      listed_ = true;
      for (size_t i = 0; i < named.size(); ++i)
        fprintf(stderr, "scene_fuzz: %zu %s\n", i, named[i].first.c_str());
    }
  }

  test::HeadlessDisplay display_;
  engine::ManualClock clock_;
  std::unique_ptr<engine::Preferences> prefs_ = engine::MakeMemoryPreferences();
  std::unique_ptr<engine::CredentialStore> creds_ = engine::MakeMemoryCredentialStore();
  NoNetwork http_;
  AppConfig config_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<engine::EventSystem> events_;
  std::unique_ptr<AppContext> ctx_;
  Server* server_ = nullptr;
  std::vector<Target> targets_;
  std::deque<std::shared_ptr<Server::RequestProps>> queued_;
  std::shared_ptr<Server::RequestProps> sent_;
  bool sending_ = false;
  bool restart_ = false;
  bool listed_ = false;
  int sinceCollect_ = 0;
  int sinceFrame_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;  // lives for the process: the scene's teardown is not under test
  world->Run(data, size);
  return 0;
}
