// Dropping the connection of a request in flight, while the HTTP library's other threads open and
// close their own sockets (accepting, finishing replies, stopping a listener).
#include "devserver/connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

struct Loopback {
  int listener = -1, client = -1, server = -1;
  int listenPort = 0, clientPort = 0;

  Loopback() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) return;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    listenPort = ntohs(a.sin_port);
    client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    server = accept(listener, nullptr, nullptr);
    sockaddr_in c{};
    len = sizeof c;
    getsockname(client, reinterpret_cast<sockaddr*>(&c), &len);
    clientPort = ntohs(c.sin_port);
  }
  ~Loopback() {
    for (int fd : {server, client, listener})
      if (fd >= 0) close(fd);
  }
};

// The client sees the end of the stream at once: nothing was sent, the socket was shut down.
bool ClientSeesEnd(int fd) {
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char c;
  return recv(fd, &c, 1, 0) == 0;
}

TEST(DropConnectionTest, ShutsDownOnlyTheNamedConnection) {
  Loopback one, other;
  ASSERT_GE(one.server, 0);
  ASSERT_GE(other.server, 0);
  ASSERT_TRUE(lumora::devserver::DropConnection("127.0.0.1", one.clientPort, one.listenPort));
  EXPECT_TRUE(ClientSeesEnd(one.client));
  // The other connection still carries data.
  ASSERT_EQ(send(other.server, "x", 1, 0), 1);
  char c = 0;
  EXPECT_EQ(recv(other.client, &c, 1, 0), 1);
}

TEST(DropConnectionTest, UnknownEndpointsFindNothing) {
  Loopback one;
  ASSERT_GE(one.server, 0);
  EXPECT_FALSE(lumora::devserver::DropConnection("127.0.0.2", one.clientPort, one.listenPort));
  EXPECT_FALSE(lumora::devserver::DropConnection("127.0.0.1", one.clientPort, one.listenPort + 1));
  EXPECT_FALSE(lumora::devserver::DropConnection("127.0.0.1", one.clientPort + 1, one.listenPort));
}

// Other threads open and close descriptors all the while; under ThreadSanitizer a look at a
// descriptor another thread closes is a race, so the search must not touch descriptors.
TEST(DropConnectionTest, OtherThreadsClosingTheirSocketsMeanwhile) {
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    int fds[16];
    while (!stop) {
      for (int& fd : fds) fd = socket(AF_INET, SOCK_STREAM, 0);
      for (int fd : fds)
        if (fd >= 0) close(fd);
    }
  });
  for (int i = 0; i < 200; ++i) {
    Loopback one;
    ASSERT_GE(one.server, 0);
    EXPECT_TRUE(lumora::devserver::DropConnection("127.0.0.1", one.clientPort, one.listenPort)) << i;
    EXPECT_TRUE(ClientSeesEnd(one.client)) << i;
  }
  stop = true;
  churn.join();
}

}  // namespace
