// Beast is slow to compile: the client socket lives in this one file. Each socket runs its own
// io_context on its own thread; the main thread only posts to it.
#include <utility>
// (Asio's headers need <utility> first with GCC 12 in C++20.)
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <deque>
#include <thread>

#include "streams/ws_socket.h"

namespace lumora {

// Splits a ws or wss URL into host, port and target, or returns nothing when a part is unusable.
// The scheme is matched in either letter case, so only the first six characters are lowered. After
// the scheme, "host:8443?x=1" gives host "host", port "8443" and target "/?x=1".
std::optional<WsUrl> ParseWsUrl(const std::string& url) {
  WsUrl out;
  std::string lower = url.substr(0, 6);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string_view rest = url;
  if (lower.rfind("wss://", 0) == 0) {
    out.secure = true;
    rest.remove_prefix(6);
  } else if (lower.rfind("ws://", 0) == 0) {
    rest.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  // npos is the largest size_t, so min picks whichever mark comes first and stays npos when there
  // is neither; substr then takes the whole rest.
  const size_t slash = std::min(rest.find('/'), rest.find('?'));
  std::string_view authority = rest.substr(0, slash);
  out.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (!out.target.empty() && out.target.front() == '?') out.target.insert(0, "/");
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority, port;
  // Brackets allow colons inside the host: "[a:b]:81" closes at index 4, giving host "a:b" and
  // port "81".
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::nullopt;
      port = authority.substr(close + 2);
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : port)
    if (c < '0' || c > '9') return std::nullopt;
  if (port.size() > 5) return std::nullopt;
  out.host = std::string(host);
  out.port = port.empty() ? (out.secure ? "443" : "80") : std::string(port);
  // The target goes into the HTTP request line, where a space or line break would end it early.
  for (char c : out.target)
    if (static_cast<unsigned char>(c) <= ' ') return std::nullopt;
  return out;
}

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::seconds(15);
constexpr size_t kMaxFrame = 1 << 20;

// Shared by the two transports; Ws is websocket::stream over a plain or a TLS stream.
template <class Ws, bool Secure>
class BeastSocket final : public WsSocket {
 public:
  BeastSocket(WsUrl url, const std::string& caBundle)
      : url_(std::move(url)), tls_(ssl::context::tls_client), resolver_(io_), ws_(MakeStream(caBundle)) {}

  ~BeastSocket() override {
    Close();
    // Close() ends the thread's work; stop() only bounds the wait on a peer that never answers.
    if (!thread_.joinable()) return;
    for (int i = 0; i < 200 && !finished_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!finished_) io_.stop();
    thread_.join();
  }

  void Connect(WsSocketHandlers handlers) override {
    handlers_ = std::move(handlers);
    alive_ = true;
    // Resolve is queued before the thread starts, because run() returns at once when it has no
    // work. Call Connect once per socket: assigning to a thread_ that is still joinable ends the
    // program.
    net::post(io_, [this] { Resolve(); });
    thread_ = std::thread([this] {
      io_.run();
      alive_ = false;
      finished_ = true;
    });
  }

  void Send(std::string text) override {
    if (!alive_) return;
    // Only the socket's thread touches out_ and open_, so the text is posted to it. On an open
    // connection a queue length of 1 means no write is in progress; a longer queue is carried on
    // by WriteNext, since Beast allows one write at a time.
    net::post(io_, [this, t = std::move(text)]() mutable {
      out_.push_back(std::move(t));
      if (open_ && out_.size() == 1) WriteNext();
    });
  }

  void Close() override {
    // Only the first call acts. Before the connection is open there is no WebSocket session to
    // close, so Fail cuts the attempt short; afterwards a close frame is sent and Fail runs when
    // that finishes.
    if (closing_.exchange(true)) return;
    net::post(io_, [this] {
      if (!open_) {
        Fail({});
        return;
      }
      open_ = false;
      ws_.async_close(websocket::close_code::normal, [this](beast::error_code) { Fail({}); });
    });
  }

  bool IsAlive() const override { return alive_ && !closing_; }
  bool Finished() const override { return finished_ || !thread_.joinable(); }

 private:
  Ws MakeStream(const std::string& caBundle) {
    if constexpr (Secure) {
      tls_.set_verify_mode(ssl::verify_peer);
      beast::error_code ec;
      // A given bundle is used instead of OpenSSL's default roots, not beside them. A load error
      // is not reported here: without roots the TLS handshake fails later and onError gets the
      // reason.
      if (!caBundle.empty())
        tls_.load_verify_file(caBundle, ec);
      else
        tls_.set_default_verify_paths(ec);
      return Ws(net::make_strand(io_), tls_);
    } else {
      return Ws(net::make_strand(io_));
    }
  }

