// The stored cart ("cart3"): adding, removing one equal record, reading, counting, clearing, and
// the service check over it.
#include <gtest/gtest.h>

#include "core/app_data.h"
#include "core/premium_controller.h"
#include "core/storage.h"
#include "tests/core/client_fixture.h"

namespace lumora::test {
namespace {

class CartStorageTest : public SessionFixture {
 protected:
  void Store(const std::string& text) { Storage::Prefs().SetString(AppData::kCartKey, text); }
  std::string Stored() const { return Storage::Prefs().GetString(AppData::kCartKey).value_or("<none>"); }
  void TearDown() override {
    // The callback is static and a test's lambda refers to that test's locals, so it must not
    // outlive the test.
    AppData::OnCartChanged = nullptr;
    SessionFixture::TearDown();
  }
};

// Empty fields keep their separators, so a joined record has three semicolons whatever is missing.
TEST_F(CartStorageTest, RecordJoinsItsFourFields) {
  EXPECT_EQ(AppData::GetCartProductHash("12", "2", "41", "digital"), "12;2;41;digital");
  EXPECT_EQ(AppData::GetCartProductHash("15", "3", "", ""), "15;3;;");
}

// Equal records are not merged: two units of "A" are two records, and the amount counts records.
// The callback runs once for each add.
TEST_F(CartStorageTest, AddAppendsInOrderAndTellsTheStore) {
  int changed = 0;
  AppData::OnCartChanged = [&] { ++changed; };
  AppData::AddItemToCart("A");
  EXPECT_EQ(Stored(), "A");
  AppData::AddItemToCart("B");
  AppData::AddItemToCart("A");
  EXPECT_EQ(Stored(), "A|B|A");
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(AppData::GetAllCartProducts(), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(AppData::GetItemCartAmount(), 3);
}

// "|" separates records, so this text would be read back as two. It is refused whole, and the cart
// stays as it was.
TEST_F(CartStorageTest, ARecordWithTheSeparatorIsRefused) {
  AppData::AddItemToCart("A");
  AppData::AddItemToCart("1;2;;|9;9;;");
  EXPECT_EQ(Stored(), "A");
}

// removed is compared with whole records, and after is the exact text left, separators included.
struct RemoveCase {
  const char* stored;
  const char* removed;
  const char* after;
};

class CartRemoveTest : public CartStorageTest, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(CartRemoveTest, RemovesTheFirstEqualRecordOnly) {
  Store(GetParam().stored);
  AppData::RemoveItemFromCart(GetParam().removed);
  EXPECT_EQ(Stored(), GetParam().after);
}

// Taking the first, middle or last record must leave no stray "|" behind. From "A|B|A" the first
// "A" goes, giving "B|A"; an unknown "D" changes nothing; the last record leaves an empty string
// rather than an absent key.
INSTANTIATE_TEST_SUITE_P(
    Records, CartRemoveTest,
    ::testing::Values(RemoveCase{"A|B|C", "A", "B|C"}, RemoveCase{"A|B|C", "B", "A|C"},
                      RemoveCase{"A|B|C", "C", "A|B"}, RemoveCase{"A|B|C", "D", "A|B|C"},
                      RemoveCase{"A|B|A", "A", "B|A"}, RemoveCase{"A", "A", ""},
                      // Stray separators are empty records: removing one tidies nothing else.
                      RemoveCase{"A||B", "", "A|B"}));

// An empty string counts as no records, not as one empty record, and removing from it is harmless.
TEST_F(CartStorageTest, EmptyOrAbsentTextIsAnEmptyCart) {
  EXPECT_TRUE(AppData::GetAllCartProducts().empty());
  EXPECT_EQ(AppData::GetItemCartAmount(), 0);
  Store("");
  EXPECT_EQ(AppData::GetItemCartAmount(), 0);
  AppData::RemoveItemFromCart("A");
  EXPECT_EQ(Stored(), "");
  Store("A|B");
  // Clearing deletes the key itself, unlike removing the last record, which stores "".
  AppData::RemoveAllFromCart();
  EXPECT_FALSE(Storage::Prefs().HasKey(AppData::kCartKey));
}

struct ServiceCase {
  const char* stored;
  bool service;
};

class CartServiceTest : public CartStorageTest, public ::testing::WithParamInterface<ServiceCase> {};

// The walk goes through the records in order. It ends with true at a service record and with false
// at a record that is too short.
TEST_P(CartServiceTest, ServiceFoundUntilAShortRecord) {
  Store(GetParam().stored);
  EXPECT_EQ(PremiumController::IsDigitalGood(), GetParam().service) << GetParam().stored;
}

// In "15;3;;|12;2;41;digital" the first record has all four fields, the last one empty, so the
// walk goes on to the service. "15;3" has two fields and stops it, as does the empty record before
// a leading "|".
INSTANTIATE_TEST_SUITE_P(Records, CartServiceTest,
                         ::testing::Values(ServiceCase{"", false}, ServiceCase{"12;2;41;digital", true},
                                           ServiceCase{"15;3;;|12;2;41;digital", true},
                                           ServiceCase{"15;3;;goods", false},
                                           // A damaged record ends the walk before a later service.
                                           ServiceCase{"15;3|12;2;41;digital", false},
                                           ServiceCase{"|12;2;41;digital", false}));

}  // namespace
}  // namespace lumora::test
