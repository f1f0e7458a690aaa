/*
 * Checks the dev server's text helpers against literal inputs: percent coding, splitting of form
 * bodies and queries, cookie lookup, secret masking and the digit and hex filters. Percent
 * decoding is driven by a table whose rows each become a named test; the remaining tests call the
 * helpers directly. Nothing is shared between tests, so they can run in any order. The key and
 * cookie lookups report a miss as std::nullopt, while QueryOf gives empty text.
 */
#include "devserver/codec.h"

#include <gtest/gtest.h>

namespace lumora::devserver {
namespace {

// The name becomes part of the gtest test name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct DecodeCase {
  const char* name;
  const char* input;
  bool plusAsSpace;
  const char* expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of DecodeCase.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PercentDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecodeTest, Decodes) {
  const auto& c = GetParam();
  EXPECT_EQ(PercentDecode(c.input, c.plusAsSpace), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecodeTest,
    ::testing::Values(DecodeCase{"EscapedSpace", "x%20y", false, "x y"},
                      DecodeCase{"EscapedPlus", "%2B7999", false, "+7999"},
                      DecodeCase{"PlusStaysInData", "a+b", false, "a+b"},
                      DecodeCase{"PlusIsSpaceInForms", "a+b", true, "a b"},
                      DecodeCase{"MixedCaseHexUtf8", "%d0%98%D0%b2", false, "Ив"},
                      // Malformed escapes stay as they are instead of eating what follows.
                      DecodeCase{"PercentAtTheEnd", "100%", false, "100%"},
                      DecodeCase{"ShortEscape", "%4", false, "%4"},
                      DecodeCase{"NotHex", "%zz1", false, "%zz1"},
                      DecodeCase{"PercentBeforeEscape", "%%41", false, "%A"},
                      DecodeCase{"Empty", "", false, ""}),
    [](const ::testing::TestParamInfo<DecodeCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(PercentEncodeTest, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(PercentEncode("Az09-_.~"), "Az09-_.~");
  EXPECT_EQ(PercentEncode("x y+z"), "x%20y%2Bz");
  EXPECT_EQ(PercentEncode("Ив"), "%D0%98%D0%B2");
  // Encoding turns "%20" into "%2520", and one decoding brings back the literal "%20", not a
  // space.
  EXPECT_EQ(PercentDecode(PercentEncode("a%20b&c=d")), "a%20b&c=d");
}

TEST(UrlEncodedTest, SplitsPairsInOrderAndDecodesOnce) {
  // "%252B7" decodes once to "%2B7"; a second pass would give "+7". The empty piece in "&&" yields
  // no pair, hence four.
  auto kv = ParseUrlEncoded("op_code=2&data%5Bphone%5D=%252B7&&flag&data[a]=x+y");
  ASSERT_EQ(kv.size(), 4u);
  EXPECT_EQ(kv[0], (std::pair<std::string, std::string>{"op_code", "2"}));
  EXPECT_EQ(kv[1], (std::pair<std::string, std::string>{"data[phone]", "%2B7"}));
  EXPECT_EQ(kv[2], (std::pair<std::string, std::string>{"flag", ""}));
  EXPECT_EQ(kv[3], (std::pair<std::string, std::string>{"data[a]", "x y"}));
}

TEST(UrlEncodedTest, QueryOfTarget) {
  EXPECT_EQ(QueryOf("/backend/?op_code=2&x=1"), "op_code=2&x=1");
  EXPECT_EQ(QueryOf("/backend/?op_code=2#frag"), "op_code=2");
  EXPECT_EQ(QueryOf("/backend/"), "");
}

TEST(DataKeyTest, OnlyDataBracketNames) {
  EXPECT_EQ(DataKeyOf("data[phone]"), "phone");
  // The key runs to the last bracket, so inner brackets belong to it.
  EXPECT_EQ(DataKeyOf("data[a[b]]"), "a[b]");
  EXPECT_EQ(DataKeyOf("data[]"), std::nullopt);
  EXPECT_EQ(DataKeyOf("phone"), std::nullopt);
  EXPECT_EQ(DataKeyOf("data[phone"), std::nullopt);
  EXPECT_EQ(DataKeyOf("xdata[phone]"), std::nullopt);
}

TEST(CookieTest, FindsTheNamedCookie) {
  // Blanks around a cookie are trimmed, including the one before the semicolon.
  EXPECT_EQ(CookieValue("a=1; LUMORASESS=ff00 ;b=2", "LUMORASESS"), "ff00");
  EXPECT_EQ(CookieValue("XLUMORASESS=1", "LUMORASESS"), std::nullopt);
  EXPECT_EQ(CookieValue("", "LUMORASESS"), std::nullopt);
  EXPECT_EQ(CookieValue("LUMORASESS", "LUMORASESS"), std::nullopt);
}

TEST(SecretTest, MasksSecretsButShowsEmptiness) {
  // "Password" shows that key matching ignores case.
  for (const char* key : {"password", "new_password", "code", "guest_id", "push_token", "Password"})
    EXPECT_EQ(MaskSecret(key, "value"), "***") << key;
  for (const char* key : {"phone", "email", "os", "country_id", "first_name"})
    EXPECT_EQ(MaskSecret(key, "value"), "value") << key;
  EXPECT_EQ(MaskSecret("password", ""), "");
}

TEST(TextTest, DigitsAndHex) {
  EXPECT_EQ(DigitsOnly("+7 (999) 000-00-01"), "79990000001");
  EXPECT_EQ(DigitsOnly("' OR 1=1 --"), "11");
  EXPECT_TRUE(IsLowerHex("0123456789abcdef", 16));
  EXPECT_FALSE(IsLowerHex("0123456789ABCDEF", 16));
  // The length must match exactly: three valid digits fail when four are asked for.
  EXPECT_FALSE(IsLowerHex("abc", 4));
}

}  // namespace
}  // namespace lumora::devserver
