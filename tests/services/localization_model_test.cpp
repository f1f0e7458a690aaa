/*
 * Checks how the language is settled, stored and announced, how a text is picked for it with
 * fallbacks, and how the Russian and English coin nouns follow an amount. Most tests walk a table
 * of cases, switching the language through the setter and then checking a static call. The plural
 * rule is checked twice: against a written table of nouns, and against ICU's own rules over ranges
 * of integers. The language is static state, so a case sees what the previous one left unless it
 * sets or resets it.
 */
#include "services/localization_model.h"

#include <gtest/gtest.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "tests/services/localization_fixture.h"

namespace lumora::testing {
namespace {

using Lang = lumora::Language;

// Creating the model settles nothing. The first Language() call does: it finds no stored name,
// picks Russian and writes it back.
TEST_F(LocalizationTest, FirstStartSettlesOnRussianAndStoresIt) {
  EXPECT_FALSE(LocalizationModel::IsInited());
  EXPECT_EQ(Stored(), "<none>");
  EXPECT_EQ(LocalizationModel::Language(), Lang::Russian);
  EXPECT_TRUE(LocalizationModel::IsInited());
  EXPECT_EQ(Stored(), "Russian");
}

TEST_F(LocalizationTest, StoredLanguageIsUsed) {
  struct Case {
    const char* stored;
    Lang expected;
    const char* storedAfter;
  } cases[] = {
      {"English", Lang::English, "English"},
      {"Russian", Lang::Russian, "Russian"},
      // Names are exact; anything else starts as on a first run.
      {"english", Lang::Russian, "Russian"},
      {"Klingon", Lang::Russian, "Russian"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Makes the next Language() read the store again; without the reset each later case would get
    // the language settled by the first.
    LocalizationModel::ResetLanguage();
    prefs->SetString(LocalizationModel::plPrefLlnguage, c.stored);
    EXPECT_EQ(LocalizationModel::Language(), c.expected);
    // A known name stays as written, while an unknown one is overwritten with the default.
    EXPECT_EQ(Stored(), c.storedAfter);
  }
}

TEST_F(LocalizationTest, LanguageIsSettledOnceForTheProcess) {
  EXPECT_EQ(LocalizationModel::Language(), Lang::Russian);
  // Another writer changing the store does not move the settled language.
  prefs->SetString(LocalizationModel::plPrefLlnguage, "English");
  EXPECT_EQ(LocalizationModel::Language(), Lang::Russian);
}

// The event does not depend on a change of value: the second English call raises it as well. Three
// setter calls and one from Init make 4.
TEST_F(LocalizationTest, SetterStoresAndRaisesEveryTime) {
  int raised = 0;
  // Declared after the counter, so the listener is disconnected before the counter it writes to
  // goes out of scope.
  engine::ScopedConnection c = LocalizationModel::OnLangChanged.Connect([&] { ++raised; });
  LocalizationModel::SetLanguage(Lang::English);
  EXPECT_EQ(Stored(), "English");
  EXPECT_EQ(LocalizationModel::Language(), Lang::English);
  LocalizationModel::SetLanguage(Lang::English);
  LocalizationModel::SetLanguage(Lang::Russian);
  EXPECT_EQ(Stored(), "Russian");
  // The first read after the setter runs Init, which sets the stored language once more.
  EXPECT_EQ(raised, 4);
  // Init has already run by now, so another read raises nothing.
  EXPECT_EQ(LocalizationModel::Language(), Lang::Russian);
  EXPECT_EQ(raised, 4);
}

// The fallback goes one way. An empty Russian variant gives the English text, but an empty English
// one gives an empty string even when there is a Russian text. An empty variant for the chosen
// language is logged whether or not the fallback finds something.
TEST_F(LocalizationTest, TextVariantFollowsLanguageWithFallbacks) {
  struct Case {
    Lang lang;
    const char* ru;
    const char* en;
    const char* expected;
    bool logs;
  } cases[] = {
      {Lang::Russian, "Да", "Yes", "Да", false},
      {Lang::Russian, "", "Yes", "Yes", true},
      {Lang::Russian, "", "", "", true},
      {Lang::English, "Да", "Yes", "Yes", false},
      {Lang::English, "Да", "", "", true},
      // A value outside the enumeration reads the English variant.
      {static_cast<Lang>(7), "Да", "Yes", "Yes", false},
  };
  // Runs Init up front, so that no read inside a case is the first one and sets the language
  // again.
  LocalizationModel::Init();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ru) + "/" + c.en);
    LocalizationModel::SetLanguage(c.lang);
    // A new capture for each case, opened after the setter, so the check sees messages of this
    // lookup alone.
    engine::LogCapture log;
    EXPECT_EQ(LocalizationModel::GetTextVariant(Variants(c.ru, c.en)), c.expected);
    EXPECT_EQ(log.Contains("variant missing"), c.logs);
  }
}

