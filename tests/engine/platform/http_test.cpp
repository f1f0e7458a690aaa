/*
 * Exercises the HTTP client against a small server on the loopback interface, so that requests
 * cross real sockets. LoopbackServer records each request and answers with what the fixture's
 * Handle returns for the target; the Gate lets a test hold an answer back for as long as it likes.
 * Completions run only inside Pump, on the test's own thread, so most tests send, pump until a
 * condition holds and then compare the response with what the server saw. Handlers run on the
 * server's threads, which is why recorded requests are read under a lock.
 */
#include "engine/platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"

namespace engine {
namespace {

struct SeenRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The name has to be given in lower case. A missing header and an empty one both give "".
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Reply {
  int status = 200;
  std::string body;
  // Written after the Content-Length and Connection lines that Serve adds by itself.
  std::vector<std::pair<std::string, std::string>> headers;
};

// A blocking HTTP/1.1 responder on 127.0.0.1, one thread per connection, one request per connection.
class LoopbackServer {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;

  // The port is left at 0, so the kernel picks a free one and getsockname reads it back; tests can
  // thus run side by side. The accepting thread starts last, when the socket listens and port_ is
  // set.
  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 256) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("loopback server cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~LoopbackServer() {
    // Wakes the accept call the other thread is blocked in; it then fails and the loop ends. Once
    // that thread is joined, no new workers can appear.
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mu_);
      // The threads are moved out and joined without the lock, because a worker takes the same
      // mutex to record its request and would otherwise never finish.
      workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
  }

