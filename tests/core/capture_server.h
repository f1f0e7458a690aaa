/*
 * Runs a small HTTP responder on one background thread, so client code can be tested against real
 * sockets. The constructor binds a loopback port, listens and starts Loop, which serves one
 * connection at a time: it reads a request up to its declared length, stores the raw bytes under
 * the mutex and sends the same canned JSON reply. Tests aim a client at BaseUrl and then read
 * copies of the requests through Requests.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::test {

// Loopback HTTP/1.1 responder that keeps the raw bytes of every request it receives.
class CaptureServer {
 public:
  explicit CaptureServer(std::string replyBody = R"({"result":1,"response":{}})")
      : reply_(std::move(replyBody)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // bind was given port 0, so the system picked a free one; getsockname has written it back into
    // a.
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { Loop(); });
  }
  ~CaptureServer() {
    // Set before the shutdown that wakes the blocked accept, so Loop ends and join can return.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/backend/"; }
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // Splits a raw request into its head and body.
  static std::pair<std::string, std::string> Split(const std::string& raw) {
    auto p = raw.find("\r\n\r\n");
    if (p == std::string::npos) return {raw, ""};
    return {raw.substr(0, p), raw.substr(p + 4)};
  }

 private:
  void Loop() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string raw;
      char buf[65536];
      // npos means the end of the head has not arrived yet, so the total length is still unknown.
      size_t need = std::string::npos;
      while (true) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        raw.append(buf, static_cast<size_t>(n));
        auto headEnd = raw.find("\r\n\r\n");
        if (headEnd != std::string::npos && need == std::string::npos) {
          size_t length = 0;
          std::string head = raw.substr(0, headEnd);
          for (auto& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          if (auto p = head.find("content-length:"); p != std::string::npos)
            length = std::stoul(head.substr(p + 15));
          // Head, the 4 bytes of the blank line, then the body: a 100-byte head with
          // Content-Length 20 needs 124 bytes. Without that header the request ends at the blank
          // line.
          need = headEnd + 4 + length;
          if (head.find("expect: 100-continue") != std::string::npos) {
            const char* cont = "HTTP/1.1 100 Continue\r\n\r\n";
            ::send(c, cont, strlen(cont), MSG_NOSIGNAL);
          }
        }
        if (need != std::string::npos && raw.size() >= need) break;
      }
      {
        std::lock_guard lock(mu_);
        // Stored before the reply is sent, so a client that has its answer finds its request here.
        requests_.push_back(raw);
      }
      std::string resp =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
          std::to_string(reply_.size()) + "\r\n\r\n" + reply_;
      ::send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> requests_;
};

}  // namespace lumora::test
