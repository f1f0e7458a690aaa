#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace lumora {

// A link opened while the app already runs goes to that app over a Unix-domain socket in the
// shared data directory: the folder is the user's own, the socket is owner-only and each side
// checks that the other runs as the same user. One message a connection, one line:
// "open-link <url>\n"; the receiver answers "ok\n" once it has taken the link.
namespace handover {

constexpr size_t kMaxLink = 4096;
std::string SocketPath(const std::string& dataDir);
std::string Message(const std::string& url);
// The link of a whole message; nullopt when the message is anything else (no prefix, no final
// newline, more than one line, control bytes, too long, an empty link).
std::optional<std::string> ParseMessage(std::string_view message);

enum class SendResult {
  Delivered,  // the running app took the link
  NoApp,      // nobody listens there: the link is this process's to open
  Failed,     // someone answered but did not take it, or is another user
};
SendResult Send(const std::string& dataDir, const std::string& url, std::string* error);

}  // namespace handover

// The receiving side: polled from the frame loop, it never blocks; links reach onLink on the
// main thread.
class LinkHandoverListener {
 public:
  LinkHandoverListener() = default;
  LinkHandoverListener(const LinkHandoverListener&) = delete;
  LinkHandoverListener& operator=(const LinkHandoverListener&) = delete;
  ~LinkHandoverListener();

  // False (with the reason) when the socket cannot be had, e.g. another instance holds it.
  bool Listen(const std::string& dataDir, std::string* error);
  void Poll(const std::function<void(const std::string& url)>& onLink);
  bool Listening() const { return fd_ >= 0; }

 private:
  struct Peer {
    int fd;
    std::string data;
    std::chrono::steady_clock::time_point deadline;
  };
  void Close();
  int fd_ = -1;
  std::string path_;
  std::vector<Peer> peers_;
};

// The listener as a scene component: links handed over go to onLink.
class LinkHandoverComponent : public engine::Component {
 public:
  LinkHandoverListener listener;
  std::function<void(const std::string& url)> onLink;
  void Update() override;
};

}  // namespace lumora
