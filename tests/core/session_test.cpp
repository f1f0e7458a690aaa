/*
 * Checks the stored state behind Server, AppData and UserData: defaults on a fresh store, the
 * stored form of flags, where the password goes, and how long a guest id lasts. Fixture cases use
 * the raw prefs and credentials handles to write past the accessors or to see where a setter put
 * its value. The restart case does without the fixture: a forked child writes through Storage to
 * files on disk, and the parent reopens the same files and reads the values back.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "client_fixture.h"
#include "core/app_data.h"
#include "engine/core/log.h"

namespace lumora {
namespace {

class Session : public test::SessionFixture {};

TEST_F(Session, FreshInstallDefaults) {
  EXPECT_EQ(Server::UserId(), "unregistred");
  EXPECT_FALSE(Server::IsUserLogined());
  EXPECT_FALSE(Server::IsPremium());
  EXPECT_FALSE(Server::IsUserHasFullyRegidtred());
  EXPECT_EQ(Server::UserName(), "");
  EXPECT_EQ(Server::UserPassword(), "");
  EXPECT_FALSE(AppData::GuestMode());
  EXPECT_FALSE(AppData::IsNeedToShowRatePopup(false));
  EXPECT_TRUE(AppData::IsNeedToShowRatePopup(true));
}

TEST_F(Session, BooleansAreExactlyOne) {
  // Written past the setter: an integer other than 1 reads as false, so being non-zero is not
  // enough.
  prefs->SetInt("user_logged", 2);
  EXPECT_FALSE(Server::IsUserLogined());
  // The stored type counts too: the text "1" does not read as the integer 1.
  prefs->SetString("premium", "1");
  EXPECT_FALSE(Server::IsPremium());
  Server::SetIsSmsRequired(true);
  EXPECT_EQ(prefs->GetInt("sms_required"), 1);
  EXPECT_FALSE(Server::IsSmsRequired());
}

TEST_F(Session, BooleanWritesLog) {
  engine::LogCapture log;
  Server::SetIsPremium(true);
  AppData::SetNeedShowRatePopup(false);
  AppData::SetisWheeLocked(true);
  AppData::SetisWheelPopup(false);
  EXPECT_TRUE(log.Contains("[LOG][SERVER] Set IsPremium as True"));
  EXPECT_TRUE(log.Contains("[LOG][RATE] NeedShowRatePopupFalse"));
  EXPECT_TRUE(log.Contains("[LOG][isWheelLocked] isWheelLockedTrue"));
  EXPECT_TRUE(log.Contains("[LOG][isWheelPopup] isWheelPopupFalse"));
}

TEST_F(Session, PasswordLivesOnlyInTheCredentialStore) {
  Server::SetUserPassword("secret1");
  EXPECT_EQ(Server::UserPassword(), "secret1");
  EXPECT_EQ(credentials->Get("user_pass"), "secret1");
  EXPECT_FALSE(prefs->HasKey("user_pass"));
  // An empty password removes the entry, so Get returns no value instead of an empty string.
  Server::SetUserPassword("");
  EXPECT_FALSE(credentials->Get("user_pass").has_value());
}

TEST_F(Session, WheelIdAndGuestId) {
  // offer is the expected answer for the argument false: an empty id and "0" both mean no wheel.
  struct Case {
    const char* id;
    bool offer;
  } cases[] = {{"", false}, {"0", false}, {"7", true}};
  for (auto& c : cases) {
    AppData::SetWheelId(c.id);
    EXPECT_EQ(AppData::IsNeedToShowWheelPopup(false), c.offer) << c.id;
    EXPECT_TRUE(AppData::IsNeedToShowWheelPopup(true));
  }
  std::string id = AppData::GetGuestUserId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(AppData::GetGuestUserId(), id);
  EXPECT_NE(AppData::GenerateGuestId(), AppData::GenerateGuestId());
  // The guest id lives in the preferences, so clearing them makes the next call create a different
  // one.
  prefs->DeleteAll();
  EXPECT_NE(AppData::GetGuestUserId(), id);
}

TEST_F(Session, UserDataBalanceAndName) {
  EXPECT_FALSE(UserData::UserBalance().has_value());
  UserData::SetUserBalance(40);
  EXPECT_EQ(UserData::UserBalance(), 40);
  EXPECT_EQ(UserData::userData()["coins"], "40");
  UserData::SetUserData(Json::parse(R"({"coins":"12","first_name":"Анна"})"));
  EXPECT_EQ(UserData::UserBalance(), 12);
  EXPECT_EQ(UserData::GetUserName(), "Анна ");
  UserData::SetUserData(Json::parse(R"({"coins":12})"));  // not text
  EXPECT_FALSE(UserData::UserBalance().has_value());
  // Text that is not a number gives no balance at all, which callers can tell apart from a balance
  // of 0.
  UserData::SetUserData(Json::parse(R"({"coins":"x1"})"));
  EXPECT_FALSE(UserData::UserBalance().has_value());
}

// A second process sees what the first stored: text values flushed by the next boolean write.
TEST(SessionRestart, SurvivesAProcessRestart) {
  auto dir = std::filesystem::temp_directory_path() / ("lumora-session-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "prefs.sqlite").string();
  // The fork comes before either process opens a store, because an SQLite connection must not be
  // carried across it.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto prefs = engine::OpenSqlitePreferences(path);
    auto creds = engine::OpenFileCredentialStore((dir / "credentials").string());
    Storage::Install(prefs.get(), creds.get(), nullptr);
    Server::SetUserId("77");
    Server::SetUserPhone("79990000001");
    Server::SetUserPassword("secret1");
    AppData::SetGuestMode(true);
    Server::SetIsUserLogined(true);  // flushes
    _exit(0);                        // no destructors: as if the process died here
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  {
    auto prefs = engine::OpenSqlitePreferences(path);
    auto creds = engine::OpenFileCredentialStore((dir / "credentials").string());
    Storage::Install(prefs.get(), creds.get(), nullptr);
    EXPECT_EQ(Server::UserId(), "77");
    EXPECT_EQ(Server::UserPhone(), "79990000001");
    EXPECT_TRUE(Server::IsUserLogined());
    EXPECT_TRUE(AppData::GuestMode());
    EXPECT_EQ(Server::UserPassword(), "secret1");
    // Storage was given raw pointers, so it has to let go of them before prefs and creds are
    // destroyed at the end of this block.
    Storage::Uninstall();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lumora
