/*
 * Pins down the script language one line at a time, then as whole texts and files. Two tables feed
 * ParseScriptLine: one lists accepted lines with the fields they must yield, the other refused
 * lines with their exact error text. The ScriptParse tests cover what a single line cannot show:
 * line numbering, skipped lines, errors collected beside good steps, and loading from disk.
 */
#include "engine/driver/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// One accepted line and the step it must parse to. An empty timeout means that the line gave none,
// which is distinct from a number; seconds is nonzero only for a sleep row. Name becomes the test
// name suffix, so it must be unique and hold only letters, digits and underscores.
struct GoodLine {
  const char* name;
  const char* line;
  ScriptOp op;
  const char* path;
  const char* text;
  std::optional<double> timeout;
  double seconds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GoodLine. Without it, a failing case would be shown as raw bytes or field by field instead of as
// the script line.
void PrintTo(const GoodLine& c, std::ostream* os) { *os << c.line; }

class ScriptGoodLineTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(ScriptGoodLineTest, Parses) {
  const auto& c = GetParam();
  std::string error;
  // The 7 is arbitrary; it only has to come back in step->line. The ASSERT that follows stops the
  // test before an empty result is dereferenced.
  auto step = ParseScriptLine(c.line, 7, &error);
  ASSERT_TRUE(step) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(step->op, c.op);
  EXPECT_EQ(step->path, c.path);
  EXPECT_EQ(step->text, c.text);
  EXPECT_EQ(step->timeout, c.timeout);
  EXPECT_DOUBLE_EQ(step->seconds, c.seconds);
  EXPECT_EQ(step->line, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptGoodLineTest,
    ::testing::Values(
        GoodLine{"tap", "tap Main/Button", ScriptOp::Tap, "Main/Button", "", {}, 0},
        GoodLine{"tap_indented_with_comment",
                 "  \ttap Main/Button   # the start button",
                 ScriptOp::Tap,
                 "Main/Button",
                 "",
                 {},
                 0},
        GoodLine{"quoted_path_with_space",
                 "tap \"Main/Play list/Item 0\"",
                 ScriptOp::Tap,
                 "Main/Play list/Item 0",
                 "",
                 {},
                 0},
        GoodLine{"type_cyrillic",
                 "type Login/Phone \"Иван Петров\"",
                 ScriptOp::Type,
                 "Login/Phone",
                 "Иван Петров",
                 {},
                 0},
        GoodLine{"type_unquoted_emoji", "type Chat/Input 😀", ScriptOp::Type, "Chat/Input", "😀", {}, 0},
        GoodLine{"type_empty_quoted", "type Login/Phone \"\"", ScriptOp::Type, "Login/Phone", "", {}, 0},
        GoodLine{"escapes",
                 R"(check_text A/B "say \"да\"\\n\tend")",
                 ScriptOp::CheckText,
                 "A/B",
                 "say \"да\"\\n\tend",
                 {},
                 0},
        GoodLine{"hash_inside_quotes",
                 "check_text A \"#1 в списке\"",
                 ScriptOp::CheckText,
                 "A",
                 "#1 в списке",
                 {},
                 0},
        GoodLine{"back", "back", ScriptOp::Back, "", "", {}, 0},
        GoodLine{"dump_crlf", "dump\r", ScriptOp::Dump, "", "", {}, 0},
        GoodLine{
            "wait_visible_default", "wait_visible Popup/Ok", ScriptOp::WaitVisible, "Popup/Ok", "", {}, 0},
        GoodLine{"wait_visible_timeout", "wait_visible Popup/Ok 2.5", ScriptOp::WaitVisible, "Popup/Ok", "",
                 2.5, 0},
        GoodLine{"wait_text_timeout", "wait_text Home/Title \"Главная\" 30", ScriptOp::WaitText, "Home/Title",
                 "Главная", 30.0, 0},
        GoodLine{"wait_gone", "wait_gone Loading 5", ScriptOp::WaitGone, "Loading", "", 5.0, 0},
        GoodLine{"check_visible", "check_visible Home", ScriptOp::CheckVisible, "Home", "", {}, 0},
        GoodLine{"check_gone", "check_gone Popup", ScriptOp::CheckGone, "Popup", "", {}, 0},
        GoodLine{
            "screenshot", "screenshot shots/home.png", ScriptOp::Screenshot, "shots/home.png", "", {}, 0},
        GoodLine{"sleep_fraction", "sleep 0.25", ScriptOp::Sleep, "", "", {}, 0.25},
        GoodLine{"sleep_zero", "sleep 0", ScriptOp::Sleep, "", "", {}, 0}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct BadLine {
  const char* name;
  const char* line;
  const char* error;
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << c.line; }

class ScriptBadLineTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptBadLineTest, IsRefusedWithAReason) {
  const auto& c = GetParam();
  std::string error;
  EXPECT_FALSE(ParseScriptLine(c.line, 1, &error));
  // The whole message is compared, so any change to the parser's wording has to be made in the
  // table too.
  EXPECT_EQ(error, c.error);
}

// Columns count from 1. In the unterminated row the opening quote is the eighth character, while
// in the glued row column 11 is the y after the closing quote, not the quote itself. The UTF-8 row
// has a two-byte lead, \xD0, followed by a quote instead of a continuation byte. The number rows
// show that the entire argument must be numeric, so 5s fails, and that 0 is refused as a timeout
// though sleep accepts it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptBadLineTest,
    ::testing::Values(
        BadLine{"unknown_command", "click Main/Button", "unknown command \"click\""},
        BadLine{"missing_path", "tap", "tap takes 1 argument; usage: tap PATH"},
        BadLine{"extra_argument", "back now", "back takes 0 arguments; usage: back"},
        BadLine{"missing_text", "type Login/Phone", "type takes 2 arguments; usage: type PATH TEXT"},
        BadLine{"too_many_for_wait", "wait_text A b 3 4",
                "wait_text takes 2 to 3 arguments; usage: wait_text PATH TEXT [TIMEOUT]"},
        BadLine{"unterminated_quote", "type A \"Иван", "unterminated quote at column 8"},
        BadLine{"quote_glued_to_word", "type A \"x\"y", "a space must follow the closing quote at column 11"},
        BadLine{"quote_inside_word", "tap Ma\"in", "a quote inside an unquoted argument at column 7"},
        BadLine{"unknown_escape", R"(type A "a\qb")", "unknown escape \\q in a quoted argument"},
        BadLine{"empty_path", "tap \"\"", "the path must not be empty"},
        BadLine{"timeout_not_number", "wait_visible A soon",
                "timeout must be a number of seconds above 0 and at most 3600: \"soon\""},
        BadLine{"timeout_zero", "wait_gone A 0",
                "timeout must be a number of seconds above 0 and at most 3600: \"0\""},
        BadLine{"timeout_trailing_unit", "wait_visible A 5s",
                "timeout must be a number of seconds above 0 and at most 3600: \"5s\""},
        BadLine{"timeout_nan", "wait_visible A nan",
                "timeout must be a number of seconds above 0 and at most 3600: \"nan\""},
        BadLine{"sleep_negative", "sleep -1", "sleep takes a number of seconds from 0 to 86400: \"-1\""},
        BadLine{"sleep_huge", "sleep 1e9", "sleep takes a number of seconds from 0 to 86400: \"1e9\""},
        BadLine{"invalid_utf8", "type A \"\xD0\"", "the line is not valid UTF-8"},
        BadLine{"drag_distance_not_number", "drag List up 10",
                "drag takes two distances in canvas px: \"up\" \"10\""},
        BadLine{"drag_distance_huge", "drag List 0 1e5",
                "drag takes two distances in canvas px: \"0\" \"1e5\""},
        BadLine{"drag_frames_fraction", "drag List 0 -400 2.5",
                "drag takes a whole number of frames from 1 to 600: \"2.5\""},
        BadLine{"drag_frames_zero", "drag List 0 -400 0",
                "drag takes a whole number of frames from 1 to 600: \"0\""}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ScriptParse, SkipsBlanksAndCommentsAndReportsEveryBadLine) {
  auto script = ParseScript(
      "\xEF\xBB\xBF# login flow\n"
      "\n"
      "tap Start\r\n"
      "   # indented comment\n"
      "jump Start\n"
      "type Login/Phone \"79990000001\"\n"
      "sleep\n"
      "dump");
  ASSERT_EQ(script.steps.size(), 3u);
  EXPECT_EQ(script.steps[0].line, 3);
  EXPECT_EQ(script.steps[0].source, "tap Start");
  EXPECT_EQ(script.steps[1].line, 6);
  EXPECT_EQ(script.steps[1].text, "79990000001");
  EXPECT_EQ(script.steps[2].op, ScriptOp::Dump);
  EXPECT_EQ(script.steps[2].line, 8);
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_EQ(script.errors[0].line, 5);
  EXPECT_EQ(script.errors[0].message, "unknown command \"jump\"");
  EXPECT_EQ(script.errors[1].line, 7);
  EXPECT_FALSE(script.ok());
}

TEST(ScriptParse, EmptyTextIsAnEmptyScript) {
  auto script = ParseScript("");
  EXPECT_TRUE(script.ok());
  EXPECT_TRUE(script.steps.empty());
}

TEST(ScriptParse, UnreadableFileIsOneError) {
  auto script = LoadScript("/nonexistent/dir/script.txt");
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].line, 0);
  EXPECT_NE(script.errors[0].message.find("cannot read the script"), std::string::npos);
}

