/*
 * Checks how operation codes map to names and to the numbers sent to the back end, in both
 * directions. Up to 32 the number equals the enum value, 33 shares the number 9 with logout, and
 * later values move down by one.
 */
#include "core/protocol/op_code.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(OpCodeIndex, WholeTable) {
  for (int v = 0; v <= kLastOpCode; ++v) {
    // Since 33 goes out as 9, the values after it close the gap: 34 is sent as 33 and 83 as 82.
    int expected = v == 0 ? 0 : v <= 32 ? v : v == 33 ? 9 : v - 1;
    EXPECT_EQ(OpCodeIndex(static_cast<OpCode>(v)), std::to_string(expected)) << OpCodeNameOrNumber(v);
  }
}

TEST(OpCodeIndex, NamedCasesAndOutOfRange) {
  struct Case {
    OpCode op;
    const char* wire;
  } cases[] = {
      {OpCode::get_ad_for_earn, "41"},    {OpCode::silent_logout, "9"},
      {OpCode::take_reward_for_ad, "32"}, {OpCode::none, "0"},
      {OpCode::subscribe_to_push, "33"},  {OpCode::migration3, "82"},
      {static_cast<OpCode>(84), "0"},     {static_cast<OpCode>(-1), "0"},
  };
  for (auto& c : cases) EXPECT_EQ(OpCodeIndex(c.op), c.wire);
}

TEST(OpCodeNames, RoundTripAndKeywordName) {
  EXPECT_EQ(OpCodeName(OpCode::register_), "register");
  for (int v = 0; v <= kLastOpCode; ++v) {
    auto op = static_cast<OpCode>(v);
    EXPECT_EQ(OpCodeFromName(OpCodeName(op)), op);
  }
  // The back end reads every wire number back to the operation it names; 9 stays logout.
  for (int v = 1; v <= kLastOpCode; ++v) {
    auto op = static_cast<OpCode>(v);
    auto back = OpCodeFromWire(std::stoi(OpCodeIndex(op)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, op == OpCode::silent_logout ? OpCode::logout : op);
  }
  EXPECT_FALSE(OpCodeFromWire(0));
  // The numbers end at 82, one below the last enum value, because two operations share 9.
  EXPECT_FALSE(OpCodeFromWire(83));
}

}  // namespace
}  // namespace lumora
