#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A WebSocket connection for the live comments. The notices arrive on the socket's own thread;
// whoever handles them must not touch the scene there.
namespace lumora {

struct WsSocketHandlers {
  std::function<void()> onOpen;
  std::function<void(const std::string& text)> onMessage;
  std::function<void(const std::string& error)> onError;
  std::function<void()> onClosed;  // after the connection ended, for whatever reason
};

class WsSocket {
 public:
  virtual ~WsSocket() = default;
  // Starts connecting; the handlers are called from the socket's thread.
  virtual void Connect(WsSocketHandlers handlers) = 0;
  // Queues a text frame (written once the connection is open).
  virtual void Send(std::string text) = 0;
  // Closes the connection (with a close frame when it is open).
  virtual void Close() = 0;
  // Connecting or open.
  virtual bool IsAlive() const = 0;
  // The socket's thread has nothing left to do: destroying it now does not wait.
  virtual bool Finished() const = 0;
};

// ws://host[:port]/path or wss://... (certificates verified against caBundle, else the system's).
struct WsUrl {
  bool secure = false;
  std::string host, port, target;
};
std::optional<WsUrl> ParseWsUrl(const std::string& url);

// The Boost.Beast socket; null for a URL that is not ws or wss.
std::unique_ptr<WsSocket> MakeBeastSocket(const std::string& url, const std::string& caBundle);

}  // namespace lumora
