// The live-comment socket client: its two messages byte for byte, one connection per stream,
// and the queue the socket's thread fills and the main thread drains.
#include "streams/websockets_server.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/log.h"
#include "tests/streams/streams_fixture.h"

namespace lumora::test {
namespace {

// The arguments are the user, the stream and the token. The whole text is compared, so a change in
// key order or an added blank fails even though the JSON would mean the same.
TEST(StreamMessages, JoinIsExactlyTheFourKeysInOrderWithoutBlanks) {
  EXPECT_EQ(WebSocketsServer::JoinMessage("7", "12", "abc"),
            R"({"action":"init","user_id":"7","stream_id":"12","token":"abc"})");
  // Values are escaped, never spliced: a quote in a token cannot add a key.
  EXPECT_EQ(WebSocketsServer::JoinMessage("7", "1", "a\",\"x\":\"y"),
            R"({"action":"init","user_id":"7","stream_id":"1","token":"a\",\"x\":\"y"})");
}

TEST(StreamMessages, CommentsGoOutAsValidJsonWhateverTheyHold) {
  const std::vector<std::string> texts = {
      "Привет",
      "say \"hi\"",
      "back\\slash",
      "two\nlines\r\n",
      "tab\tand \x01 control",
      "emoji 🎉👍🏽",
      "",
      std::string(100000, 'x'),
      "\xff\xfe broken UTF-8",
  };
  for (const auto& text : texts) {
    const std::string msg = WebSocketsServer::CommentMessage(text);
    auto parsed = ParseJson(msg);
    ASSERT_TRUE(parsed && parsed->is_object()) << msg.substr(0, 80);
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ(parsed->begin().key(), "action");
    EXPECT_EQ((*parsed)["action"], "send_message");
    // Broken UTF-8 cannot come back byte for byte from valid JSON, so for that text only the form
    // of the message is checked.
    if (text.find('\xff') == std::string::npos) {
      EXPECT_EQ((*parsed)["message"], text);
    }
    // rfind from position 0 asks whether the message starts with this prefix. It pins the key
    // order and the lack of blanks on the wire, which the parsed object no longer shows.
    EXPECT_EQ(msg.rfind(R"({"action":"send_message","message":")", 0), 0u) << msg.substr(0, 80);
  }
}

class SocketClientTest : public StreamsFixture {
 protected:
  void SetUp() override {
    StreamsFixture::SetUp();
    client = &Add<WebSocketsServer>("Socket");
    UseFakeSockets(*client);
    // The callbacks record instead of drawing. A comment without a usable text becomes "?", so it
    // would show up in a comparison, and the thread ids let the threading test prove where the
    // callbacks ran.
    client->getCommentData = [this](const Json& m) {
      comments.push_back(TextFormAt(m, "comment").value_or("?"));
      threads.push_back(std::this_thread::get_id());
    };
    client->onlineData = [this](const std::string& c) { counts.push_back(c); };
  }
  void Open() {
    ASSERT_NE(socket, nullptr);
    socket->handlers.onOpen();
  }
  // Only hands the text over as the socket's thread would; the callbacks run later, when the queue
  // is drained.
  void Receive(const std::string& text) { socket->handlers.onMessage(text); }

  WebSocketsServer* client = nullptr;
  std::vector<std::string> comments, counts;
  std::vector<std::thread::id> threads;
};

TEST_F(SocketClientTest, JoinsOnceOpenAndTheSameStreamAgainKeepsTheConnection) {
  // Connect takes the address, the token, the stream and then the user, while the join lists the
  // user first: "5" becomes stream_id and "9" user_id.
  client->Connect("ws://h/c", "tok", "5", "9");
  EXPECT_TRUE(Sent().empty());  // nothing before the socket is open
  Open();
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0], R"({"action":"init","user_id":"9","stream_id":"5","token":"tok"})");
  client->Connect("ws://h/c", "tok", "5", "9");
  EXPECT_EQ(socketsMade, 1);
  EXPECT_EQ(Sent().size(), 1u);
  // Another stream closes the first connection and opens its own.
  FakeSocket* first = socket;
  client->Connect("ws://h/c", "tok2", "6", "9");
  EXPECT_EQ(socketsMade, 2);
  EXPECT_FALSE(first->IsAlive());
  Open();
  EXPECT_EQ(Sent().back(), R"({"action":"init","user_id":"9","stream_id":"6","token":"tok2"})");
}

TEST_F(SocketClientTest, ADroppedSocketStaysDroppedUntilTheStreamIsAskedForAgain) {
  client->Connect("ws://h/c", "tok", "5", "9");
  Open();
  client->SendText("one");
  // Only the flag changes and no handler is called, so the client has to notice the loss by asking
  // IsAlive.
  socket->alive = false;  // the peer went away
  client->SendText("lost");
  // The join and "one"; the text sent after the drop is neither passed on nor kept for later.
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[1], R"({"action":"send_message","message":"one"})");
  Frame();
  EXPECT_EQ(socketsMade, 1);  // no reconnection of its own
  // The same call leaves a live connection alone, but here the socket is dead, so a new one is
  // made.
  client->Connect("ws://h/c", "tok", "5", "9");
  EXPECT_EQ(socketsMade, 2);
}