  std::string Url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
  }

  // Hands out a copy, so the caller can read it while workers go on recording.
  std::vector<SeenRequest> Seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }
  size_t SeenCount() const {
    std::lock_guard lock(mu_);
    return seen_.size();
  }

 private:
  void AcceptLoop() {
    for (;;) {
      int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // These two concern a single call or connection, so accepting goes on. Any other error,
        // such as the one after shutdown, ends the loop.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      std::lock_guard lock(mu_);
      // The worker owns fd from here and closes it at the end of Serve.
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  static bool ReadRequest(int fd, SeenRequest& req) {
    std::string data;
    char buf[16384];
    size_t headerEnd;
    // The headers may arrive in several pieces, so reading goes on until the blank line that ends
    // them. A peer that closes first makes the request void.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    req.method = requestLine.substr(0, sp1);
    // The target lies between the first and the last space. In "GET /hello?x=1 HTTP/1.1" they are
    // at 3 and 14, which leaves 14 - 3 - 1 = 10 characters from index 4.
    req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // pos stands on the line break in front of the next header. The head was cut before its
    // closing blank line, so the last header has no break after it, end becomes npos and the loop
    // stops.
    for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
      size_t start = pos + 2;
      size_t end = head.find("\r\n", start);
      std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // The character is passed as unsigned because tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        size_t v = line.find_first_not_of(' ', colon + 1);
        // A header sent twice keeps its last value.
        req.headers[name] = v == std::string::npos ? "" : line.substr(v);
      }
      pos = end;
    }
    // The last read may have run past the headers, so those bytes open the body. The rest is read
    // up to Content-Length, and a request without that header counts as having no more.
    req.body = data.substr(headerEnd + 4);
    size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
    while (req.body.size() < length) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      req.body.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  void Serve(int fd) {
    SeenRequest req;
    if (ReadRequest(fd, req)) {
      {
        std::lock_guard lock(mu_);
        // Recorded before the handler runs, so SeenCount rises even while the handler waits at the
        // gate; tests use that to know a request has arrived. The lock is released first, or one
        // held request would block all the others.
        seen_.push_back(req);
      }
      Reply reply = handler_(req);
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
      // One request is served per connection, and the header tells the client not to reuse it.
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
      for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
      out += "\r\n" + reply.body;
      // send may take only part of the data, so the loop goes on from where it stopped.
      for (size_t sent = 0; sent < out.size();) {
        // A client that cancelled has closed its end. Without MSG_NOSIGNAL the write could raise
        // SIGPIPE and end the whole test program.
        ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
    close(fd);
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  // Guards workers_ and seen_, which the acceptor, the workers and the test thread share.
  mutable std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<SeenRequest> seen_;
};

// Holds a handler until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock lock(mu_);
    // The condition is tested before sleeping, so a Wait that comes after Open returns at once.
    // The gate is never closed again.
    cv_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Pumps as the frame loop would; the deadline only keeps a broken build from hanging.
bool PumpUntil(HttpClient& client, const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The condition is checked before each pump, so a client is not pumped once the test has what it
  // waited for. False means the 30 seconds ran out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    client.Pump();
    std::this_thread::yield();
  }
  return true;
}

// Members go in reverse order after the destructor has opened the gate: first the client, then the
// server, which joins its threads, and last the gate those threads may have waited on.
class HttpClientTest : public testing::Test {
 protected:
  // A handler still waiting would keep the server from joining its threads.
  ~HttpClientTest() override { gate_.Open(); }

  // Runs on the server's worker threads, several at a time, so it touches nothing shared except
  // the gate.
  Reply Handle(const SeenRequest& req) {
    const std::string& t = req.target;
    // Matched by prefix, so that a query such as "?x=1" still gets the greeting.
    if (t.rfind("/hello", 0) == 0) return {200, "hi", {}};
    if (t == "/fail500") return {500, "server broke", {}};
    if (t == "/missing") return {404, "", {}};
    if (t == "/moved") return {302, "", {{"Location", "/hello"}}};
    if (t == "/login") return {200, "", {{"Set-Cookie", "sid=s3ss10n; Path=/"}}};
    if (t == "/whoami") return {200, req.Header("cookie"), {}};
    if (t == "/big") return {200, std::string(5000, 'b'), {}};
    if (t == "/hold") {
      gate_.Wait();
      return {200, "late", {}};
    }
    // Answers with what follows the six characters of "/echo/": "/echo/12" gives "12".
    if (t.rfind("/echo/", 0) == 0) return {200, t.substr(6), {}};
    return {200, "", {}};
  }

  HttpRequest Get(std::string_view target) const {
    HttpRequest r;
    r.url = server_.Url(target);
    return r;
  }
  HttpRequest Post(std::string_view target) const {
    HttpRequest r = Get(target);
    r.method = HttpRequest::Method::Post;
    return r;
  }

  // Sends and pumps until the completion arrives.
  HttpResponse Fetch(HttpRequest request, HttpClient* via = nullptr) {
    // Uses the fixture's client unless the test passes one of its own.
    HttpClient& c = via ? *via : *client_;
    std::optional<HttpResponse> got;
    c.Send(std::move(request), [&](HttpResponse r) { got = std::move(r); });
    EXPECT_TRUE(PumpUntil(c, [&] { return got.has_value(); }));
    // If the completion never came, the expectation above has failed already and the test goes on
    // with an empty response.
    return got.value_or(HttpResponse{});
  }

  // Declared before the server, so it is still there while the server joins threads that wait on
  // it.
  Gate gate_;
  // Declared before the client so that it outlives the client's connections.
  LoopbackServer server_{[this](const SeenRequest& r) { return Handle(r); }};
  std::unique_ptr<HttpClient> client_ = MakeCurlHttpClient();
};

TEST_F(HttpClientTest, GetDeliversBodyInsidePump) {
  bool called = false;
  HttpResponse response;
  client_->Send(Get("/hello?x=1"), [&](HttpResponse r) {
    called = true;
    response = std::move(r);
  });
  EXPECT_FALSE(called);  // never from Send itself
  // A request counts as in flight from Send on, before any Pump has moved it.
  EXPECT_EQ(client_->InFlight(), 1u);
  ASSERT_TRUE(PumpUntil(*client_, [&] { return called; }));
  EXPECT_TRUE(response.ok);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hi");
  EXPECT_EQ(response.error, "");
  EXPECT_EQ(client_->InFlight(), 0u);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/hello?x=1");
}

TEST(FormEncode, FollowsFormUrlEncoding) {
  // Letters, digits and "-_.*" stay, a space becomes "+", and everything else is written byte by
  // byte as %XX. A two-byte letter therefore gives two groups, and the NUL needs a string with an
  // explicit length to get in at all.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-_.*", "AZaz09-_.*"},
      {"a b", "a+b"},
      {"~!'()+&=%", "%7E%21%27%28%29%2B%26%3D%25"},
      {"\xd0\xbf", "%D0%BF"},
      {std::string("\0\n", 2), "%00%0A"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FormEncode(in), out) << in;
}

TEST_F(HttpClientTest, UrlEncodedPostSendsExactBody) {
  HttpRequest r = Post("/form");
  r.fields = {{"phone", "+7 900"}, {"a&b", "x=y"}, {"имя", "Ёж"}, {"empty", ""}};
  ASSERT_TRUE(Fetch(r).ok);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  // Names are encoded like values and the order of the fields is kept. "+7 900" becomes
  // "%2B7+900": the real plus is escaped, so it cannot be read as the space.
  EXPECT_EQ(seen[0].body, "phone=%2B7+900&a%26b=x%3Dy&%D0%B8%D0%BC%D1%8F=%D0%81%D0%B6&empty=");
  EXPECT_EQ(seen[0].Header("content-type"), "application/x-www-form-urlencoded");
  // libcurl can announce a POST with "Expect: 100-continue" and wait for a go-ahead, which the
  // loopback server never sends.
  EXPECT_EQ(seen[0].Header("expect"), "");
}

struct Part {
  std::string disposition;
  std::string contentType;
  std::string data;
};

// Splits a multipart body into its parts in the order sent. A body that breaks off gives the parts
// read up to that point.
std::vector<Part> ParseMultipart(const SeenRequest& req) {
  std::vector<Part> parts;
  std::string type = req.Header("content-type");
  size_t b = type.find("boundary=");
  if (b == std::string::npos) return parts;
  // Takes all that follows "boundary=", so the boundary has to be the last thing in the header and
  // unquoted.
  const std::string delimiter = "--" + type.substr(b + 9);
  const std::string& body = req.body;
  size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    // Two more dashes mark the closing delimiter, after which there are no more parts.
    if (body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CRLF after the delimiter
    size_t headEnd = body.find("\r\n\r\n", pos);
    // The line break in front of a delimiter belongs to the delimiter, not to the data. Searching
    // for both together keeps line breaks inside the data intact.
    size_t next = body.find("\r\n" + delimiter, headEnd);
    if (headEnd == std::string::npos || next == std::string::npos) break;
    Part part;
    std::string head = body.substr(pos, headEnd - pos);
    for (size_t s = 0; s < head.size();) {
      size_t e = head.find("\r\n", s);
      std::string line = head.substr(s, e == std::string::npos ? std::string::npos : e - s);
      if (line.rfind("Content-Disposition: ", 0) == 0) part.disposition = line.substr(21);
      if (line.rfind("Content-Type: ", 0) == 0) part.contentType = line.substr(14);
      s = e == std::string::npos ? head.size() : e + 2;
    }
    part.data = body.substr(headEnd + 4, next - headEnd - 4);
    parts.push_back(std::move(part));
    // Steps over that line break only, so pos is on the delimiter again, as the top of the loop
    // expects.
    pos = next + 2;
  }
  return parts;
}

TEST_F(HttpClientTest, MultipartPostCarriesTextAndFileParts) {
  // Holds a NUL, a line break and a line that begins with two dashes, so the upload fails if it is
  // treated as a C string or split at anything but the full delimiter.
  const std::string picture("\x89PNG\r\n\x1a\n\0\r\n--not-a-boundary", 28);
  HttpRequest r = Post("/upload");
  r.fields = {{"user_id", "42"}, {"caption", "Привет мир"}};
  r.files = {{"photo", "me.png", "image/png", picture}, {"notes", "n.txt", "text/plain", ""}};
  ASSERT_TRUE(Fetch(r).ok);
  auto seen = server_.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  auto parts = ParseMultipart(seen[0]);
  // Text fields come first and files after them, and the empty file still gets a part.
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].disposition, "form-data; name=\"user_id\"");
  EXPECT_EQ(parts[0].data, "42");
  EXPECT_EQ(parts[1].disposition, "form-data; name=\"caption\"");
  EXPECT_EQ(parts[1].data, "Привет мир");
  EXPECT_EQ(parts[2].disposition, "form-data; name=\"photo\"; filename=\"me.png\"");
  EXPECT_EQ(parts[2].contentType, "image/png");
  EXPECT_EQ(parts[2].data, picture);
  EXPECT_EQ(parts[3].disposition, "form-data; name=\"notes\"; filename=\"n.txt\"");
  EXPECT_EQ(parts[3].data, "");
}

