// The client's Beast socket against the dev server's comment socket: the token is checked,
// comments reach everyone in the stream and the viewer count follows joins and leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/protocol/json.h"
#include "core/protocol/op_code.h"
#include "streams/ws_socket.h"
#include "tests/support/devserver_process.h"

namespace lumora::test {
namespace {

using testsupport::BackendFormBody;
using testsupport::BackendGetUrl;
using testsupport::DevServer;
using testsupport::HttpSession;

// StreamFor posts this same value as the password for each demo phone.
constexpr const char* kDemoPasswordMd5 = "e5e86212b9af265ceaa0d65f329d0f32";

// Turns the operation's text index into the number the URL helper takes; std::stoi throws if the
// text is not numeric.
int Wire(OpCode op) { return std::stoi(OpCodeIndex(op)); }

// What one socket heard, from its thread.
struct Inbox {
  // Guards the fields below, which the handlers write on the socket's thread while the test reads
  // them.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Json> messages;
  bool open = false, closed = false;

  // The handlers hold a pointer to this Inbox, so it has to outlive the socket they are given to.
  // The tests declare the inbox before the socket, and locals are destroyed in reverse order.
  WsSocketHandlers Handlers() {
    WsSocketHandlers h;
    h.onOpen = [this] {
      std::lock_guard lock(mu);
      open = true;
      cv.notify_all();
    };
    h.onMessage = [this](const std::string& text) {
      std::lock_guard lock(mu);
      // Text that is not JSON is dropped, so messages holds only parsed values.
      if (auto j = ParseJson(text)) messages.push_back(*j);
      cv.notify_all();
    };
    h.onClosed = [this] {
      std::lock_guard lock(mu);
      closed = true;
      cv.notify_all();
    };
    return h;
  }
  // Runs the predicate with mu held, so it may read the fields directly but must not lock mu
  // again. The predicate is tested before the first wait, so an event that came earlier still
  // counts; after ten seconds without success the result is false.
  template <class Pred>
  bool WaitFor(Pred pred) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return pred(); });
  }
  // Searches everything heard so far, so a comment is found even if other messages followed it.
  bool HasComment(const std::string& text) {
    return WaitFor([&] {
      for (auto& m : messages)
        if (m.value("action", "") == "new_message" && m.value("comment", "") == text) return true;
      return false;
    });
  }
  // Looks at the last message only. An earlier count of 1 therefore cannot satisfy a wait for the
  // count to fall back to 1 after someone leaves.
  bool HasCount(int n) {
    return WaitFor([&] {
      return !messages.empty() && messages.back().value("action", "") == "online" &&
             messages.back().value("count", -1) == n;
    });
  }
};