TEST_F(SocketClientTest, BadMessagesAreIgnoredAndTheRestHandledInOrder) {
  client->Connect("ws://h/c", "tok", "5", "9");
  Open();
  // Of the ten texts, four get through: the two comments and the counts 3 and "4", which both
  // arrive as text whether sent as a number or a string. An online message without a count is
  // skipped.
  for (const char* text : {"not json", "[1,2]", R"({"comment":"no action"})", R"({"action":"other"})",
                           R"({"action":7})", R"({"action":"new_message","comment":"a","user_fio":" "})",
                           R"({"action":"online"})", R"({"action":"online","count":3})",
                           R"({"action":"online","count":"4"})", R"({"action":"new_message","comment":"b"})"})
    Receive(text);
  EXPECT_TRUE(comments.empty());  // nothing before the frame drains the queue
  Frame();
  EXPECT_EQ(comments, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(counts, (std::vector<std::string>{"3", "4"}));
}

TEST_F(SocketClientTest, MessagesAfterCloseAreDropped) {
  client->Connect("ws://h/c", "tok", "5", "9");
  Open();
  // The copy stands for a socket thread that still delivers a message after the main thread has
  // closed the connection.
  auto handlers = socket->handlers;
  client->CloseConnection();
  handlers.onMessage(R"({"action":"new_message","comment":"late"})");
  Frame();
  EXPECT_TRUE(comments.empty());
}

// Run under TSan: the socket's thread only fills the queue; every callback runs on the main
// thread, in arrival order, none lost.
TEST_F(SocketClientTest, QueuedMessagesFromTheSocketThreadAreDispatchedInOrderOnTheMainThread) {
  client->Connect("ws://h/c", "tok", "5", "9");
  constexpr int kMessages = 5000;
  std::atomic<bool> done{false};
  // Copied before the thread starts, so the producer never reads the fixture's `socket` pointer.
  // The result vectors need no lock, as only Dispatch on this thread leads to them.
  auto handlers = socket->handlers;
  std::thread producer([&] {
    handlers.onOpen();
    for (int i = 0; i < kMessages; ++i) {
      handlers.onMessage(R"({"action":"new_message","comment":")" + std::to_string(i) + "\"}");
      // Junk between the good messages must neither stop the queue nor shift the order or the
      // count.
      if (i % 7 == 0) handlers.onMessage("garbage");
    }
    done = true;
  });
  while (!done) client->Dispatch();
  producer.join();
  // Messages queued after the loop's last drain may still be waiting when `done` is seen, so one
  // more pass follows the join.
  client->Dispatch();
  ASSERT_EQ(comments.size(), static_cast<size_t>(kMessages));
  for (int i = 0; i < kMessages; ++i) ASSERT_EQ(comments[i], std::to_string(i));
  for (auto id : threads) ASSERT_EQ(id, std::this_thread::get_id());
}

TEST_F(SocketClientTest, AnAddressThatIsNotASocketOpensNothing) {
  client->makeSocket = [](const std::string& url) { return MakeBeastSocket(url, {}); };
  engine::LogCapture log;
  // In turn: empty, another scheme, no host, user information, a port out of range and a blank in
  // the target. Each is refused with one log line, hence the 6 below.
  for (const char* url : {"", "http://h/x", "ws://", "ws://user@h/", "ws://h:99999999/", "ws://h/a b"})
    client->Connect(url, "t", "1", "1");
  EXPECT_FALSE(client->IsAlive());
  EXPECT_EQ(log.Count("[WS] Error Received: not a ws or wss address"), 6u);
  client->SendText("x");  // dropped silently
}

TEST(WsUrlTest, AddressesSplitIntoHostPortAndTarget) {
  struct Case {
    const char* url;
    bool secure;
    const char* host;
    const char* port;
    const char* target;
  };
  // A missing port becomes 80, or 443 for wss, and a missing path becomes "/", also in front of a
  // bare query. The scheme is matched in either case, and an IPv6 host loses its brackets.
  const Case cases[] = {
      {"ws://127.0.0.1:8090/comments", false, "127.0.0.1", "8090", "/comments"},
      {"wss://live.example/ws?x=1", true, "live.example", "443", "/ws?x=1"},
      {"WS://h", false, "h", "80", "/"},
      {"ws://h?room=2", false, "h", "80", "/?room=2"},
      {"ws://[::1]:9000/c", false, "::1", "9000", "/c"},
  };
  for (const auto& c : cases) {
    auto u = ParseWsUrl(c.url);
    ASSERT_TRUE(u) << c.url;
    EXPECT_EQ(u->secure, c.secure) << c.url;
    EXPECT_EQ(u->host, c.host) << c.url;
    EXPECT_EQ(u->port, c.port) << c.url;
    EXPECT_EQ(u->target, c.target) << c.url;
  }
}

}  // namespace
}  // namespace lumora::test