TEST_F(HttpClientTest, NonSuccessStatusIsNotOk) {
  struct Case {
    HttpRequest request;
    long status;
    std::string body;
  };
  // The body is delivered along with the error, so a caller can still read what the server said.
  const Case cases[] = {
      {Get("/fail500"), 500, "server broke"},
      {Get("/missing"), 404, ""},
      // Redirects are never followed for a form.
      {Post("/moved"), 302, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.url);
    HttpResponse r = Fetch(c.request);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.error, "HTTP " + std::to_string(c.status));
    EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(HttpClientTest, GetFollowsRedirect) {
  // The answer is a 302 to /hello, so the greeting can come only from a second request.
  HttpResponse r = Fetch(Get("/moved"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "hi");
}

TEST_F(HttpClientTest, TransportFailuresCarryAnError) {
  // A port that was just free has no listener.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  close(probe);
  // Binding to port 0 and closing again yields a number that nobody listens on, so the connection
  // is refused.
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

  // libcurl is able to read file: URLs by itself, so the second entry shows that the client does
  // not let them through. Status 0 means that no HTTP answer came.
  for (const std::string& url : {refused, std::string("file:///etc/hostname"), std::string("not a url")}) {
    SCOPED_TRACE(url);
    HttpRequest r;
    r.url = url;
    HttpResponse response = Fetch(r);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error, "");
    EXPECT_EQ(response.body, "");
  }
}

TEST_F(HttpClientTest, OversizedBodyFails) {
  HttpClientOptions options;
  options.maxResponseBytes = 1000;
  auto small = MakeCurlHttpClient(options);
  HttpResponse r = Fetch(Get("/big"), small.get());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("larger"), std::string::npos);
  // The body of 5000 bytes breaks the limit of 1000, and what had arrived by then is not handed
  // over. The fixture's client takes the same body below, so the limit belongs to one client.
  EXPECT_EQ(r.body, "");
  EXPECT_TRUE(Fetch(Get("/big")).ok);
}

