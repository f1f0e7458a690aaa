/*
 * Tests the recovery from error 7, the back end's "not signed in" reply: the refused request is
 * followed by init_connection, a login with the stored credentials, and then the same request
 * again. In the first fixture the test plays the back end, answering each pending request by hand
 * before the next one appears. The second runs the same chain against a dev server process and
 * reads the order of requests from the log. Other cases cover what cuts the chain short, such as a
 * refused login or a destroyed requester.
 */
#include "core/silent_login.h"

#include <gtest/gtest.h>

#include "core/app_data.h"
#include "engine/core/log.h"
#include "request_fixture.h"
#include "tests/support/devserver_process.h"

namespace lumora {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Keys = std::vector<std::string>;

class SilentLoginTest : public test::RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    silent = &Add<SilentLogin>("SilentLogin");
    probe = &Add<test::ProbeRequest>("Probe");
    // The login body is built from these stored values; a case that needs no stored sign-in turns
    // the flag off itself.
    Server::SetIsUserLogined(true);
    Server::SetUserPhone("79990000001");
    Server::SetUserMail("demo@lumora.test");
    Server::SetUserPassword("secret1");
  }
  // The probe sends get_my_info with one entry; the back end says "not signed in".
  void RefusedRequest() {
    probe->SetRequestTypeAndResetData(RequestType::GET, OpCode::get_my_info);
    // The repeat is later checked for this entry, which shows that the data is replayed along with
    // the op code.
    probe->AddData("v", "1");
    probe->MakeRequest();
    Error(Only(), 7);
  }
  SilentLogin* silent = nullptr;
  test::ProbeRequest* probe = nullptr;
};

TEST_F(SilentLoginTest, ErrorSevenSignsInAgainAndRepeatsTheRequest) {
  RefusedRequest();
  // The component is reused meanwhile; the repeat is still the refused request.
  probe->SetRequestTypeAndResetData(RequestType::POST, OpCode::add_comment);
  probe->AddData("text", "other");
  EXPECT_EQ(silent->PreviousRequest(), probe);

  auto init = Only();
  EXPECT_EQ(Wire(init), "1");
  EXPECT_TRUE(IsGet(init));
  EXPECT_TRUE(DataOf(init).empty());
  Ok(init, R"({"version":"1.0"})");

  auto login = Only();
  EXPECT_EQ(Wire(login), "2");
  EXPECT_FALSE(IsGet(login));
  // Entries are compared in order and in escaped form, so @ appears as %40. The password travels
  // as its MD5 hash.
  EXPECT_EQ(DataOf(login), (Pairs{{"phone", "79990000001"},
                                  {"email", "demo%40lumora.test"},
                                  {"password", Server::MD5Hash("secret1")},
                                  {"os", "1"}}));
  Ok(login, R"({"user_id":"5"})");

  auto repeat = Only();
  EXPECT_EQ(Wire(repeat), OpCodeIndex(OpCode::get_my_info));
  EXPECT_EQ(DataOf(repeat), (Pairs{{"v", "1"}}));
  Ok(repeat, R"({"coins":"3"})");
  ASSERT_EQ(probe->responds.size(), 1u);
  // The op code is that of the refused request, although the component was set to add_comment in
  // the meantime.
  EXPECT_EQ(probe->responds[0].opCode, OpCode::get_my_info);
  EXPECT_TRUE(shell.popups.empty());
  EXPECT_TRUE(Pending().empty());
}

TEST_F(SilentLoginTest, GuestSignsInWithItsGuestId) {
  AppData::SetGuestMode(true);
  RefusedRequest();
  Ok(Only());
  auto login = Only();
  // Phone, mail and password are still stored by SetUp, but in guest mode none of them is sent.
  EXPECT_EQ(DataOf(login), (Pairs{{"guest_id", AppData::GetGuestUserId()}, {"os", "1"}}));
}

