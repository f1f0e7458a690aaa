#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "streams/ws_socket.h"

namespace lumora {

// The live-comment socket client of the stream page. The socket's notices arrive on its own
// thread and only fill a locked queue; the main thread drains it once per frame and is the only
// one that calls the callbacks.
class WebSocketsServer : public engine::Component {
 public:
  using SocketFactory = std::function<std::unique_ptr<WsSocket>(const std::string& url)>;

  WebSocketsServer();
  ~WebSocketsServer() override;

  // Makes the socket for a URL (the Beast socket unless a test sets another).
  SocketFactory makeSocket;
  std::function<void(const Json& message)> getCommentData;
  std::function<void(const std::string& count)> onlineData;
  // After a Dispatch that handled messages: the frame's whole batch is in.
  std::function<void()> onDispatched;

  // Nothing when a live connection to the same url, stream_id and token exists; otherwise the
  // previous connection is closed and a new one opened, which joins once it is open.
  void Connect(const std::string& url, const std::string& token, const std::string& stream_id,
               const std::string& user_id);
  // Sends a comment while the socket is alive; otherwise the text is dropped.
  void SendText(const std::string& text);
  void CloseConnection();
  bool IsAlive() const;
  // Takes every queued message at once and handles them in arrival order (once per frame).
  void Dispatch();

  // The client's two messages, exactly as sent.
  static std::string JoinMessage(const std::string& user_id, const std::string& stream_id,
                                 const std::string& token);
  static std::string CommentMessage(const std::string& text);

  const std::string& Url() const { return url; }
  const std::string& StreamId() const { return stream_id; }

 protected:
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // What the socket's thread shares with the main thread.
  struct Inbox {
    std::mutex mu;
    std::vector<Json> AllData;  // a non-object entry stands for a message that was not a JSON object
    bool attached = true;       // false once the connection is closed: late notices are dropped
  };
  void ReapRetired();

  std::unique_ptr<WsSocket> ws;
  std::shared_ptr<Inbox> inbox_;
  std::vector<std::unique_ptr<WsSocket>> retired_;  // closing; destroyed once their thread is done
  std::string url, token, stream_id, user_id;
  std::vector<Json> taken_;  // reused by Dispatch, so a frame allocates nothing
};

}  // namespace lumora
