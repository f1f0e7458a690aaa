/*
 * Checks that RuMonthName maps 1 to 12 onto names and returns no value just outside that range.
 */
#include "ui/ru_dates.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(RuMonthNames, NominativeAndCapitalisedForLists) {
  EXPECT_EQ(RuMonthName(1), "Январь");
  EXPECT_EQ(RuMonthName(5), "Май");
  EXPECT_EQ(RuMonthName(12), "Декабрь");
  EXPECT_EQ(RuMonthName(0), std::nullopt);
  EXPECT_EQ(RuMonthName(13), std::nullopt);
}

}  // namespace
}  // namespace lumora
