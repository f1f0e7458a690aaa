// Certificate checks of the HTTP service against a loopback HTTPS server whose self-signed
// certificates are made when the test runs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/platform/http.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Deleters that let unique_ptr own OpenSSL objects, which must be released by their matching free
// functions and not by delete.
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// A self-signed certificate for one subject alternative name ("IP:127.0.0.1", "DNS:x").
struct SelfSigned {
  Key key;
  Cert cert;
};

// Builds a P-256 key and a certificate signed with it. altName is the name a client compares with
// the host it connected to, so it decides whether the certificate fits 127.0.0.1.
SelfSigned MakeCertificate(const char* altName) {
  SelfSigned out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* c = out.cert.get();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows the
  // extensions added below.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
  // Valid from a minute ago until an hour from now, so the certificate is already in force when
  // the test connects.
  X509_gmtime_adj(X509_getm_notBefore(c), -60);
  X509_gmtime_adj(X509_getm_notAfter(c), 3600);
  X509_set_pubkey(c, out.key.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("lumora test"),
                             -1, -1, 0);
  // Issuer equals subject, which together with signing by its own key makes the certificate
  // self-signed.
  X509_set_issuer_name(c, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, altName}, std::pair{NID_basic_constraints, "CA:TRUE"}}) {
    // CA:TRUE marks the certificate as an authority, so it can act as its own issuer when a client
    // is given it as a trust bundle.
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(c, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes last because the signature covers the fields set above; changing one afterwards
  // would invalidate it.
  X509_sign(c, out.key.get(), EVP_sha256());
  return out;
}

bool WritePem(const fs::path& path, X509* cert) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  bool ok = PEM_write_X509(f, cert) == 1;
  // fclose is evaluated first, so the file is closed even after a failed write. Its result counts
  // because buffered data may only reach the disk at that point.
  return std::fclose(f) == 0 && ok;
}

// Answers "ok" over TLS to every connection on a loopback port.
class TlsServer {
 public:
  // Binds and listens on the calling thread before starting the worker, so Url() has its port, and
  // a client may connect as soon as the constructor returns.
  explicit TlsServer(const SelfSigned& identity) {
    // A client that drops the connection after the handshake must not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, identity.cert.get());
    SSL_CTX_use_PrivateKey(ctx_, identity.key.get());
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one; getsockname then reads the choice back
    // into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listen_, 8) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  // The flag is set before the shutdown that wakes a blocked accept, so the worker finds a reason
  // to leave its loop. The context is freed only after the join, since Run creates connections
  // from it.
  ~TlsServer() {
    stop_ = true;
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    thread_.join();
    SSL_CTX_free(ctx_);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/hello"; }

 private:
  // Serves connections one after another on the worker thread, and returns when accept fails.
  void Run() {
    while (!stop_) {
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      // A client that refuses the certificate ends the handshake here.
      if (SSL_accept(ssl) == 1) {
        std::string request;
        char buf[2048];
        // A request may arrive in several pieces, so reading goes on until the blank line that
        // ends the HTTP headers. A body is not looked for.
        while (request.find("\r\n\r\n") == std::string::npos) {
          int n = SSL_read(ssl, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<size_t>(n));
        }
        static constexpr char kReply[] =
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        // The length leaves out the literal's terminating zero; the reply then ends with the two
        // bytes that Content-Length promises.
        SSL_write(ssl, kReply, sizeof kReply - 1);
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      close(fd);
    }
  }

  SSL_CTX* ctx_ = nullptr;
  int listen_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it on one thread while Run reads it on another.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Turns the callback interface into a blocking call by pumping the client every 2 ms until the
// callback fills `got`. After 20 seconds it records a test failure and returns a default response,
// so the caller's checks still run.
HttpResponse Fetch(HttpClient& client, const std::string& url) {
  std::optional<HttpResponse> got;
  HttpRequest request;
  request.url = url;
  client.Send(std::move(request), [&](HttpResponse r) { got = std::move(r); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!got && std::chrono::steady_clock::now() < deadline) {
    client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(got.has_value()) << "no completion for " << url;
  return got.value_or(HttpResponse{});
}

class TlsChecks : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lumora-tls-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Trusts exactly this certificate, as --ca-bundle does.
  std::unique_ptr<HttpClient> Trusting(const SelfSigned& identity, const char* name) {
    const fs::path bundle = dir_ / name;
    EXPECT_TRUE(WritePem(bundle, identity.cert.get()));
    HttpClientOptions options;
    options.caBundlePath = bundle.string();
    return MakeCurlHttpClient(options);
  }
  fs::path dir_;
};

TEST_F(TlsChecks, SelfSignedServerIsRefusedUnlessItsCertificateIsTrusted) {
  const SelfSigned loopback = MakeCertificate("IP:127.0.0.1");
  const SelfSigned elsewhere = MakeCertificate("DNS:elsewhere.example");
  ASSERT_TRUE(loopback.cert && elsewhere.cert);

  struct Case {
    const char* name;
    const SelfSigned& served;
    // A factory, so that the client is made inside the loop once its server is listening, and a
    // bundle is written only when its row runs.
    std::function<std::unique_ptr<HttpClient>()> client;
    bool accepted;
  } cases[] = {
      {"the system's authorities do not know it", loopback, [] { return MakeCurlHttpClient(); }, false},
      {"trusted, and named for this address", loopback, [&] { return Trusting(loopback, "loopback.pem"); },
       true},
      {"trusted, but named for another host", elsewhere, [&] { return Trusting(elsewhere, "elsewhere.pem"); },
       false},
      {"another certificate is trusted", loopback, [&] { return Trusting(elsewhere, "other.pem"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the client, so the server is destroyed after it. Each case gets a new server
    // and thus its own port.
    TlsServer server(c.served);
    auto client = c.client();
    HttpResponse r = Fetch(*client, server.Url());
    EXPECT_EQ(r.ok, c.accepted) << r.error;
    if (c.accepted) {
      EXPECT_EQ(r.body, "ok");
    } else {
      // A refused certificate ends the exchange during the handshake, before an HTTP status line
      // exists, so the status stays 0 and only the error text explains the failure.
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(r.error.empty());
      EXPECT_EQ(r.body, "");
    }
  }
}

}  // namespace
}  // namespace engine
