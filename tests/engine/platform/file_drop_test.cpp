#include "engine/platform/file_drop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(FileDrop, OnlyTheCurrentReceiverGetsTheFileAndALateClearKeepsIt) {
  std::vector<std::string> first, second;
  const int a = SetFileDropHandler([&](const std::string& p) { first.push_back(p); });
  DeliverDroppedFile("one.png");
  const int b = SetFileDropHandler([&](const std::string& p) { second.push_back(p); });
  ClearFileDropHandler(a);  // the first screen closes after the second one asked
  DeliverDroppedFile("two.png");
  ClearFileDropHandler(b);
  DeliverDroppedFile("three.png");  // nobody asks: ignored
  EXPECT_EQ(first, std::vector<std::string>{"one.png"});
  EXPECT_EQ(second, std::vector<std::string>{"two.png"});
}

}  // namespace
}  // namespace engine