// An id without a unit comes back as the text itself, which lets callers use the Russian phrase as
// the id. A unit that is found goes through the usual fallback: "Пусто" has no Russian text, so it
// reads "Empty" even in Russian.
TEST_F(LocalizationTest, LookupById) {
  collection->Units = {MakeUnit("Error", "Ошибка", "Error"), MakeUnit("Да", "Да", "Yes"),
                       MakeUnit("Да", "Ага", "Yeah"), MakeUnit("Пусто", "", "Empty")};
  struct Case {
    Lang lang;
    const char* id;
    const char* expected;
  } cases[] = {
      {Lang::Russian, "Error", "Ошибка"},
      {Lang::English, "Error", "Error"},
      {Lang::Russian, "Спасибо!", "Спасибо!"},  // not in the collection
      {Lang::English, "Спасибо!", "Спасибо!"},
      {Lang::Russian, "error", "error"},  // exact match only
      {Lang::Russian, "Да", "Да"},        // the first of two units wins
      {Lang::English, "Да", "Yes"},
      {Lang::Russian, "Пусто", "Empty"},
      {Lang::Russian, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    LocalizationModel::SetLanguage(c.lang);
    EXPECT_EQ(LocalizationModel::GetTextVariantById(c.id), c.expected);
  }
  // VariantsById keeps a hit and a miss apart, which the text lookup hides by returning the id.
  auto found = LocalizationModel::VariantsById("Да");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, Variants("Да", "Yes"));
  EXPECT_FALSE(LocalizationModel::VariantsById("Спасибо!"));
}

// There are two ways to have no units: a model without a collection, and no model at all. Both
// give the id back, and the second is also logged.
TEST_F(LocalizationTest, LookupWithoutModelOrCollectionGivesTheId) {
  model->collection = nullptr;
  EXPECT_EQ(LocalizationModel::GetTextVariantById("Заказ принят"), "Заказ принят");

  // From here the fixture's model pointer dangles; the static Instance() has been cleared and is
  // what the lookup must go by.
  scene.reset();  // frees the model
  EXPECT_EQ(LocalizationModel::Instance(), nullptr);
  engine::LogCapture log;
  EXPECT_EQ(LocalizationModel::GetTextVariantById("Заказ принят"), "Заказ принят");
  EXPECT_TRUE(log.Contains("no localization model"));
}

// In Russian the last two digits decide. 11 to 14 take "монет"; otherwise a final 1 takes
// "монета", 2 to 4 "монеты" and the rest "монет". So 101 is "монета", but 111 is "монет". The sign
// does not matter, and the smallest int64_t is in the table because it has no positive counterpart
// to negate into. English says "coin" for exactly 1, so 21 and -1 are "coins".
TEST_F(LocalizationTest, CoinsNounAgreesWithAmount) {
  struct Case {
    Lang lang;
    int64_t amount;
    const char* expected;
  } cases[] = {
      {Lang::Russian, 0, "монет"},
      {Lang::Russian, 1, "монета"},
      {Lang::Russian, 2, "монеты"},
      {Lang::Russian, 3, "монеты"},
      {Lang::Russian, 4, "монеты"},
      {Lang::Russian, 5, "монет"},
      {Lang::Russian, 11, "монет"},
      {Lang::Russian, 12, "монет"},
      {Lang::Russian, 14, "монет"},
      {Lang::Russian, 20, "монет"},
      {Lang::Russian, 21, "монета"},
      {Lang::Russian, 22, "монеты"},
      {Lang::Russian, 24, "монеты"},
      {Lang::Russian, 25, "монет"},
      {Lang::Russian, 101, "монета"},
      {Lang::Russian, 111, "монет"},
      {Lang::Russian, 112, "монет"},
      {Lang::Russian, 114, "монет"},
      {Lang::Russian, 122, "монеты"},
      {Lang::Russian, 1000001, "монета"},
      {Lang::Russian, -1, "монета"},
      {Lang::Russian, -3, "монеты"},
      {Lang::Russian, -11, "монет"},
      {Lang::Russian, std::numeric_limits<int64_t>::max(), "монет"},  // ...807
      {Lang::Russian, std::numeric_limits<int64_t>::min(), "монет"},  // ...808
      {Lang::English, 1, "coin"},
      {Lang::English, 0, "coins"},
      {Lang::English, 21, "coins"},
      {Lang::English, -1, "coins"},
      {static_cast<Lang>(7), 1, "coins"},
  };
  LocalizationModel::Init();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    LocalizationModel::SetLanguage(c.lang);
    EXPECT_EQ(LocalizationModel::GetCoinsVariant(c.amount), c.expected);
  }
}

