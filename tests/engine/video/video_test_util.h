/*
 * Shared helpers for the video tests: demo clips made on first use, temporary directories, a small
 * HTTP server on loopback and the loop that drives a player. The server accepts on one thread and
 * handles each connection on another, with its stored bodies behind a mutex. Pump ties the manual
 * clock to the decoder's real thread by updating, testing, advancing and then sleeping briefly.
 * Tests store bodies with Put before they hand the matching Url to a player.
 */
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/video/video_player.h"

namespace videotest {

// The demo media, made once into the build tree by the project's script.
inline const std::string& MediaDir() {
  // A static local runs its initialiser once, on the first call, so a failing script is charged to
  // the test that got here first.
  static const std::string dir = [] {
    const std::string d = LUMORA_MEDIA_CACHE_DIR;
    const std::string cmd = std::string("bash '") + LUMORA_MAKE_MEDIA_SCRIPT + "' '" + d + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "make_media.sh failed";
    return d;
  }();
  return dir;
}
inline std::string Media(const std::string& name) { return MediaDir() + "/" + name; }

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter keeps
    // directories within one process apart.
    path_ = std::filesystem::temp_directory_path() /
            ("lumora-video-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string p = (path_ / name).string();
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the path is returned. Empty bytes still create the file.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  std::filesystem::path path_;
};

// Loopback HTTP/1.1 for the player: whole or ranged bodies from memory, 404 for anything
// else, and "/hang" which accepts and never answers.
class LoopbackHttp {
 public:
  LoopbackHttp() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads it back for Url.
    a.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      // No thread is started here, which is why the destructor asks joinable first.
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttp() {
    // Set before the socket is shut down, so that Serve takes the failing accept as the end and
    // does not try again.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mu_);
    for (auto& t : workers_) t.join();
    for (int c : hung_) ::close(c);
  }
  void Put(const std::string& path, std::string body) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(body);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) {
        if (stop_) return;
        continue;
      }
      std::lock_guard lock(mu_);
      workers_.emplace_back([this, c] { Handle(c); });
    }
  }
  void Handle(int c) {
    std::string req;
    char buf[4096];
    // The headers may arrive in several pieces, so this reads on until the blank line that ends
    // them. A client that leaves earlier is not counted as a request.
    while (req.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) {
        ::close(c);
        return;
      }
      req.append(buf, size_t(n));
    }
    ++requests_;
    std::istringstream in(req);
    std::string method, path;
    in >> method >> path;
    // Without a '?' find gives npos and the whole path is kept.
    path = path.substr(0, path.find('?'));
    if (path == "/hang") {
      std::lock_guard lock(mu_);
      // The socket stays open, so the client sees neither an answer nor a close. The destructor
      // closes it.
      hung_.push_back(c);
      return;
    }
    std::string body;
    bool found = false;
    {
      std::lock_guard lock(mu_);
      auto it = files_.find(path);
      if (it != files_.end()) {
        // Copied under the lock, so the slow sending below can go on without it.
        body = it->second;
        found = true;
      }
    }
    std::string head;
    if (!found) {
      body = "not found";
      head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    } else {
      size_t from = 0;
      const size_t r = req.find("Range: bytes=");
      // 13 is the length of "Range: bytes=". Parsing stops at the dash, so only the start is used
      // and the answer runs to the last byte.
      if (r != std::string::npos) from = std::strtoull(req.c_str() + r + 13, nullptr, 10);
      // For a 250-byte body and a start of 100, the header reads "bytes 100-249/250" and 150 bytes
      // follow. A start of 0 gets the whole body with 200.
      if (from > 0 && from < body.size()) {
        head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-" +
               std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
        body = body.substr(from);
      } else {
        head = "HTTP/1.1 200 OK\r\n";
      }
      const bool playlist = path.size() > 5 && path.substr(path.size() - 5) == ".m3u8";
      head += playlist ? "Content-Type: application/vnd.apple.mpegurl\r\n" : "Content-Type: video/mp4\r\n";
      head += "Accept-Ranges: bytes\r\n";
    }
    // Added after the body was cut, so a ranged answer states the length of its part.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    std::string out = method == "HEAD" ? head : head + body;
    size_t sent = 0;
    while (sent < out.size() && !stop_) {
      // send may take only some of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
      // hung up into an error result; without it SIGPIPE could end the whole test program.
      ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += size_t(n);
    }
    ::close(c);
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<int> hung_;
  std::map<std::string, std::string> files_;
};

// Steps the scene clock one frame at a time and updates the player until `done` holds.
// The decoder runs on its own thread, so each step also gives it a moment; the clock
// itself only moves by whole frames.
template <class Pred>
bool Pump(engine::VideoPlayer& player, engine::ManualClock& clock, Pred done, int maxSteps = 4000,
          double step = 1.0 / 30) {
  // A second limit in real time, for steps that turn out slow; whichever limit comes first ends
  // the loop.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; i < maxSteps && std::chrono::steady_clock::now() < giveUp; ++i) {
    player.Update(clock.Now());
    // Tested before the clock advances, so when this returns true the clock still reads the time
    // the player was just given.
    if (done()) return true;
    clock.Advance(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace videotest
