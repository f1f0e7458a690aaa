// Sign-out tells the back end before the scene goes: silent_logout must leave, and the caller
// waits for it to end (or for a short while at most) before restarting.
#include <gtest/gtest.h>

#include "core/silent_logout.h"
#include "request_fixture.h"

namespace lumora {
namespace {

class SignOutTest : public test::RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    logout = &Add<SilentLogout>("Logout");
  }
  bool Start() {
    return SilentLogout::SignOut([this] { ++done; });
  }
  SilentLogout* logout = nullptr;
  int done = 0;
};

TEST_F(SignOutTest, WaitsForSilentLogoutToEndWhateverItsOutcome) {
  struct Case {
    const char* name;
    std::function<void(size_t)> end;
  } cases[] = {
      {"answered", [this](size_t i) { Ok(i); }},
      {"refused", [this](size_t i) { Error(i, 5); }},
      {"not signed in there", [this](size_t i) { Error(i, 7); }},
      {"unreachable", [this](size_t i) { Unreachable(i); }},
      {"not JSON",
       [this](size_t i) {
         Answer(i, "<html></html>");
         Answer(Only(), "<html></html>");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    done = 0;
    shell.popups.clear();
    ASSERT_TRUE(Start());
    const size_t sent = Only();
    EXPECT_EQ(Wire(sent), "9");
    EXPECT_TRUE(IsGet(sent));
    EXPECT_TRUE(DataOf(sent).empty());
    Wait(0.5);
    EXPECT_EQ(done, 0) << "gave up before silent_logout ended";
    c.end(sent);
    EXPECT_EQ(done, 1);
    // Nothing more: no retries, no silent sign-in, no popup over the restart.
    Wait(SilentLogout::kSignOutWaitSeconds + 1);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(Pending().empty());
    EXPECT_TRUE(shell.popups.empty());
  }
}

TEST_F(SignOutTest, ABackEndThatDoesNotAnswerHoldsTheSignOutOnlyBriefly) {
  ASSERT_TRUE(Start());
  auto sent = Only();
  Wait(SilentLogout::kSignOutWaitSeconds - 0.2);
  EXPECT_EQ(done, 0);
  Wait(0.4);
  EXPECT_EQ(done, 1);
  Ok(sent);  // a late reply changes nothing
  EXPECT_EQ(done, 1);
}

// What the ending session still had in flight is dropped, so no reply of it lands (a popup, a
// page) while the sign-out waits.
TEST_F(SignOutTest, RequestsOfTheEndingSessionAreAbandoned) {
  auto& probe = Add<test::ProbeRequest>("Probe");
  probe.SetRequestTypeAndResetData(RequestType::GET, OpCode::get_notifications);
  probe.MakeRequest();
  ASSERT_EQ(Pending().size(), 1u);
  ASSERT_TRUE(Start());
  const size_t sent = Only();
  EXPECT_EQ(Wire(sent), "9");
  Ok(sent);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(probe.responds.empty());
}

TEST_F(SignOutTest, WithoutTheComponentTheCallerSignsOutAlone) {
  logout->GetNode().Destroy();
  Frame();
  EXPECT_FALSE(Start());
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace lumora
