#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "streams/streams_builders.h"
#include "streams/websockets_server.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"

namespace lumora::test {

// A socket that records what the client does; the test plays the socket's thread by calling
// the handlers (from a thread of its own where that matters).
class FakeSocket : public WsSocket {
 public:
  struct Log {
    std::mutex mu;
    std::vector<std::string> sent;
    int connects = 0, closes = 0;
  };
  explicit FakeSocket(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void Connect(WsSocketHandlers h) override {
    handlers = std::move(h);
    alive = true;
    std::lock_guard lock(log_->mu);
    ++log_->connects;
  }
  void Send(std::string text) override {
    std::lock_guard lock(log_->mu);
    log_->sent.push_back(std::move(text));
  }
  void Close() override {
    alive = false;
    std::lock_guard lock(log_->mu);
    ++log_->closes;
  }
  bool IsAlive() const override { return alive; }
  bool Finished() const override { return !alive; }

  WsSocketHandlers handlers;
  std::atomic<bool> alive{false};

 private:
  std::shared_ptr<Log> log_;
};

// A scene with the media loaders over the fake transport, and sockets that are fakes.
class StreamsFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();
    scene->AddLateHook([this] { engine::UiLayout::Run(scene->Root()); });
    MediaHub& hub = MediaHub::Get();
    hub = MediaHub{};
    hub.renderer = &renderer;
    hub.http = &http;
    InstallMediaTemplates(hub, theme);
  }
  void TearDown() override {
    scene.reset();
    ImageLoader::ClearCache();
    MediaHub::Get() = MediaHub{};
    RequestFixture::TearDown();
  }

  // Makes `client` open fake sockets; the last one made is `socket`.
  void UseFakeSockets(WebSocketsServer& client) {
    client.makeSocket = [this](const std::string&) {
      auto s = std::make_unique<FakeSocket>(socketLog);
      socket = s.get();
      ++socketsMade;
      return s;
    };
  }
  std::vector<std::string> Sent() {
    std::lock_guard lock(socketLog->mu);
    return socketLog->sent;
  }
  // Index of the one pending back-end request with this op's wire number.
  std::vector<size_t> PendingOp(const std::string& wire) const {
    std::vector<size_t> out;
    for (size_t i : Pending())
      if (http.sent[i].request.url.find("op_code=" + wire) != std::string::npos &&
          http.sent[i].request.url.find("/backend/") != std::string::npos)
        out.push_back(i);
    return out;
  }

  engine::NullRenderer renderer;
  ui::Theme theme;
  std::shared_ptr<FakeSocket::Log> socketLog = std::make_shared<FakeSocket::Log>();
  FakeSocket* socket = nullptr;
  int socketsMade = 0;
};

}  // namespace lumora::test