TEST_F(HttpClientTest, HeadersAreSentAndLineBreaksRefused) {
  HttpRequest good = Get("/hello");
  good.headers = {{"X-Client", "test 1"}};
  EXPECT_TRUE(Fetch(good).ok);
  EXPECT_EQ(server_.Seen().at(0).Header("x-client"), "test 1");

  HttpRequest bad = Get("/hello");
  // Sent as it stands, the line break would end this header and begin a second one.
  bad.headers = {{"X-Client", "1\r\nX-Injected: yes"}};
  HttpResponse r = Fetch(bad);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "invalid header");
  // Still only the good request: the bad one was refused before anything went out.
  EXPECT_EQ(server_.SeenCount(), 1u);
}

TEST_F(HttpClientTest, CookiesAreSharedWithinOneClientOnly) {
  ASSERT_TRUE(Fetch(Get("/login")).ok);
  // Only the name and value come back; the Path part of Set-Cookie is for the client.
  EXPECT_EQ(Fetch(Get("/whoami")).body, "sid=s3ss10n");
  EXPECT_EQ(Fetch(Post("/whoami")).body, "sid=s3ss10n");
  auto other = MakeCurlHttpClient();
  EXPECT_EQ(Fetch(Get("/whoami"), other.get()).body, "");
}

TEST_F(HttpClientTest, ClearedCookiesAreNotSentAgain) {
  ASSERT_TRUE(Fetch(Get("/login")).ok);
  ASSERT_EQ(Fetch(Get("/whoami")).body, "sid=s3ss10n");
  client_->ClearCookies();
  EXPECT_EQ(Fetch(Get("/whoami")).body, "");
  EXPECT_EQ(Fetch(Post("/whoami")).body, "");
  // The jar still works for the next session.
  ASSERT_TRUE(Fetch(Get("/login")).ok);
  EXPECT_EQ(Fetch(Get("/whoami")).body, "sid=s3ss10n");
}

// A server that accepts and never answers: the request's own limit, or else the client's
// default, ends the transfer as a time-out.
TEST_F(HttpClientTest, TransferPastItsTimeLimitEndsAsATimeOut) {
  HttpRequest own = Get("/hold");
  own.timeoutMs = 200;
  auto started = std::chrono::steady_clock::now();
  HttpResponse r = Fetch(own);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.error.empty());
  // Far above the 200 ms limit, to allow for a slow machine, yet well below the 30 s after which
  // pumping gives up.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  HttpClientOptions options;
  options.defaultTimeoutMs = 200;
  auto limited = MakeCurlHttpClient(options);
  // The request sets no limit of its own, so the client's default of 200 ms applies.
  r = Fetch(Get("/hold"), limited.get());
  EXPECT_TRUE(r.timedOut);
  gate_.Open();
}

TEST_F(HttpClientTest, ManyConcurrentRequestsAllComplete) {
  constexpr int kCount = 64;
  std::map<int, std::string> bodies;
  for (int i = 0; i < kCount; ++i) {
    // i is captured by value because the loop has moved on by the time the answer arrives.
    // Comparing each body with its own number shows that answers are not mixed up.
    client_->Send(Get("/echo/" + std::to_string(i)), [&bodies, i](HttpResponse r) {
      EXPECT_TRUE(r.ok);
      bodies[i] = r.body;
    });
  }
  // Nothing has been pumped yet, so none of the 64 can have finished.
  EXPECT_EQ(client_->InFlight(), static_cast<size_t>(kCount));
  ASSERT_TRUE(PumpUntil(*client_, [&] { return bodies.size() == kCount; }));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(bodies[i], std::to_string(i));
  EXPECT_EQ(client_->InFlight(), 0u);
}

