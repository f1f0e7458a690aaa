// The app services' settings: a link to start with and the first-run prompts' mode.
#include <gtest/gtest.h>

#include "core/config.h"

namespace lumora::test {
namespace {

TEST(EngagementSettings, TakeTheOpenLinkAndTheFirstRunPromptsMode) {
  // Both spellings are covered: --open-link takes the next argument as its value,
  // --first-run-prompts carries it after "=". The link holds "=" signs itself and must come
  // through whole, up to the empty "stage=".
  const char* argv[] = {"lumora", "--open-link",
                        "https://lumora.local/p/a?feature=play&channel=3&stage=", "--first-run-prompts=0"};
  std::vector<std::string> errors;
  AppConfig c = AppConfig::Load(4, argv, &errors);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  EXPECT_EQ(c.openLink, "https://lumora.local/p/a?feature=play&channel=3&stage=");
  EXPECT_EQ(c.firstRunPrompts, "0");
  EXPECT_EQ(AppConfig{}.firstRunPrompts, "auto");
  EXPECT_NE(AppConfig::HelpText().find("--open-link"), std::string::npos);
}

TEST(EngagementSettings, RefuseAModeTheyDoNotKnow) {
  const char* argv[] = {"lumora", "--first-run-prompts", "sometimes"};
  std::vector<std::string> errors;
  AppConfig c = AppConfig::Load(3, argv, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("--first-run-prompts"), std::string::npos);
  // A refused value costs one error naming the option, and the field keeps its default instead of
  // "sometimes".
  EXPECT_EQ(c.firstRunPrompts, "auto");
}

}  // namespace
}  // namespace lumora::test
