// The Beast socket over TLS: a wss address is verified against the given certificates and the
// name in the address, then carries text frames both ways.
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wtsan"  // Asio's fences; its locking is what TSan checks
#include <utility>
// (Asio's headers need <utility> first with GCC 12 in C++20.)
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "streams/ws_socket.h"

namespace lumora::test {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// A self-signed certificate for 127.0.0.1, as PEM texts.
struct Pem {
  std::string cert, key;
};
// The key signs its own certificate, with issuer equal to subject, so the PEM text serves both as
// the server's certificate and as the trusted root a client checks it against.
Pem MakeCertificate() {
  EVP_PKEY* pkey = EVP_RSA_gen(2048);
  X509* x = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Valid from a minute ago to an hour ahead, so a small clock difference doesn't make a fresh
  // certificate not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(x), -60);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pkey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  // For an address given as an IP, verification looks for an IP entry in the subject alternative
  // names. The common name set above wouldn't satisfy it.
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
  X509_add_ext(x, san, -1);
  // X509_add_ext stores a copy, so this one still has to be freed here.
  X509_EXTENSION_free(san);
  // Signing comes last because the signature covers every field and extension set before it.
  X509_sign(x, pkey, EVP_sha256());
  auto text = [](auto write) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied out before BIO_free.
    long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
  };
  Pem pem{text([x](BIO* b) { PEM_write_bio_X509(b, x); }),
          text([pkey](BIO* b) { PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr); })};
  X509_free(x);
  EVP_PKEY_free(pkey);
  return pem;
}

// A TLS WebSocket server that answers each text frame with "echo:" and the frame, one client.
class EchoServer {
 public:
  // Port 0 lets the system choose a free port, which is read back below. The acceptor already
  // listens when the constructor returns, so a client may connect before the thread reaches
  // accept.
  explicit EchoServer(const Pem& pem)
      : tls_(ssl::context::tls_server), acceptor_(io_, {net::ip::make_address("127.0.0.1"), 0}) {
    tls_.use_certificate_chain(net::buffer(pem.cert));
    tls_.use_private_key(net::buffer(pem.key), ssl::context::pem);
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { Serve(); });
  }
  ~EchoServer() {
    beast::error_code ignored;
    acceptor_.close(ignored);
    // Serve uses io_, tls_ and acceptor_, so the thread has to end before they are destroyed.
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  // Each layer needs the one below it: TCP accept, TLS handshake, WebSocket upgrade, then frames.
  // An error at any step ends the thread, and so does the client closing the connection.
  void Serve() {
    beast::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (ec) return;
    websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls_);
    ws.next_layer().handshake(ssl::stream_base::server, ec);
    if (ec) return;
    ws.accept(ec);
    while (!ec) {
      // A read appends to its buffer, so a fresh one per frame keeps earlier frames out of the
      // echo.
      beast::flat_buffer buffer;
      ws.read(buffer, ec);
      if (ec) break;
      ws.text(true);
      ws.write(net::buffer("echo:" + beast::buffers_to_string(buffer.data())), ec);
    }
  }
  net::io_context io_;
  ssl::context tls_;
  tcp::acceptor acceptor_;
  int port_ = 0;
  std::thread thread_;
};

// Collects the socket's callbacks for the test thread. Handlers capture this object's address, so
// it must outlive the socket that holds them.
struct Heard {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false, closed = false;
  std::vector<std::string> messages, errors;
  WsSocketHandlers Handlers() {
    WsSocketHandlers h;
    h.onOpen = [this] { Set([this] { open = true; }); };
    h.onMessage = [this](const std::string& t) { Set([&] { messages.push_back(t); }); };
    h.onError = [this](const std::string& e) { Set([&] { errors.push_back(e); }); };
    h.onClosed = [this] { Set([this] { closed = true; }); };
    return h;
  }
  template <class F>
  void Set(F f) {
    std::lock_guard lock(mu);
    f();
    cv.notify_all();
  }
  template <class P>
  bool Wait(P p) {
    // The predicate is tested under the lock before the first sleep, so an event that came earlier
    // isn't missed. It must not lock mu itself. After 10 s without success the result is false.
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(10), p);
  }
};

TEST(WssSocketTest, ATrustedCertificateCarriesFramesBothWays) {
  const Pem pem = MakeCertificate();
  const auto ca =
      std::filesystem::temp_directory_path() / ("lumora-wss-" + std::to_string(::getpid()) + ".pem");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // socket is given its path.
  std::ofstream(ca) << pem.cert;
  EchoServer server(pem);
  Heard heard;
  auto socket =
      MakeBeastSocket("wss://127.0.0.1:" + std::to_string(server.Port()) + "/comments", ca.string());
  ASSERT_TRUE(socket);
  socket->Connect(heard.Handlers());
  socket->Send("early");  // sent once the connection is open, before what follows
  // Waiting for closed as well lets a failed connection show its error at once instead of running
  // into the timeout.
  ASSERT_TRUE(heard.Wait([&] { return heard.open || heard.closed; }));
  ASSERT_TRUE(heard.open) << (heard.errors.empty() ? "" : heard.errors[0]);
  socket->Send("{\"action\":\"send_message\",\"message\":\"тест\"}");
  ASSERT_TRUE(heard.Wait([&] { return heard.messages.size() == 2; }));
  EXPECT_EQ(heard.messages[0], "echo:early");
  EXPECT_EQ(heard.messages[1], "echo:{\"action\":\"send_message\",\"message\":\"тест\"}");
  socket->Close();
  EXPECT_TRUE(heard.Wait([&] { return heard.closed; }));
  socket.reset();
  std::filesystem::remove(ca);
}

TEST(WssSocketTest, AnUntrustedCertificateNeverOpens) {
  const Pem pem = MakeCertificate();
  EchoServer server(pem);
  Heard heard;
  // The system's certificates do not know this one.
  auto socket = MakeBeastSocket("wss://127.0.0.1:" + std::to_string(server.Port()) + "/comments", {});
  socket->Connect(heard.Handlers());
  // The errors are checked as soon as closed is seen, so the socket has to report the error before
  // it reports the close.
  ASSERT_TRUE(heard.Wait([&] { return heard.closed; }));
  EXPECT_FALSE(heard.open);
  ASSERT_FALSE(heard.errors.empty());
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(heard.errors[0].rfind("TLS: ", 0), 0u) << heard.errors[0];
  EXPECT_FALSE(socket->IsAlive());
}

}  // namespace
}  // namespace lumora::test
