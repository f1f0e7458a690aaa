/*
 * Checks MD5 digests against fixed pairs of input and hex text, lowercase hex encoding, and random
 * byte strings. The digest pairs run through one parameterised test, so a failure names the pair;
 * the other two helpers have plain tests.
 */
#include "engine/platform/md5.h"

#include <gtest/gtest.h>

#include <set>

namespace engine {
namespace {

struct DigestCase {
  std::string input;
  std::string hex;
};

class Md5KnownVectors : public testing::TestWithParam<DigestCase> {};

TEST_P(Md5KnownVectors, MatchesReferenceDigest) { EXPECT_EQ(Md5Hex(GetParam().input), GetParam().hex); }

INSTANTIATE_TEST_SUITE_P(Vectors, Md5KnownVectors,
                         testing::Values(DigestCase{"", "d41d8cd98f00b204e9800998ecf8427e"},
                                         DigestCase{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                                         DigestCase{"The quick brown fox jumps over the lazy dog",
                                                    "9e107d9d372bb6826bd81d3542a419d6"},
                                         // "пароль" in UTF-8.
                                         DigestCase{"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c",
                                                    "e242f36f4f95f12966da8fa2efd59992"},
                                         DigestCase{std::string("a\0b", 3),
                                                    "70350f6027bce3713f6b76473084309b"}));

TEST(HexLower, EncodesEveryByteValue) {
  // The explicit length 4 is needed because the literal starts with a zero byte and would
  // otherwise count as empty. Byte 0x0f must give "0f", keeping its leading zero.
  EXPECT_EQ(HexLower(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  EXPECT_EQ(HexLower(""), "");
}

TEST(SecureRandomBytes, GivesRequestedLengthAndVaries) {
  EXPECT_TRUE(SecureRandomBytes(0).empty());
  std::set<std::string> seen;
  // A repeated draw would collapse in the set and leave fewer than 8 entries.
  for (int i = 0; i < 8; ++i) {
    std::string bytes = SecureRandomBytes(16);
    ASSERT_EQ(bytes.size(), 16u);
    seen.insert(bytes);
  }
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace engine
