// The client against the local back end over real HTTP.
#include <gtest/gtest.h>

#include "client_fixture.h"
#include "core/uri.h"
#include "tests/support/devserver_process.h"

namespace lumora {
namespace {

// One back end serves the whole suite, and SetUp clears its faults so that a fault left by one
// test cannot reach the next.
class AgainstDevServer : public test::ClientFixture {
 protected:
  static void SetUpTestSuite() { dev = new testsupport::DevServer(); }
  static void TearDownTestSuite() {
    delete dev;
    dev = nullptr;
  }
  void SetUp() override {
    ClientFixture::SetUp();
    dev->ClearFaults();
    StartServer({dev->MainUrl(), dev->BackupUrl(), dev->MainUrl(), dev->BackupUrl()});
  }

  // Records the callbacks of one request in the order they come. The callbacks share ownership of
  // it, so one that runs after the test has stopped waiting still has a live object to write to.
  struct Outcome {
    std::vector<std::string> events;
    Json response;
    // "complete" marks the end of an attempt, not of the request, and comes a second time after a
    // fail-over. The request has ended once some other event is present.
    bool Ended() const {
      for (auto& e : events)
        if (e != "complete") return true;
      return false;
    }
  };
  std::shared_ptr<Outcome> Send(OpCode op, RequestType type = RequestType::GET, DataMap data = {}) {
    auto out = std::make_shared<Outcome>();
    Server::MakeRequest(type,
                        Server::RequestData(
                            type, op, std::move(data),
                            [out](OpCode, Server::Reply r) {
                              out->events.push_back("success");
                              // A success can come without a response object; a null Json is
                              // stored then.
                              out->response = r ? *r : Json();
                            },
                            [out](OpCode, const Json& e) {
                              // The code is read as text, giving events such as "error:7", with
                              // "?" when the error has no readable code.
                              out->events.push_back("error:" + TextFormAt(e, "code").value_or("?"));
                            },
                            [out](OpCode) { out->events.push_back("timeout"); }),
                        {}, [out] { out->events.push_back("complete"); });
    return out;
  }
  std::shared_ptr<Outcome> SendAndWait(OpCode op, RequestType type = RequestType::GET, DataMap data = {}) {
    auto out = Send(op, type, std::move(data));
    // The operation name is added to the failure message, because several tests wait here more
    // than once.
    EXPECT_TRUE(RunUntil([&] { return out->Ended(); })) << OpCodeName(op);
    return out;
  }
  static inline testsupport::DevServer* dev = nullptr;
};

TEST_F(AgainstDevServer, PhoneLoginAppliesTheSessionSideEffects) {
  DataMap d;
  d.Set("phone", EscapeDataString("79990000001"));
  d.Set("email", "");
  d.Set("password", Server::MD5Hash("secret1"));
  d.Set("os", "1");
  auto out = SendAndWait(OpCode::login, RequestType::POST, d);
  ASSERT_EQ(out->events, (std::vector<std::string>{"complete", "success"}));
  EXPECT_TRUE(Server::IsUserLogined());
  // "unregistred" is what UserId gives while no user is stored, so a different value shows that
  // the login reply was applied.
  EXPECT_NE(Server::UserId(), "unregistred");

  auto info = SendAndWait(OpCode::get_my_info);
  ASSERT_EQ(info->events.back(), "success");
  UserData::SetUserData(info->response);
  EXPECT_TRUE(UserData::UserBalance().has_value());

  auto bye = SendAndWait(OpCode::logout);
  EXPECT_EQ(bye->events.back(), "success");
  EXPECT_FALSE(Server::IsUserLogined());
  // After logout the back end refuses the same request it answered before, so the session has
  // ended on its side as well as in the client.
  EXPECT_EQ(SendAndWait(OpCode::get_my_info)->events.back(), "error:7");
}

TEST_F(AgainstDevServer, WrongPasswordAndUnknownOperation) {
  DataMap d;
  d.Set("phone", "79990000001");
  d.Set("email", "");
  d.Set("password", Server::MD5Hash("wrong"));
  d.Set("os", "1");
  EXPECT_EQ(SendAndWait(OpCode::login, RequestType::POST, d)->events.back(), "error:3");
  EXPECT_FALSE(Server::IsUserLogined());
  // Value 0 goes out as number 0, which the back end answers with an error; that is still a
  // readable reply, so it ends the request.
  EXPECT_EQ(SendAndWait(static_cast<OpCode>(0))->events.back(), "error:1");
}

TEST_F(AgainstDevServer, FirstFailureGoesToTheBackupAndTheNextRequestToMainAgain) {
  dev->SetFault("get_config", "close", 0, 1, "main");
  auto out = SendAndWait(OpCode::get_config);
  // The first "complete" is the attempt cut off on main, the second the one answered by the
  // backup.
  EXPECT_EQ(out->events, (std::vector<std::string>{"complete", "complete", "success"}));
  // The fail-over belonged to that request: the next one starts on main.
  dev->ClearFaults();
  // With the backup broken, a request that started there would record a failed attempt first. A
  // single "complete" shows that it went to main.
  dev->SetFault("get_countries", "http500", 0, -1, "backup");
  EXPECT_EQ(SendAndWait(OpCode::get_countries)->events, (std::vector<std::string>{"complete", "success"}));
}

TEST_F(AgainstDevServer, FailureOnBothReportsOneTimeout) {
  dev->SetFault("get_config", "http500", 0, -1, "both");
  auto out = SendAndWait(OpCode::get_config);
  EXPECT_EQ(out->events, (std::vector<std::string>{"complete", "complete", "timeout"}));
  dev->ClearFaults();
  // Only the backup is broken now, so success at the first attempt shows that the double failure
  // did not leave the client there.
  dev->SetFault("get_countries", "notjson", 0, -1, "backup");
  EXPECT_EQ(SendAndWait(OpCode::get_countries)->events, (std::vector<std::string>{"complete", "success"}));
}

TEST_F(AgainstDevServer, OverrideUrlIsUsedForTheRetryToo) {
  Server::SetRequestsAddress(dev->BackupUrl());
  // The override stands in for both addresses, so the fault is set on the server it points to. It
  // spoils the first attempt, and the retry succeeds.
  dev->SetFault("get_config", "close", 0, 1, "backup");
  auto out = SendAndWait(OpCode::get_config);
  EXPECT_EQ(out->events, (std::vector<std::string>{"complete", "complete", "success"}));
}

// A server that accepts and never answers: the request's time limit ends it like an outage.
TEST_F(AgainstDevServer, ARequestPastItsTimeLimitFailsOver) {
  // The limit is static and applies to later requests too, so it is saved and put back; a limit of
  // 300 ms could cut off slow replies in other tests.
  const long saved = Server::requestTimeoutMs;
  Server::requestTimeoutMs = 300;
  // The delay has to outlast the limit of 300 ms by far, so that the attempt on main ends by
  // expiry and not by a late reply.
  dev->SetFault("get_config", "delay", 5000, 1, "main");
  auto out = SendAndWait(OpCode::get_config);
  Server::requestTimeoutMs = saved;
  EXPECT_EQ(out->events, (std::vector<std::string>{"complete", "complete", "success"}));
}

TEST_F(AgainstDevServer, MalformedAndErrorFaults) {
  struct Case {
    const char* kind;
    int value;
    std::vector<std::string> events;
  } cases[] = {
      // not an envelope: a failed attempt, so the backup is asked
      {"notjson", 0, {"complete", "complete", "success"}},
      {"error", 18, {"complete", "error:18"}},
      {"delay", 200, {"complete", "success"}},
  };
  for (auto& c : cases) {
    dev->ClearFaults();
    // The first attempt uses the fault up, so the backup answers normally although the fault is
    // set for both hosts. An error envelope counts as an answer and causes no retry, unlike the
    // body that is not JSON.
    dev->SetFault("get_config", c.kind, c.value, 1, "both");
    auto out = Send(OpCode::get_config);
    RunUntil([&] { return out->Ended() || (c.events.size() == 1 && !out->events.empty()); });
    EXPECT_EQ(out->events, c.events) << c.kind;
  }
}

}  // namespace
}  // namespace lumora
