/*
 * Passes a link from a second start of the app to the instance already running, over a Unix stream
 * socket in the data directory. The second start calls Send, which connects, writes one message,
 * closes its writing side and waits for an acknowledgement. The running app binds the socket with
 * Listen, and each Update then polls it without blocking, gathering bytes per peer until the
 * sender is done. The two ends share the path, the message format and a check that the other
 * process has the same user id. Poll does nothing until Listen has succeeded, and Close removes
 * the socket file.
 */
#include "engagement/link_handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace lumora {
namespace handover {
namespace {

constexpr std::string_view kPrefix = "open-link ";
constexpr std::string_view kAck = "ok\n";
// The largest valid message: the 10-byte prefix, kMaxLink bytes of link and the closing newline.
constexpr size_t kMaxMessage = kPrefix.size() + kMaxLink + 1;

// Call it right after the failing call, because a close or unlink in between may overwrite errno.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The path must fit with its terminating zero, hence ">=": with a 108-byte sun_path the longest
// accepted path has 107 characters. A longer one is refused, not cut, as a cut path would name
// another file.
bool FillAddress(const std::string& path, sockaddr_un& addr, std::string* error) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    if (error) *error = "the socket path is too long: " + path;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The kernel supplies the peer's credentials, so the peer cannot state its own. A failed query
// counts as another user.
bool SameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

}  // namespace

std::string SocketPath(const std::string& dataDir) { return dataDir + "/links.sock"; }

std::string Message(const std::string& url) { return std::string(kPrefix) + url + "\n"; }

std::optional<std::string> ParseMessage(std::string_view message) {
  if (message.size() > kMaxMessage || message.substr(0, kPrefix.size()) != kPrefix || message.empty() ||
      message.back() != '\n')
    return std::nullopt;
  // The checks above guarantee at least 11 bytes, prefix plus newline, so the subtraction cannot
  // wrap. "open-link a\n" has 12 bytes and gives 12 - 10 - 1 = 1, the link "a".
  std::string_view url = message.substr(kPrefix.size(), message.size() - kPrefix.size() - 1);
  if (url.empty() || url.size() > kMaxLink) return std::nullopt;
  // Control characters are refused, so a newline inside cannot smuggle in a second line. The
  // unsigned type keeps bytes from 0x80 up, such as UTF-8, above the 0x20 test.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return std::nullopt;
  return std::string(url);
}

// NoApp means there was nobody to hand the link to, Failed that an app may be there but did not
// confirm it. An overlong path counts as NoApp, since Listen refuses the same path.
SendResult Send(const std::string& dataDir, const std::string& url, std::string* error) {
  sockaddr_un addr;
  if (!FillAddress(SocketPath(dataDir), addr, error)) return SendResult::NoApp;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = Errno("socket");
    return SendResult::NoApp;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // An app that hangs must not hang this start too.
  const timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    // No socket, or one nobody listens on: no app runs there. Anything else (a full backlog,
    // a time-out) is an app that did not take the link.
    const bool nobody = errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR;
    if (error) *error = Errno("connect");
    return nobody ? SendResult::NoApp : SendResult::Failed;
  }
  if (!SameUser(fd)) {
    if (error) *error = "the socket belongs to another user";
    return SendResult::Failed;
  }
  const std::string message = Message(url);
  size_t sent = 0;
  while (sent < message.size()) {
    // A send may take only part of the message, so the loop goes on from the sent offset.
    // MSG_NOSIGNAL turns a peer that hung up into an error instead of a SIGPIPE that would end the
    // process.
    ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = Errno("send");
      return SendResult::Failed;
    }
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buf[16];
  // The shutdown above closed only the writing side: it tells Poll the message is complete, and
  // the reply can still arrive. A reply split into "o" and "k\n" is joined here; a close, an error
  // or a time-out ends the wait.
  while (reply.size() < kAck.size()) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  if (reply != kAck) {
    if (error) *error = "the running app did not take the link";
    return SendResult::Failed;
  }
  return SendResult::Delivered;
}

}  // namespace handover

