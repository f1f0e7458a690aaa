// Signing out through the hub: silent_logout leaves before the scene restarts, the restart waits
// for it (briefly), and the session cookie goes with the stores.
#include <gtest/gtest.h>

#include "core/silent_logout.h"
#include "tests/core/fake_http.h"
#include "ui/ui_shell.h"
#include "ui_fixture.h"

namespace lumora {
namespace {

class SignOutFlow : public test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    auto& services = scene->Root().CreateChild("Services");
    services.AddComponent<Server>(http, Server::Urls{"http://main/backend/", "http://backup/backend/",
                                                     "http://main/backend/", "http://backup/backend/"});
    services.AddComponent<SilentLogout>();
    shell.Install();
    Frame();
    prefs->SetString("language", "Russian");
    Server::SetIsUserLogined(true);
  }
  void TearDown() override {
    Shell::Install(nullptr);
    UiFixture::TearDown();
  }
  std::vector<size_t> InFlight() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (!http.sent[i].finished) out.push_back(i);
    return out;
  }
  std::string Wire(size_t i) const {
    return http.sent.at(i).request.url.substr(http.sent[i].request.url.find('=') + 1);
  }
  void Answer(size_t i, const std::string& body) {
    http.Answer(i, body);
    Frame();
  }
  bool SignedOut() const { return !prefs->HasKey("language") && restarts == 1 && http.cookiesCleared == 1; }

  test::FakeHttp http;
  UiShell shell;
};

TEST_F(SignOutFlow, TheRestartWaitsForSilentLogout) {
  hub->Logout();
  auto sent = InFlight();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Wire(sent[0]), "9");
  // Nothing is torn down while the request is on its way, and a second tap sends nothing more.
  hub->Logout();
  Frame(0.5);
  EXPECT_EQ(InFlight().size(), 1u);
  EXPECT_EQ(restarts, 0);
  EXPECT_TRUE(prefs->HasKey("language"));
  Answer(sent[0], R"({"result":1,"response":{}})");
  EXPECT_TRUE(SignedOut());
}

TEST_F(SignOutFlow, AnUnansweredSignOutRestartsAfterAShortWait) {
  hub->Logout();
  ASSERT_EQ(InFlight().size(), 1u);
  for (int i = 0; i < 60 * (SilentLogout::kSignOutWaitSeconds + 0.5); ++i) Frame();
  EXPECT_TRUE(SignedOut());
}

// The menu's full sign-out: logout first; its reply signs out through the hub, which tells the
// back end with silent_logout and restarts only once that has ended.
TEST_F(SignOutFlow, LogoutReplySignsOutThroughTheHub) {
  ASSERT_TRUE(SilentLogout::Logout(false));
  auto first = InFlight();
  ASSERT_EQ(first.size(), 1u);
  Answer(first[0], R"({"result":1,"response":{}})");
  auto second = InFlight();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(Wire(second[0]), "9");
  EXPECT_EQ(restarts, 0);
  Answer(second[0], R"({"result":1,"response":{}})");
  EXPECT_TRUE(SignedOut());
}

}  // namespace
}  // namespace lumora