TEST_F(HttpClientTest, CancelledCompletionNeverRuns) {
  bool heldRan = false;
  HttpRequestId held = client_->Send(Get("/hold"), [&](HttpResponse) { heldRan = true; });
  // Cancel before it even started and after the server has it.
  HttpRequestId early = client_->Send(Get("/hello"), [&](HttpResponse) { heldRan = true; });
  client_->Cancel(early);
  // The one request seen is the held one; the other was cancelled before the first Pump.
  ASSERT_TRUE(PumpUntil(*client_, [&] { return server_.SeenCount() == 1; }));
  client_->Cancel(held);
  client_->Cancel(held);  // twice is harmless
  EXPECT_EQ(client_->InFlight(), 0u);
  gate_.Open();
  HttpResponse after = Fetch(Get("/hello"));
  EXPECT_TRUE(after.ok);
  // The gate is open now, so the late answer may arrive. The full fetch and these extra pumps give
  // a wrongly kept completion its chance to run.
  for (int i = 0; i < 100; ++i) client_->Pump();
  EXPECT_FALSE(heldRan);
}

TEST_F(HttpClientTest, CompletionMayCancelASiblingFinishedInTheSamePump) {
  // Failed sends all complete in the next Pump, so their order is known.
  bool secondRan = false;
  HttpRequestId second = 0;
  HttpRequest bad = Get("/hello");
  bad.headers = {{"Bad\nName", "x"}};
  // Captures second by reference: it is assigned only after this Send, but before the Pump in
  // which the completion runs.
  client_->Send(bad, [&](HttpResponse) { client_->Cancel(second); });
  second = client_->Send(bad, [&](HttpResponse) { secondRan = true; });
  client_->Pump();
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(client_->InFlight(), 0u);
}

TEST_F(HttpClientTest, CompletionMaySendTheNextRequest) {
  std::vector<std::string> order;
  std::function<void(int)> chain = [&](int step) {
    // Each completion sends the next request from inside Pump, so the client has to accept new
    // work while it is delivering. Steps 0 to 4 make five answers.
    client_->Send(Get("/echo/" + std::to_string(step)), [&, step](HttpResponse r) {
      order.push_back(r.body);
      if (step < 4) chain(step + 1);
    });
  };
  chain(0);
  ASSERT_TRUE(PumpUntil(*client_, [&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

TEST_F(HttpClientTest, ThrowingCompletionIsLoggedAndOthersStillRun) {
  LogCapture log;
  int delivered = 0;
  client_->Send(Get("/hello"), [&](HttpResponse) {
    ++delivered;
    throw std::runtime_error("handler bug");
  });
  client_->Send(Get("/hello"), [&](HttpResponse) { ++delivered; });
  // Reaching two means that the exception neither left Pump nor kept the other completion from
  // running.
  ASSERT_TRUE(PumpUntil(*client_, [&] { return delivered == 2; }));
  EXPECT_TRUE(log.Contains("handler bug"));
}

TEST_F(HttpClientTest, ClientMayBeDestroyedWithWorkPendingOrFromItsOwnCompletion) {
  bool ran = false;
  client_->Send(Get("/hold"), [&](HttpResponse) { ran = true; });
  ASSERT_TRUE(PumpUntil(*client_, [&] { return server_.SeenCount() >= 1; }));
  // Sent after the wait: pumping could otherwise deliver it before the client goes.
  client_->Send(Get("/hello"), [&](HttpResponse) { ran = true; });
  // Destroys the client with one request at the server and one not yet started; neither completion
  // may run then or later.
  client_.reset();
  gate_.Open();
  EXPECT_FALSE(ran);

  client_ = MakeCurlHttpClient();
  int delivered = 0;
  auto last = [&](HttpResponse) { ++delivered; };
  HttpRequest bad = Get("/hello");
  // An empty header name is refused, so both requests finish in the next Pump, in the order they
  // were sent.
  bad.headers = {{"", "x"}};
  client_->Send(bad, [&](HttpResponse) {
    ++delivered;
    // Destroys the client while its own Pump is still on the stack. Pump must not touch the client
    // after this returns, and the second completion is dropped, which leaves delivered at 1.
    client_.reset();
  });
  client_->Send(bad, last);
  client_->Pump();
  EXPECT_EQ(client_, nullptr);
  EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace engine