// The category ICU's own Russian rules give for an exact integer.
class IcuRussianPlurals {
 public:
  // Loading the rules can fail and a constructor returns nothing, so Ok() must be checked before
  // Select(), which dereferences rules_.
  IcuRussianPlurals() {
    UErrorCode status = U_ZERO_ERROR;
    // The caller owns what forLocale returns, hence the unique_ptr.
    rules_.reset(icu::PluralRules::forLocale(icu::Locale("ru"), status));
    formatter_ = icu::number::NumberFormatter::withLocale(icu::Locale("ru"));
    ok_ = U_SUCCESS(status) && rules_;
  }
  bool Ok() const { return ok_; }
  std::string Select(int64_t n) const {
    UErrorCode status = U_ZERO_ERROR;
    // PluralRules::select takes no int64_t directly, so the amount goes in as a formatted number.
    auto formatted = formatter_.formatInt(n, status);
    icu::UnicodeString keyword = rules_->select(formatted, status);
    // ICU calls do nothing once status holds a failure, so one check here covers both the
    // formatting and the selection.
    if (U_FAILURE(status)) return "<icu error>";
    std::string out;
    keyword.toUTF8String(out);
    return out;
  }

 private:
  std::unique_ptr<icu::PluralRules> rules_;
  icu::number::LocalizedNumberFormatter formatter_;
  bool ok_ = false;
};

TEST_F(LocalizationTest, RussianPluralsMatchIcu) {
  IcuRussianPlurals icu;
  ASSERT_TRUE(icu.Ok());
  std::vector<int64_t> amounts;
  // Both ends are included: range(0, 300) adds 301 amounts.
  auto range = [&](int64_t from, int64_t to) {
    // Counted, so a range ending at the largest value cannot wrap around.
    for (uint64_t i = 0; i <= static_cast<uint64_t>(to - from); ++i)
      amounts.push_back(from + static_cast<int64_t>(i));
  };
  // Passes through every pair of last digits three times, so 11 to 14 are met again as 111 to 114
  // and 211 to 214.
  range(0, 300);
  range(1000, 1100);
  range(-130, -1);
  range(1'000'000'000 - 30, 1'000'000'000 + 130);
  // ICU evaluates plural operands as doubles, so it is only exact up to 2^53.
  for (int64_t base : {int64_t{1} << 31, int64_t{1} << 32, int64_t{1} << 52}) range(base - 15, base + 15);
  range((int64_t{1} << 53) - 30, int64_t{1} << 53);

  LocalizationModel::SetLanguage(Lang::Russian);
  // Indexed by form: 0 for "one", 1 for "few", 2 for whatever remains, which for whole numbers is
  // "many".
  const char* nounOf[] = {"монета", "монеты", "монет"};
  for (int64_t n : amounts) {
    const std::string expected = icu.Select(n);
    // ASSERT rather than EXPECT: one wrong rule would otherwise print a failure for hundreds of
    // amounts.
    ASSERT_EQ(RussianPluralCategory(n), expected) << n;
    const int form = expected == "one" ? 0 : expected == "few" ? 1 : 2;
    ASSERT_EQ(LocalizationModel::GetCoinsVariant(n), nounOf[form]) << n;
  }
  // Beyond ICU's exact range the rule still reads the last digits.
  const std::pair<int64_t, const char*> extremes[] = {
      {std::numeric_limits<int64_t>::max(), "many"},       // ...807
      {std::numeric_limits<int64_t>::max() - 116, "one"},  // ...691
      {std::numeric_limits<int64_t>::max() - 4, "few"},    // ...803
      {std::numeric_limits<int64_t>::max() - 96, "many"},  // ...711
      {std::numeric_limits<int64_t>::min(), "many"},       // -...808
      {std::numeric_limits<int64_t>::min() + 5, "few"},    // -...803
  };
  // Worked from the largest value, which ends in 807: minus 116 ends in 691, and 91 gives "one";
  // minus 96 ends in 711, and 11 gives "many" in spite of its final 1.
  for (auto [n, category] : extremes) EXPECT_EQ(RussianPluralCategory(n), category) << n;
}

}  // namespace
}  // namespace lumora::testing