class LiveCommentsTest : public ::testing::Test {
 protected:
  // One server process serves the whole suite, so users and streams are shared between its tests.
  static void SetUpTestSuite() { server_ = std::make_unique<DevServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  // Signs in as a demo user and asks for stream 1: the socket address and the join message.
  static Json StreamFor(HttpSession& s, const std::string& phone) {
    auto login = s.PostForm(
        BackendGetUrl(server_->MainUrl(), Wire(OpCode::login)),
        BackendFormBody({{"phone", phone}, {"email", ""}, {"password", kDemoPasswordMd5}, {"os", "1"}}));
    EXPECT_TRUE(login.error.empty());
    // Sent on the session that has just logged in, so the order of the two requests matters.
    auto r = s.Get(BackendGetUrl(server_->MainUrl(), Wire(OpCode::get_live_stream), {{"id", "1"}}));
    auto j = ParseJson(r.body);
    EXPECT_TRUE(j && (*j)["result"] == 1) << r.body;
    // An unreadable reply gives an empty object, which lets the caller's own check fail instead of
    // dereferencing nothing.
    return j ? (*j)["response"] : Json::object();
  }
  // The token is a separate argument so that a test can join with real ids and a wrong token.
  static std::string Join(const Json& d, const std::string& token) {
    Json m = Json::object();
    m["action"] = "init";
    m["user_id"] = d["user_id"];
    m["stream_id"] = d["stream_id"];
    m["token"] = token;
    return m.dump();
  }

  static std::unique_ptr<DevServer> server_;
};
// Empty until SetUpTestSuite creates the server.
std::unique_ptr<DevServer> LiveCommentsTest::server_;

TEST_F(LiveCommentsTest, CommentsReachEveryoneInTheStreamAndCountsFollowTheViewers) {
  // Two sessions keep the two users' logins apart.
  HttpSession s1, s2;
  Json d1 = StreamFor(s1, "+79990000001"), d2 = StreamFor(s2, "+79990000002");
  ASSERT_TRUE(d1.contains("wss_comments"));
  ASSERT_EQ(d1["wss_comments"], d2["wss_comments"]);
  Inbox in1, in2;
  auto a = MakeBeastSocket(d1["wss_comments"], {});
  auto b = MakeBeastSocket(d2["wss_comments"], {});
  ASSERT_TRUE(a && b);
  a->Connect(in1.Handlers());
  ASSERT_TRUE(in1.WaitFor([&] { return in1.open; }));
  a->Send(Join(d1, d1["token"]));
  // Waiting for 1 before the second socket connects makes the later 2 a result of that second
  // join.
  ASSERT_TRUE(in1.HasCount(1));
  b->Connect(in2.Handlers());
  ASSERT_TRUE(in2.WaitFor([&] { return in2.open; }));
  b->Send(Join(d2, d2["token"]));
  ASSERT_TRUE(in2.HasCount(2));
  ASSERT_TRUE(in1.HasCount(2));

  // Within the raw string the backslashes are JSON escapes; the expected text below spells the
  // same quotes, backslash and line break as C++ escapes. The emoji checks a character of four
  // UTF-8 bytes.
  b->Send(R"({"action":"send_message","message":"Привет \"всем\" \\ 🎉\nвторая строка"})");
  ASSERT_TRUE(in1.HasComment("Привет \"всем\" \\ 🎉\nвторая строка"));
  ASSERT_TRUE(in2.HasComment("Привет \"всем\" \\ 🎉\nвторая строка"));
  {
    // The socket is still open and its thread may add messages, so the list is read under the
    // lock.
    std::lock_guard lock(in1.mu);
    const Json& m = in1.messages.back();
    EXPECT_EQ(m["user_id"], d2["user_id"]);
    EXPECT_NE(m["user_fio"], "");
  }
  // Garbage and unknown actions change nothing; the connection stays.
  a->Send("not json");
  a->Send(R"({"action":"shout","message":"x"})");
  a->Send(R"({"action":"send_message","message":"   "})");
  // Sent last on the same socket: its arrival shows that the connection survived the three
  // messages before it.
  a->Send(R"({"action":"send_message","message":"после мусора"})");
  ASSERT_TRUE(in2.HasComment("после мусора"));

  b->Close();
  ASSERT_TRUE(in2.WaitFor([&] { return in2.closed; }));
  // The count falls only when the server has noticed the leave, so it is awaited and not read at
  // once.
  ASSERT_TRUE(in1.HasCount(1));
  a->Close();
}

TEST_F(LiveCommentsTest, AJoinWithAnotherTokenIsRefusedAndHearsNothing) {
  HttpSession s1;
  Json d = StreamFor(s1, "+79990000003");
  // A wrong token and an empty one must end alike.
  for (const std::string& token : {std::string("0000"), std::string()}) {
    Inbox in;
    auto sock = MakeBeastSocket(d["wss_comments"], {});
    sock->Connect(in.Handlers());
    ASSERT_TRUE(in.WaitFor([&] { return in.open; }));
    sock->Send(Join(d, token));
    EXPECT_TRUE(in.WaitFor([&] { return in.closed; }));
    std::lock_guard lock(in.mu);
    // Not even the viewer count may arrive before the server closes the socket. The lock, declared
    // last, is released before the socket is destroyed, so a late handler can still take it.
    EXPECT_TRUE(in.messages.empty());
  }
}

}  // namespace
}  // namespace lumora::test
