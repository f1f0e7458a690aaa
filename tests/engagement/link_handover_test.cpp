// Links handed from a second start to the running app: the message rules, and the socket's
// round trip with its refusals.
#include "engagement/link_handover.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lumora {
namespace {

namespace fs = std::filesystem;
using handover::SendResult;

// Checks the message format, then runs a listener and its clients over a Unix socket in a
// temporary directory. ParseMessage is tested alone on a table of inputs, while HandoverTest gives
// each test its own directory, from which handover::SocketPath derives the socket's path. The
// listener takes connections and hands over links when Poll is called, so both client helpers must
// keep polling while an exchange is under way. SendPolled uses the real Send from a second thread,
// and RawExchange writes arbitrary bytes that Send would not produce.
TEST(HandoverMessage, OnlyOneCleanLineWithThePrefixCarriesALink) {
  const std::string link = "https://lumora.local/p/Zz9?feature=play&channel=14&stage=%D0%9E";
  struct Case {
    std::string message;
    std::optional<std::string> link;
  } cases[] = {
      {handover::Message(link), link},
      {"open-link lumora://lumora.local/i/abc\n", "lumora://lumora.local/i/abc"},
      {"open-link https://lumora.local/p/Я\n", "https://lumora.local/p/Я"},  // raw UTF-8 is no control byte
      {"open-link " + link, std::nullopt},                                   // cut short: no newline
      {"open-link \n", std::nullopt},
      {"open-link a\nopen-link b\n", std::nullopt},
      {"open-link a\rb\n", std::nullopt},
      {std::string("open-link a\0b\n", 14), std::nullopt},
      {"open-link a\x7f\n", std::nullopt},
      {"OPEN-LINK a\n", std::nullopt},
      {"run /bin/sh\n", std::nullopt},
      {"", std::nullopt},
      {"open-link " + std::string(handover::kMaxLink, 'a') + "\n", std::string(handover::kMaxLink, 'a')},
      {"open-link " + std::string(handover::kMaxLink + 1, 'a') + "\n", std::nullopt},
  };
  // Only the first 40 bytes are printed on failure, because two rows are longer than kMaxLink.
  for (const auto& c : cases) EXPECT_EQ(handover::ParseMessage(c.message), c.link) << c.message.substr(0, 40);
}

class HandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and neighbouring tests from meeting on one
    // socket path.
    dir = fs::temp_directory_path() / ("lumora-handover-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that ended early may have left a directory of the same name
    // with a socket in it.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Sends from a thread while the listener is polled here, as the frame loop would.
  SendResult SendPolled(LinkHandoverListener& listener, const std::string& url,
                        std::vector<std::string>& got) {
    // Atomic because the sender thread sets it while the loop below reads it. The plain result
    // needs no such care, since it is read only after join.
    std::atomic<bool> finished{false};
    SendResult result = SendResult::Failed;
    std::thread sender([&] {
      std::string error;
      result = handover::Send(dir.string(), url, &error);
      finished = true;
    });
    // Limits the polling to ten seconds, so a Send that gets no answer does not keep this loop
    // turning.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished && std::chrono::steady_clock::now() < until) {
      listener.Poll([&](const std::string& u) { got.push_back(u); });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Must come before result is read: join orders the thread's write before the return, and the
    // thread also holds references to locals of this function.
    sender.join();
    return result;
  }

  // A raw client: writes bytes, closes its sending side and returns what came back.
  std::string RawExchange(LinkHandoverListener& listener, const std::string& bytes,
                          std::vector<std::string>& got) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = handover::SocketPath(dir.string());
    // The address was zeroed above and at most size - 1 bytes are copied, so the path stays
    // terminated even if it were cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // MSG_NOSIGNAL turns a connection closed by the listener into an error return, where SIGPIPE
    // would end the whole test program.
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ::shutdown(fd, SHUT_WR);
    // Client and listener share this thread, so the bytes wait in the socket's buffer until Poll
    // picks them up. Fifty rounds with 2 ms pauses give the listener at least 100 ms.
    for (int i = 0; i < 50; ++i) {
      listener.Poll([&](const std::string& u) { got.push_back(u); });
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    char buf[16];
    // One second at most for the answer, so a listener that keeps the connection open in silence
    // cannot hang the test.
    const timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ::close(fd);
    // A closed connection (0) and a timeout or error (-1) both come back as an empty string, which
    // the tests read as "not acknowledged".
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  fs::path dir;
};

TEST_F(HandoverTest, ALinkReachesTheRunningAppThroughAnOwnerOnlySocket) {
  LinkHandoverListener listener;
  std::string error;
  ASSERT_TRUE(listener.Listen(dir.string(), &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(handover::SocketPath(dir.string()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask drops the file type bits. 0600 leaves reading and writing to the owner and nothing to
  // group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::vector<std::string> got;
  const std::string link = "https://lumora.local/p/Zz9?feature=play&channel=14&stage=%D0%9E%D1%80";
  EXPECT_EQ(SendPolled(listener, link, got), SendResult::Delivered);
  EXPECT_EQ(got, std::vector<std::string>{link});
  // The socket serves every later start, not just the first.
  EXPECT_EQ(SendPolled(listener, "lumora://lumora.local/i/abc", got), SendResult::Delivered);
  // got is not cleared between the sends, so two entries mean one delivery for each.
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(HandoverTest, AMalformedMessageIsIgnoredAndNotAcknowledged) {
  LinkHandoverListener listener;
  ASSERT_TRUE(listener.Listen(dir.string(), nullptr));
  std::vector<std::string> got;
  // Two lines in one message deliver neither link, not even the first.
  EXPECT_EQ(RawExchange(listener, "open-link a\nopen-link b\n", got), "");
  EXPECT_EQ(RawExchange(listener, std::string(handover::kMaxLink * 3, 'x'), got), "");
  // Checked before the good message, because got collects over all three exchanges.
  EXPECT_TRUE(got.empty());
  // ...and the listener goes on taking good ones.
  EXPECT_EQ(RawExchange(listener, "open-link lumora://lumora.local/i/abc\n", got), "ok\n");
  EXPECT_EQ(got, std::vector<std::string>{"lumora://lumora.local/i/abc"});
}

TEST_F(HandoverTest, WithoutARunningAppTheLinkStaysWithTheNewStart) {
  std::string error;
  // A directory without a socket and a directory that does not exist give the same answer, NoApp,
  // and not Failed.
  EXPECT_EQ(handover::Send(dir.string(), "lumora://x/i/a", &error), SendResult::NoApp);
  EXPECT_EQ(handover::Send((dir / "missing").string(), "lumora://x/i/a", &error), SendResult::NoApp);

  // A socket left by an app that crashed answers nobody: it is replaced.
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = handover::SocketPath(dir.string());
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // bind creates the socket file and close does not remove it, so the path stays behind with
    // nobody listening, as after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  EXPECT_EQ(handover::Send(dir.string(), "lumora://x/i/a", &error), SendResult::NoApp);
  LinkHandoverListener listener;
  // Listen must succeed although the path is taken, since bind alone would fail with "address in
  // use".
  EXPECT_TRUE(listener.Listen(dir.string(), &error)) << error;
}

TEST_F(HandoverTest, ASecondListenerOrAFileInTheWayIsRefused) {
  LinkHandoverListener first;
  ASSERT_TRUE(first.Listen(dir.string(), nullptr));
  LinkHandoverListener second;
  std::string error;
  EXPECT_FALSE(second.Listen(dir.string(), &error));
  EXPECT_NE(error.find("another instance"), std::string::npos) << error;
  // The refused one has not taken the socket away from the first.
  std::vector<std::string> got;
  EXPECT_EQ(SendPolled(first, "lumora://x/i/a", got), SendResult::Delivered);

  const fs::path other = dir / "other";
  fs::create_directories(other);
  // An ordinary file at the socket's path, unlike the dead socket above, must not be replaced.
  std::ofstream(handover::SocketPath(other.string())) << "data";
  LinkHandoverListener third;
  EXPECT_FALSE(third.Listen(other.string(), &error));
  std::ifstream in(handover::SocketPath(other.string()));
  std::string kept;
  in >> kept;
  // Listen returning false is not enough: the file's content shows that it was not deleted or
  // overwritten on the way.
  EXPECT_EQ(kept, "data");
}

TEST_F(HandoverTest, TheSocketGoesWithTheListener) {
  {
    // The inner block ends the listener's life before the check, so it is the destructor that has
    // to remove the socket file.
    LinkHandoverListener listener;
    ASSERT_TRUE(listener.Listen(dir.string(), nullptr));
  }
  EXPECT_FALSE(fs::exists(handover::SocketPath(dir.string())));
}

}  // namespace
}  // namespace lumora