  void Resolve() {
    if (closing_) return Fail({});
    resolver_.async_resolve(
        url_.host, url_.port, [this](beast::error_code ec, tcp::resolver::results_type r) {
          if (ec) return Fail("resolve: " + ec.message());
          // One 15-second limit covers both the TCP connect and the TLS handshake; the name lookup
          // is already over when it starts.
          beast::get_lowest_layer(ws_).expires_after(kConnectTimeout);
          beast::get_lowest_layer(ws_).async_connect(r, [this](beast::error_code e, const tcp::endpoint&) {
            if (e) return Fail("connect: " + e.message());
            if constexpr (Secure) {
              // The name must be set before the handshake: it tells the server which certificate
              // to present, and the callback set next checks that the certificate matches the
              // host.
              if (!SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), url_.host.c_str()))
                return Fail("TLS: cannot name the host");
              ws_.next_layer().set_verify_callback(ssl::host_name_verification(url_.host));
              ws_.next_layer().async_handshake(ssl::stream_base::client, [this](beast::error_code h) {
                if (h) return Fail("TLS: " + h.message());
                Handshake();
              });
            } else {
              Handshake();
            }
          });
        });
  }

  void Handshake() {
    if (closing_) return Fail({});
    // The WebSocket layer applies its own timeouts from here on; the earlier 15-second limit would
    // otherwise cut an open connection.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout limits{};
    limits.handshake_timeout = std::chrono::seconds(10);
    limits.idle_timeout = websocket::stream_base::none();
    limits.keep_alive_pings = false;
    ws_.set_option(limits);
    ws_.read_message_max(kMaxFrame);
    ws_.text(true);
    const bool defaultPort = url_.port == (Secure ? "443" : "80");
    const std::string host = defaultPort ? url_.host : url_.host + ":" + url_.port;
    ws_.async_handshake(host, url_.target, [this](beast::error_code ec) {
      if (ec) return Fail("handshake: " + ec.message());
      // Close may have come while the handshake ran; setting open_ now would revive a connection
      // that is ending.
      if (closing_) return Fail({});
      open_ = true;
      if (handlers_.onOpen) handlers_.onOpen();
      if (!out_.empty()) WriteNext();
      Read();
    });
  }

  void Read() {
    ws_.async_read(buffer_, [this](beast::error_code ec, size_t) {
      if (ec) return Fail(ec == websocket::error::closed ? std::string() : "read: " + ec.message());
      std::string text = beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
      if (handlers_.onMessage) handlers_.onMessage(text);
      if (open_) Read();
    });
  }

  void WriteNext() {
    // net::buffer does not copy, so the text stays at the front until the write completes;
    // push_back on a deque leaves references to its elements valid.
    ws_.async_write(net::buffer(out_.front()), [this](beast::error_code ec, size_t) {
      if (ec) return Fail("write: " + ec.message());
      out_.pop_front();
      if (open_ && !out_.empty()) WriteNext();
    });
  }

  // Ends the connection once; an empty reason is an orderly end.
  void Fail(const std::string& reason) {
    // Read, write and close can each report the same end, so only the first gets through. Closing
    // the socket and cancelling the lookup below make pending operations finish; with no work
    // left, run() returns and the thread ends.
    if (ended_) return;
    ended_ = true;
    open_ = false;
    alive_ = false;
    if (!reason.empty() && handlers_.onError) handlers_.onError(reason);
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    resolver_.cancel();
    if (handlers_.onClosed) handlers_.onClosed();
  }

  WsUrl url_;
  // Order matters: ws_ is built from io_ and tls_, so both are declared before it and destroyed
  // after it.
  net::io_context io_;
  ssl::context tls_;
  tcp::resolver resolver_;
  Ws ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> out_;
  WsSocketHandlers handlers_;
  std::thread thread_;
  // Socket thread only.
  bool open_ = false, ended_ = false;
  // Read from the main thread.
  std::atomic<bool> alive_{false}, closing_{false}, finished_{false};
};

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

std::unique_ptr<WsSocket> MakeBeastSocket(const std::string& url, const std::string& caBundle) {
  auto parsed = ParseWsUrl(url);
  if (!parsed) return nullptr;
  if (parsed->secure) return std::make_unique<BeastSocket<TlsWs, true>>(std::move(*parsed), caBundle);
  return std::make_unique<BeastSocket<PlainWs, false>>(std::move(*parsed), caBundle);
}

}  // namespace lumora
