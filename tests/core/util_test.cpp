/*
 * Checks the small helpers under the client: percent-escaping, date and Unix time conversion, MD5,
 * masking of secrets in log text, and the layered configuration. Most tests run a table of inputs
 * and expected outputs through one function, with malformed input next to the normal cases. Date
 * comparison is tested relative to the current day. The configuration layering test changes the
 * process environment and writes a temporary file, and removes both before it checks the result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client_fixture.h"
#include "core/config.h"
#include "core/decoder.h"
#include "core/redact.h"
#include "core/server.h"
#include "core/timestamp.h"
#include "core/uri.h"
#include "engine/core/log.h"

namespace lumora {
namespace {

// Each pair is checked in both directions. A space becomes %20 and not a plus sign, and non-ASCII
// text is escaped byte by byte from its UTF-8 form, so one Cyrillic letter gives two escapes.
TEST(Escape, DataEscapingAndBack) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"x y", "x%20y"},
      {"a+b", "a%2Bb"},
      {"A-z_0.9~", "A-z_0.9~"},
      {"", ""},
      {"Привет", "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
      {"&=?/#%", "%26%3D%3F%2F%23%25"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(EscapeDataString(c.in), c.out);
    EXPECT_EQ(UnescapeDataString(c.out), c.in);
  }
  // Malformed escapes pass through unchanged: a lone percent sign, digits that are not
  // hexadecimal, and a sequence cut short after one digit.
  EXPECT_EQ(UnescapeDataString("100%"), "100%");
  EXPECT_EQ(UnescapeDataString("%zz%4"), "%zz%4");
}

// Encode turns escapes back into text: %20 becomes a space, while spaces already there, even
// double ones, stay as they are.
TEST(DecoderEncode, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"one%20two three", "one two three"},
      {"%D0%9C%D0%B8%D1%80", "Мир"},
      {"a  b", "a  b"},
      {"plain", "plain"},
      {"bad%2", "bad%2"},
  };
  for (auto& c : cases) EXPECT_EQ(Decoder::Encode(c.in), c.out) << c.in;
}

class CompareDateTest : public test::SessionFixture {};

TEST_F(CompareDateTest, TodayYesterdayAndBadForms) {
  DateTime now = Timestamp::LocalNow();
  // Cut to midnight, so that adding or taking away 86,400,000 ms lands exactly on the neighbouring
  // day.
  DateTime today = DateTime::FromCivil(now.Year(), now.Month(), now.Day());
  DateTime yesterday{today.ms - 86'400'000};
  DateTime tomorrow{today.ms + 86'400'000};
  EXPECT_TRUE(Decoder::CompareDate(today.ToShortDate()));
  // A future date passes too: the comparison means "today or later", not "is today".
  EXPECT_TRUE(Decoder::CompareDate(tomorrow.ToShortDate()));
  EXPECT_FALSE(Decoder::CompareDate(yesterday.ToShortDate()));

  engine::LogCapture log;
  // The form is strictly two-digit day, two-digit month and four-digit year, with dots.
  // "31.02.2024" has the right shape but names no real day.
  for (const char* bad : {"2024-01-01", "01-01-2024", "1.1.2024", "31.02.2024", "", "aa.bb.cccc"}) {
    // Without this, the message logged for an earlier bad string would satisfy the check for the
    // next one.
    log.Clear();
    EXPECT_FALSE(Decoder::CompareDate(bad)) << bad;
    EXPECT_TRUE(log.Contains("Не удалось преобразовать строку в дату.")) << bad;
  }
}

TEST(TimestampTest, Conversions) {
  EXPECT_EQ(Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(1970, 1, 1, 0, 0, 1, 900)), 1.0);
  // Half a second before the epoch gives -1, not 0: fractions are rounded down, not towards zero.
  // In the line above, 1.9 s gives 1 by the same rule.
  EXPECT_EQ(Timestamp::ConvertToUnixTimestamp(DateTime::FromCivil(1969, 12, 31, 23, 59, 59, 500)), -1.0);
  DateTime d = Timestamp::ConvertFromUnixTimestamp(1700000000.0);
  EXPECT_EQ(d.ToShortDate(), "14.11.2023");
  EXPECT_EQ(d.Hour(), 22);
  // Moscow time is three hours ahead of UTC, so 22:13 on the 14th becomes 01:13 on the 15th.
  DateTime msk = Timestamp::ConvertFromUnixTimestampToMskTime(1700000000.0);
  EXPECT_EQ(msk.ToShortDate(), "15.11.2023");
  EXPECT_EQ(msk.Hour(), 1);
  // Rounded to the nearest millisecond: 0.4 ms gives 0, and 1000.6 ms gives 1001.
  EXPECT_EQ(Timestamp::ConvertFromUnixTimestamp(0.0004).ms, 0);
  EXPECT_EQ(Timestamp::ConvertFromUnixTimestamp(1.0006).ms, 1001);
}

TEST(TimestampTest, CivilDates) {
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_FALSE(IsValidDate(2024, 2, 31));
  EXPECT_FALSE(IsValidDate(2024, 13, 1));
  // Century years are leap years only when divisible by 400, so 1900 has 28 days in February and
  // 2000 has 29.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
}

TEST(Md5, KnownDigests) {
  EXPECT_EQ(Server::MD5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Server::MD5Hash("secret1"), "e5e86212b9af265ceaa0d65f329d0f32");
  auto h = Server::MD5Hash("Пароль с пробелом");
  EXPECT_EQ(h.size(), 32u);
  EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Field names must match whole, so barcode and postcode stay readable. A form field named code is
// masked, but a JSON "code" is kept, since it carries error numbers and dial codes. A masked JSON
// string ends at its real closing quote, not at an escaped one inside it.
TEST(Redaction, MasksSecretValuesEverywhere) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"[LOG][SERVER] Request (GET): http://h/backend/?op_code=2&data[phone]=7999&data[password]=abc",
       "[LOG][SERVER] Request (GET): http://h/backend/?op_code=2&data[phone]=7999&data[password]=***"},
      {"?op_code=28&data[code]=1234&data[guest_id]=ff00", "?op_code=28&data[code]=***&data[guest_id]=***"},
      {"[Form: data[token]=t0k&data[new_password]=x]", "[Form: data[token]=***&data[new_password]=***]"},
      {R"({"token":"abc\"d","guest_id":12,"name":"Иван"})",
       R"({"token":"***","guest_id":***,"name":"Иван"})"},
      {R"({"result":0,"error":{"code":7,"message":"x"}})",
       R"({"result":0,"error":{"code":7,"message":"x"}})"},
      {"[Form: data[phone]=%2B7999&data[code]=5521]", "[Form: data[phone]=%2B7999&data[code]=***]"},
      // get_countries: the dial codes stay readable
      {R"([SERVER] Answer get_countries: {"result":1,"response":{"list":[{"id":"1","code":"+7"},{"code" : "375"}]}})",
       R"([SERVER] Answer get_countries: {"result":1,"response":{"list":[{"id":"1","code":"+7"},{"code" : "375"}]}})"},
      {"op_code=1&data[barcode]=77&data[postcode]=1", "op_code=1&data[barcode]=77&data[postcode]=1"},
      {"nothing secret here", "nothing secret here"},
  };
  for (auto& c : cases) EXPECT_EQ(RedactSecrets(c.in), c.out) << c.in;
}

TEST(Config, LayersAndErrors) {
  // Covers both ways to give a value, after a space and after an equals sign. The switch
  // --headless must not swallow the --time-scale that follows it.
  const char* argv[] = {
      "lumora",       "--main-url", "http://m/backend/", "--backup-url=http://b/backend/", "--headless",
      "--time-scale", "4"};
  std::vector<std::string> errors;
  auto c = AppConfig::Load(7, argv, &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(c.mainUrl, "http://m/backend/");
  EXPECT_EQ(c.backupUrl, "http://b/backend/");
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.timeScale, 4.0);
  EXPECT_FALSE(c.dataDir.empty());

  const char* bad[] = {"lumora", "--no-such-flag", "x", "--time-scale", "-1", "--main-url"};
  errors.clear();
  auto d = AppConfig::Load(6, bad, &errors);
  // One error each for the unknown flag, the negative scale and the flag with no value after it;
  // the stray "x" adds no fourth. Rejected settings keep their defaults.
  EXPECT_EQ(errors.size(), 3u);
  EXPECT_EQ(d.timeScale, 1.0);
  EXPECT_EQ(d.mainUrl, AppConfig{}.mainUrl);
}

TEST(Config, HelpAndVersionAreSwitchesThatNeedNoValue) {
  const char* argv[] = {"lumora", "--help", "--version"};
  std::vector<std::string> errors;
  auto c = AppConfig::Load(3, argv, &errors);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_TRUE(c.showHelp);
  EXPECT_TRUE(c.showVersion);
  const std::string help = AppConfig::HelpText();
  for (const auto& [key, env] : AppConfig::Keys()) {
    // The trailing space stops a key from matching as the mere beginning of a longer one.
    EXPECT_NE(help.find("--" + key + " "), std::string::npos) << key;
    EXPECT_NE(help.find(env), std::string::npos) << env;
  }
  EXPECT_NE(help.find("default: " + AppConfig{}.mainUrl), std::string::npos);

  const char* unknown[] = {"lumora", "--colour", "red"};
  errors.clear();
  AppConfig::Load(3, unknown, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("--colour"), std::string::npos);
  EXPECT_NE(errors[0].find("--help"), std::string::npos);
}

// Each layer overrides the one before: defaults < file < environment < flags.
TEST(Config, EachLayerWinsOverTheOneBefore) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-config-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "lumora.conf").string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load reads it.
  std::ofstream(file) << "# settings\nmain-url = http://file/backend/\nbackup-url = http://file-b/backend/\n"
                         "max-fps = 30\n";
  ::setenv("LUMORA_CONFIG", file.c_str(), 1);
  ::setenv("LUMORA_BACKUP_URL", "http://env-b/backend/", 1);
  ::setenv("LUMORA_MAX_FPS", "40", 1);
  // max-fps is set in all three layers, to 30, 40 and 50, so the result shows which one won.
  const char* argv[] = {"lumora", "--max-fps", "50"};
  std::vector<std::string> errors;
  // The variables are unset right after loading, because the environment belongs to the whole
  // process and later tests would see them.
  auto c = AppConfig::Load(3, argv, &errors);
  ::unsetenv("LUMORA_CONFIG");
  ::unsetenv("LUMORA_BACKUP_URL");
  ::unsetenv("LUMORA_MAX_FPS");
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_EQ(c.mainUrl, "http://file/backend/");         // the file over the default
  EXPECT_EQ(c.backupUrl, "http://env-b/backend/");      // the environment over the file
  EXPECT_EQ(c.maxFps, 50);                              // the flag over the environment
  EXPECT_EQ(c.debugMainUrl, AppConfig{}.debugMainUrl);  // untouched keys keep their defaults
}

}  // namespace
}  // namespace lumora
