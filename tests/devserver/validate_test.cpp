/*
 * Runs the dev server's checks of request fields over a table of texts, each marked as accepted or
 * refused. A row carries its check as a function from text to bool, and small adapters bring the
 * checks that return an optional into that shape. The parameterised test turns each row into a
 * test named after it. A separate test at the end looks at the value PhoneDigits returns, which
 * the table reduces to yes or no.
 */
#include "devserver/validate.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumora::devserver {
namespace {

// A fixed present, so the birthday rows do not depend on the clock: 1700000000 is still accepted,
// and one day more, 1700086400, is refused.
constexpr int64_t kNow = 1700000000;  // 2023-11-14

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct FormCase {
  const char* name;
  std::function<bool(std::string_view)> accepts;
  std::string input;
  bool accepted;
};

// GoogleTest finds this through the type's namespace and prints the name instead of the struct's
// raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, AcceptsOnlyItsForm) {
  const auto& c = GetParam();
  EXPECT_EQ(c.accepts(c.input), c.accepted) << c.input;
}

// Repeats the text, not bytes: 64 copies of a Cyrillic letter take 128 bytes in UTF-8, so the name
// row with 64 letters shows that the limit counts letters.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The adapters are needed because an optional turns into bool only explicitly.
bool Phone(std::string_view t) { return PhoneDigits(t).has_value(); }
bool Id(std::string_view t) { return PositiveId(t).has_value(); }
bool Birthday(std::string_view t) { return BirthdaySeconds(t, kNow).has_value(); }
bool Hobbies(std::string_view t) { return IdList(t, 5).has_value(); }

// Limits are tested from both sides where possible: "+7123" has four digits and fails, five pass.
// The birthday -315619200 is the start of 1960, and -2208988801 is one second before 1900. An
// empty email or hobby list is accepted, an empty birthday is not.
INSTANTIATE_TEST_SUITE_P(
    Values, FormTest,
    ::testing::Values(
        FormCase{"PhoneWithCodeAndSpaces", Phone, "+7 (916) 123-45-67", true},
        FormCase{"PhoneFiveDigits", Phone, "12345", true}, FormCase{"PhoneFourDigits", Phone, "+7123", false},
        FormCase{"PhoneSixteenDigits", Phone, "1234567890123456", false},
        FormCase{"PhoneWithLetters", Phone, "+7916abc4567", false},
        FormCase{"PhoneWithQuote", Phone, "79990000001'", false},
        FormCase{"NameCyrillic", IsName, "Анна-Мария", true}, FormCase{"NameBlank", IsName, "   ", false},
        FormCase{"NameSixtyFourLetters", IsName, Repeat("ж", 64), true},
        FormCase{"NameSixtyFiveLetters", IsName, Repeat("ж", 65), false},
        FormCase{"NameWithTab", IsName, "Ан\tна", false},
        FormCase{"NameWithC1Control", IsName, "Ан\xc2\x85на", false},
        FormCase{"NameTruncatedUtf8", IsName, "Ан\xd0", false},
        FormCase{"NameOverlongUtf8", IsName, "\xc0\xaf", false},
        FormCase{"NameSurrogate", IsName, "\xed\xa0\x80", false},
        FormCase{"EmailPlain", IsEmail, "anna@lumora.test", true}, FormCase{"EmailNone", IsEmail, "", true},
        FormCase{"EmailWithoutDomainDot", IsEmail, "anna@lumora", false},
        FormCase{"EmailTwoAts", IsEmail, "a@b@c.ru", false},
        FormCase{"EmailWithSpace", IsEmail, "an na@lumora.test", false},
        FormCase{"DigestLowerCase", IsMd5Digest, "e52d98c459819a11775936d8dfbb7929", true},
        FormCase{"DigestUpperCase", IsMd5Digest, "E52D98C459819A11775936D8DFBB7929", true},
        FormCase{"DigestTooShort", IsMd5Digest, "e52d98c459819a11775936d8dfbb792", false},
        FormCase{"DigestNotHex", IsMd5Digest, "g52d98c459819a11775936d8dfbb7929", false},
        FormCase{"IdPlain", Id, "42", true}, FormCase{"IdZero", Id, "0", false},
        FormCase{"IdLeadingZero", Id, "042", false}, FormCase{"IdNegative", Id, "-1", false},
        FormCase{"IdTenDigits", Id, "1234567890", false}, FormCase{"HobbiesNone", Hobbies, "", true},
        FormCase{"HobbiesFive", Hobbies, "5,4,3,2,1", true},
        FormCase{"HobbiesSix", Hobbies, "1,2,3,4,5,6", false},
        FormCase{"HobbiesRepeated", Hobbies, "3,3", false},
        FormCase{"HobbiesTrailingComma", Hobbies, "1,2,", false},
        FormCase{"BirthdayBefore1970", Birthday, "-315619200", true},
        FormCase{"BirthdayToday", Birthday, "1700000000", true},
        FormCase{"BirthdayTomorrow", Birthday, "1700086400", false},
        FormCase{"BirthdayBefore1900", Birthday, "-2208988801", false},
        FormCase{"BirthdayAsDate", Birthday, "01.01.1990", false},
        FormCase{"BirthdayEmpty", Birthday, "", false}, FormCase{"BirthdayJustMinus", Birthday, "-", false},
        FormCase{"VersionTwoParts", IsVersion, "1.10", true},
        FormCase{"VersionThreeParts", IsVersion, "2.15.3", true},
        FormCase{"VersionTrailingDot", IsVersion, "1.", false},
        FormCase{"VersionWithSuffix", IsVersion, "1.0-beta", false}, FormCase{"OsAndroid", IsOs, "2", true},
        FormCase{"OsOther", IsOs, "0", false}),
    [](const ::testing::TestParamInfo<FormCase>& paramInfo) { return std::string(paramInfo.param.name); });

// An empty optional never equals a text, so no separate has_value check is needed.
TEST(PhoneDigitsTest, KeepsOnlyTheDigits) { EXPECT_EQ(PhoneDigits("+7 (916) 123-45-67"), "79161234567"); }

}  // namespace
}  // namespace lumora::devserver