TEST(ScriptParse, LoadsAFile) {
  auto path =
      std::filesystem::temp_directory_path() / ("lumora-script-" + std::to_string(::getpid()) + ".txt");
  {
    // The inner block closes the stream, which flushes the text before LoadScript opens the file.
    // Binary mode keeps the newlines as written on every platform.
    std::ofstream out(path, std::ios::binary);
    out << "wait_text Home/Title \"Привет\" 3\nback\n";
  }
  auto script = LoadScript(path.string());
  // Removed before the assertions, because a failed ASSERT returns at once and would leave the
  // file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(script.ok());
  ASSERT_EQ(script.steps.size(), 2u);
  EXPECT_EQ(script.steps[0].text, "Привет");
  EXPECT_EQ(script.steps[1].op, ScriptOp::Back);
}

}  // namespace
// A drag takes a path, two signed distances and an optional frame count. The first line gives 30
// frames; the second leaves the count out and gets 10, and shows that a distance may be negative
// and fractional.
TEST(ScriptParse, DragReadsDistancesAndFrames) {
  std::string error;
  auto pull = ParseScriptLine("drag \"UI/Pages/MeinMenuPage/Scroll\" 0 450 30", 3, &error);
  ASSERT_TRUE(pull.has_value()) << error;
  EXPECT_EQ(pull->op, ScriptOp::Drag);
  EXPECT_EQ(pull->path, "UI/Pages/MeinMenuPage/Scroll");
  EXPECT_FLOAT_EQ(pull->dx, 0);
  EXPECT_FLOAT_EQ(pull->dy, 450);
  EXPECT_EQ(pull->frames, 30);
  auto fling = ParseScriptLine("drag List -120.5 0", 4, &error);
  ASSERT_TRUE(fling.has_value()) << error;
  EXPECT_FLOAT_EQ(fling->dx, -120.5f);
  EXPECT_EQ(fling->frames, 10);  // the default
}

}  // namespace engine