TEST_F(SilentLoginTest, RefusedAgainAfterSigningInGoesToTheSignInPage) {
  RefusedRequest();
  Ok(Only());
  Ok(Only());
  // The two answers above were for init_connection and login, so this refuses the repeat. A second
  // error 7 must not start another round.
  Error(Only(), 7);
  EXPECT_TRUE(Pending().empty());
  EXPECT_TRUE(shell.Saw("login_page"));
  // The user is told why the sign-in page is back, once.
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Требуется вход");
  EXPECT_EQ(shell.popups[0].infoText, "Сеанс завершён. Войдите в приложение снова");
}

TEST_F(SilentLoginTest, WithoutStoredSignInTheRequestIsDropped) {
  Server::SetIsUserLogined(false);
  RefusedRequest();
  Ok(Only());  // init_connection
  EXPECT_TRUE(Pending().empty());
  // The remembered request is cleared as well, so a later sign-in cannot send it by surprise.
  EXPECT_EQ(silent->PreviousRequest(), nullptr);
}

TEST_F(SilentLoginTest, SignInItselfRefusedDoesNotLoop) {
  RefusedRequest();
  Ok(Only());
  Error(Only(), 7);  // the silent login
  EXPECT_TRUE(Pending().empty());
  EXPECT_TRUE(shell.Saw("login_page"));
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Требуется вход");
}

TEST_F(SilentLoginTest, RequesterDestroyedMeanwhile) {
  RefusedRequest();
  probe->GetNode().Destroy();
  // init_connection and login still run to their end; only the repeat is left out, as its
  // requester is gone.
  Ok(Only());
  Ok(Only());
  EXPECT_TRUE(Pending().empty());
}

TEST_F(SilentLoginTest, HookOnlyWhileEnabled) {
  EXPECT_TRUE(SilentLogin::TrySilentLogin);
  silent->SetEnabled(false);
  EXPECT_FALSE(SilentLogin::TrySilentLogin);
  // Enabled again first, so that the last check shows destruction clearing the hook and not the
  // earlier disabling.
  silent->SetEnabled(true);
  silent->GetNode().Destroy();
  Frame();
  EXPECT_FALSE(SilentLogin::TrySilentLogin);
}

// The real back end: a client without a session cookie is refused with error 7.
class SilentLoginAgainstDevServer : public test::ClientFixture {
 protected:
  // One server process serves the whole suite, so a test clears leftover faults before it starts.
  static void SetUpTestSuite() { dev = new testsupport::DevServer(); }
  static void TearDownTestSuite() {
    delete dev;
    dev = nullptr;
  }
  static inline testsupport::DevServer* dev = nullptr;
  test::FakeShell shell;
};

TEST_F(SilentLoginAgainstDevServer, ErrorSevenGivesInitLoginAndTheSameRequest) {
  dev->ClearFaults();
  StartServer({dev->MainUrl(), dev->BackupUrl(), dev->MainUrl(), dev->BackupUrl()});
  scene->Root().CreateChild("SilentLogin").AddComponent<SilentLogin>();
  auto& probe = scene->Root().CreateChild("Probe").AddComponent<test::ProbeRequest>();
  Server::SetIsUserLogined(true);
  Server::SetUserPhone("79990000001");
  Server::SetUserPassword("secret1");

  engine::LogCapture log;
  probe.SetRequestTypeAndResetData(RequestType::GET, OpCode::get_my_info);
  probe.MakeRequest();
  ASSERT_TRUE(RunUntil([&] { return !probe.responds.empty(); }));
  std::vector<std::string> sent;
  // The prefix is 25 characters long, so the text from there up to the semicolon is the op code
  // name, for example "login".
  for (auto& line : log.Lines())
    if (line.rfind("[SERVER] Request:op_code=", 0) == 0) sent.push_back(line.substr(25, line.find(';') - 25));
  EXPECT_EQ(sent, (Keys{"get_my_info", "init_connection", "login", "get_my_info"}));
  EXPECT_EQ(probe.responds[0].opCode, OpCode::get_my_info);
  // The requester does hear of the first refusal, even though the request succeeds in the end.
  EXPECT_EQ(probe.errors.size(), 1u);
  EXPECT_TRUE(shell.popups.empty());
}

}  // namespace
}  // namespace lumora