namespace {
constexpr auto kPeerTime = std::chrono::seconds(3);
constexpr size_t kMaxPeers = 8;
}  // namespace

LinkHandoverListener::~LinkHandoverListener() { Close(); }

// The file is unlinked only while a descriptor is held, so a listener that never got the socket
// does not remove another instance's file. Calling it twice is harmless.
void LinkHandoverListener::Close() {
  for (auto& p : peers_) ::close(p.fd);
  peers_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }
}

// Drops any earlier socket first. The members are set only at the very end, so a failure leaves
// the listener closed.
bool LinkHandoverListener::Listen(const std::string& dataDir, std::string* error) {
  Close();
  const std::string path = handover::SocketPath(dataDir);
  sockaddr_un addr;
  if (!handover::FillAddress(path, addr, error)) return false;
  // lstat looks at the path itself, so a symbolic link is refused as no socket, whatever it points
  // to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    // Never remove what is not a socket; a socket that answers belongs to a running app.
    if (!S_ISSOCK(st.st_mode)) {
      if (error) *error = path + " exists and is no socket";
      return false;
    }
    // A file left by an ended process refuses this connection and is unlinked below, because bind
    // fails on an existing path. A running app sees the probe as a peer that sent 0 bytes.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool alive =
        probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (probe >= 0) ::close(probe);
    if (alive) {
      if (error) *error = "another instance receives the links of " + dataDir;
      return false;
    }
    ::unlink(path.c_str());
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = handover::Errno("socket");
    return false;
  }
  // A failed bind created no file, so only the descriptor is closed; after this point a failure
  // must unlink as well.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    if (error) *error = handover::Errno("bind");
    ::close(fd);
    return false;
  }
  // The data directory is the user's only already; the socket is too.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    if (error) *error = handover::Errno("listen");
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void LinkHandoverListener::Poll(const std::function<void(const std::string& url)>& onLink) {
  if (fd_ < 0) return;
  const auto now = std::chrono::steady_clock::now();
  // Connections beyond the limit wait in the socket's backlog until a peer slot is free.
  while (peers_.size() < kMaxPeers) {
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer < 0) break;
    if (!handover::SameUser(peer)) {
      engine::Log("[LOG][DEEPLINK][ERROR] a link hand-over from another user was refused");
      ::close(peer);
      continue;
    }
    peers_.push_back({peer, {}, now + kPeerTime});
  }
  for (auto it = peers_.begin(); it != peers_.end();) {
    char buf[1024];
    bool done = false;
    for (;;) {
      const ssize_t n = ::recv(it->fd, buf, sizeof buf, 0);
      if (n > 0) {
        it->data.append(buf, static_cast<size_t>(n));
        // Stopping here bounds the memory one peer can take; ParseMessage then rejects the data
        // for its size.
        if (it->data.size() > handover::kMaxMessage) {
          done = true;
          break;
        }
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // 0: the sender has said all; an error other than "nothing yet" ends the peer too.
      done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    // An unfinished peer is kept for the next Poll until its time is up. One accepted at 10 s is
    // kept at 12.9 s and settled at 13 s, where a complete message still counts even if the sender
    // never closed its side.
    if (!done && now < it->deadline) {
      ++it;
      continue;
    }
    if (auto url = handover::ParseMessage(it->data)) {
      ::send(it->fd, handover::kAck.data(), handover::kAck.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(it->fd);
      // The link is a copy of its own, so it outlives the erased peer. The acknowledgement has
      // gone out already, so it confirms receipt and not what onLink does.
      it = peers_.erase(it);
      engine::Log("[LOG][DEEPLINK] a link handed over by a second start");
      if (onLink) onLink(*url);
      continue;
    }
    // No reply is sent, so the sender reads the end of the stream and reports Failed.
    engine::Logf("[LOG][DEEPLINK][ERROR] a malformed link hand-over ({} bytes) was ignored", it->data.size());
    ::close(it->fd);
    it = peers_.erase(it);
  }
}

void LinkHandoverComponent::Update() { listener.Poll(onLink); }

}  // namespace lumora
