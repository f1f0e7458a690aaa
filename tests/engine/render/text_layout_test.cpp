/*
 * Feeds strings and styles to TextLayout and checks the lines and runs that come back, using a
 * measurer with fixed widths so that expected numbers can be worked out by hand. At font size 10 a
 * plain character is 10 px wide, a bold one 12, and a line is 12 px high. Wrapping, tag parsing
 * and alignment are table-driven: a case struct holds input and expected result, and one TEST_P
 * body runs each row. Lines reduces a layout to plain strings, while other tests read run
 * positions, widths and faces directly.
 */
#include "engine/render/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/render/render_test_util.h"

namespace engine {
namespace {

using rendertest::FixedMeasurer;

// Joins the runs of a line into one string, so a line split by bold or by a fallback face still
// compares as plain text. A blank line stays in the result as an empty string.
std::vector<std::string> Lines(const LaidOutText& t) {
  std::vector<std::string> out;
  for (auto& l : t.lines) {
    std::string s;
    for (auto& r : l.runs) s += r.text;
    out.push_back(s);
  }
  return out;
}

TextStyle Style(float maxWidth) {
  TextStyle s;
  s.fontSize = 10;  // 10 px per character with FixedMeasurer
  s.maxWidth = maxWidth;
  return s;
}

struct WrapCase {
  const char* name;
  std::string text;
  // Wrap limit in px; at 0 only newlines break the text.
  float maxWidth;
  std::vector<std::string> lines;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksIntoExpectedLines) {
  FixedMeasurer m;
  const WrapCase& c = GetParam();
  const LaidOutText t = TextLayout(c.text, Style(c.maxWidth), m);
  EXPECT_EQ(Lines(t), c.lines);
  EXPECT_EQ(t.LineCount(), static_cast<int>(c.lines.size()));
  const auto texts = Lines(t);
  for (size_t i = 0; i < t.lines.size(); ++i) {
    // A single glyph wider than the box has to overflow it.
    const bool oneGlyph = texts[i].size() <= 1 || (texts[i].size() == 2 && (texts[i][0] & 0xE0) == 0xC0);
    // Sizes are in bytes, so two bytes with a 110xxxxx lead, such as one Cyrillic letter, also
    // count as one glyph. NarrowerThanOneGlyph needs the exemption: its lines are 10 px wide in a
    // 5 px box.
    if (c.maxWidth > 0 && !oneGlyph) {
      EXPECT_LE(t.lines[i].width, c.maxWidth) << texts[i];
    }
  }
}

// Several limits sit right at a decision. "aaa bbb" is 7 x 10 = 70 px, so 70 keeps it whole and 69
// breaks it. At 50, "abcdefg" is cut after five letters, and the remaining "fg" (20) plus " hi"
// (30) fills the next line exactly. TagsTakeNoWidth comes to 24 + 10 + 24 = 58 px, which fits 62
// only if the tags add nothing. The lambda turns each name into a test name, so names must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Layout, WrapTest,
    ::testing::Values(WrapCase{"ExactFit", "aaa bbb ccc", 70, {"aaa bbb", "ccc"}},
                      WrapCase{"OnePixelShort", "aaa bbb ccc", 69, {"aaa", "bbb", "ccc"}},
                      WrapCase{"NoWidthNoWrap", "aaa bbb ccc", 0, {"aaa bbb ccc"}},
                      WrapCase{"SpacesAtBreakDropped", "aaa      bbb", 50, {"aaa", "bbb"}},
                      WrapCase{"TrailingSpacesTrimmed", "ab   ", 100, {"ab"}},
                      WrapCase{"LeadingSpacesKept", "  ab", 100, {"  ab"}},
                      WrapCase{"OverlongWordByCharacter", "aaaaaaaaaa", 35, {"aaa", "aaa", "aaa", "a"}},
                      WrapCase{"OverlongAfterShortWord", "ab cdefghijkl", 40, {"ab", "cdef", "ghij", "kl"}},
                      WrapCase{"TailOfSplitWordSharesLine", "abcdefg hi", 50, {"abcde", "fg hi"}},
                      WrapCase{"NarrowerThanOneGlyph", "abc", 5, {"a", "b", "c"}},
                      WrapCase{"CyrillicCountsCodePoints", "привет мир", 60, {"привет", "мир"}},
                      WrapCase{"Newline", "a\nb", 100, {"a", "b"}},
                      WrapCase{"BlankLineKept", "a\n\nb", 100, {"a", "", "b"}},
                      WrapCase{"TrailingNewlineAddsLine", "a\n", 100, {"a", ""}},
                      WrapCase{"NewlineWithoutWidth", "one two\nthree", 0, {"one two", "three"}},
                      WrapCase{"TagsTakeNoWidth", "<b>aa</b> <b>bb</b>", 62, {"aa bb"}},
                      WrapCase{"NoBreakAtNoBreakSpace", "aa\u00A0bb cc", 50, {"aa\u00A0bb", "cc"}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Shaping a whole line can make it wider than its words measured one by one (kerning across a
// space, pixel rounding): here each space between two letters adds 3 px.
class KerningMeasurer : public FixedMeasurer {
 public:
  float ShapedWidth(std::string_view utf8, int face, float size, bool bold, bool) override {
    float w = Width(utf8, face, size, bold);
    // Starts at 1 and stops one short of the end so that both neighbours exist. The bound is
    // written i + 1 < size() because size() - 1 would wrap round on an empty view.
    for (size_t i = 1; i + 1 < utf8.size(); ++i)
      if (utf8[i] == ' ' && utf8[i - 1] != ' ' && utf8[i + 1] != ' ') w += 3;
    return w;
  }
};

TEST(TextLayout, ALineIsBrokenByItsShapedWidthNotTheSumOfItsWords) {
  KerningMeasurer m;
  struct Case {
    float maxWidth;
    std::vector<std::string> lines;
  };
  // The words sum to 100 px; shaped whole, the line is 103.
  for (const Case& c :
       {Case{100, {"aaaa", "bbbbb"}}, Case{102, {"aaaa", "bbbbb"}}, Case{103, {"aaaa bbbbb"}}}) {
    const LaidOutText t = TextLayout("aaaa bbbbb", Style(c.maxWidth), m);
    EXPECT_EQ(Lines(t), c.lines) << c.maxWidth;
    for (const auto& line : t.lines) EXPECT_LE(line.width, c.maxWidth) << c.maxWidth;
  }
}

// Text that shows nothing gives zero lines, not one blank line. An empty tag pair and a lone
// carriage return count as empty, whereas "a\n" gets a second, empty line.
TEST(TextLayout, EmptyTextHasNoLines) {
  FixedMeasurer m;
  for (const char* text : {"", "<b></b>", "\r"}) {
    const LaidOutText t = TextLayout(text, Style(100), m);
    EXPECT_EQ(t.LineCount(), 0) << text;
    EXPECT_EQ(t.width, 0) << text;
    EXPECT_EQ(t.height, 0) << text;
  }
}

TEST(TextLayout, BoldTagsMakeBoldRunsAndAreNotShown) {
  FixedMeasurer m;
  const LaidOutText t = TextLayout("x <b>y</b> z", Style(0), m);
  ASSERT_EQ(t.LineCount(), 1);
  const auto& runs = t.lines[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "x ");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_EQ(runs[1].text, "y");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[2].text, " z");
  EXPECT_FALSE(runs[2].bold);
  // Bold characters are wider, and runs follow each other.
  EXPECT_FLOAT_EQ(runs[1].x, 20);
  EXPECT_FLOAT_EQ(runs[2].x, 32);
  EXPECT_FLOAT_EQ(t.width, 52);
}

struct RichCase {
  const char* name;
  std::string text;
  std::string plain;
  // One flag per span that ParseRichText returns, so it also fixes how the text is split.
  std::vector<bool> boldPerRun;
};

class RichTextTest : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextTest, ParsesTags) {
  const RichCase& c = GetParam();
  const auto spans = ParseRichText(c.text, TextStyle{});
  std::string plain;
  std::vector<bool> bold;
  for (auto& s : spans) {
    plain += s.text;
    bold.push_back(s.bold);
  }
  EXPECT_EQ(plain, c.plain);
  EXPECT_EQ(bold, c.boldPerRun);
  EXPECT_EQ(StripRichText(c.text), c.plain);
}

// Bold nests by depth: in the first row the inner closing tag leaves "c" bold. Neighbouring bold
// spans aren't merged there, hence three true flags for "abc". An opening tag that can't be read
// stays as text, but a closing tag without a partner is still hidden, so BadColorIsText keeps the
// first tag and loses the last.
INSTANTIATE_TEST_SUITE_P(
    Layout, RichTextTest,
    ::testing::Values(RichCase{"Nested", "<b>a<b>b</b>c</b>d", "abcd", {true, true, true, false}},
                      RichCase{"UnmatchedCloseHidden", "</b>a", "a", {false}},
                      RichCase{"UnclosedOpenRunsToEnd", "a<b>b", "ab", {false, true}},
                      RichCase{"CaseInsensitive", "<B>a</B>", "a", {true}},
                      RichCase{"UnknownTagIsText", "a<i>b</i>", "a<i>b</i>", {false}},
                      RichCase{"UnterminatedIsText", "a <b c", "a <b c", {false}},
                      RichCase{"LessThanIsText", "1 < 2 > 0", "1 < 2 > 0", {false}},
                      RichCase{"BadColorIsText", "<color=nope>x</color>", "<color=nope>x", {false}},
                      RichCase{"ColorAndSize",
                               "<size=75><b>T</b></size> - <color=\"#652D90\">ok</color>",
                               "T - ok",
                               {true, false, false}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(TextLayout, ColorAndSizeTagsReachRuns) {
  FixedMeasurer m;
  const LaidOutText t = TextLayout("a<color=#FF000080>b</color><size=20>c</size>", Style(0), m);
  ASSERT_EQ(t.LineCount(), 1);
  const auto& runs = t.lines[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].color.has_value());
  ASSERT_TRUE(runs[1].color.has_value());
  EXPECT_EQ(*runs[1].color, (Color{255, 0, 0, 128}));
  EXPECT_FLOAT_EQ(runs[2].size, 20);
  EXPECT_FLOAT_EQ(runs[2].width, 20);
  // The tallest run sets the line.
  EXPECT_FLOAT_EQ(t.lines[0].height, 24);
}

// Six digits get alpha 255, eight carry their own (hex 80 is 128), and three are doubled, F to FF.
// A failed parse is an empty optional, which compares unequal to a Color, so the equality checks
// need no dereference.
TEST(TextLayout, ParseColorForms) {
  EXPECT_EQ(ParseColor("#652D90"), (Color{0x65, 0x2D, 0x90, 255}));
  EXPECT_EQ(ParseColor("\"#652d90\""), (Color{0x65, 0x2D, 0x90, 255}));
  EXPECT_EQ(ParseColor("#F00"), (Color{255, 0, 0, 255}));
  EXPECT_EQ(ParseColor("#00FF0080"), (Color{0, 255, 0, 128}));
  EXPECT_EQ(ParseColor("red"), (Color{255, 0, 0, 255}));
  EXPECT_FALSE(ParseColor("#12345").has_value());
  EXPECT_FALSE(ParseColor("#GG0000").has_value());
  EXPECT_FALSE(ParseColor("").has_value());
}

TEST(TextLayout, FallbackFaceSplitsRunsAndJoinersAreDropped) {
  FixedMeasurer m;
  // Splits into "A", the first emoji, "B " and the last pair. U+200D and U+FE0F are removed, so
  // the two people share one fallback run.
  const LaidOutText t = TextLayout("A\U0001F600B \U0001F468\u200D\U0001F469\uFE0F", Style(0), m);
  ASSERT_EQ(t.LineCount(), 1);
  const auto& runs = t.lines[0].runs;
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].face, 0);
  EXPECT_EQ(runs[1].face, 1);
  EXPECT_EQ(runs[1].text, "\U0001F600");
  EXPECT_EQ(runs[2].face, 0);
  EXPECT_EQ(runs[3].text, "\U0001F468\U0001F469");
  // Each run sits on the line's baseline with its own face's ascent.
  EXPECT_FLOAT_EQ(runs[1].ascent, 9);
  EXPECT_FLOAT_EQ(runs[0].ascent, 8);
}

TEST(TextLayout, MalformedUtf8AndControlsAreCleaned) {
  FixedMeasurer m;
  // The literal is cut after the hex escapes because the next letter, b or d, is itself a hex
  // digit and would be read as part of the escape. 0xFF becomes one U+FFFD and the unfinished
  // sequence E2 82 becomes one per byte; the tab turns into a space, and the carriage return and
  // 0x01 vanish.
  const LaidOutText t = TextLayout(
      "a\xFF"
      "b\tc\r\x01"
      "d\xE2\x82",
      Style(0), m);
  EXPECT_EQ(t.PlainText(), "a\uFFFDb cd\uFFFD\uFFFD");
}

struct AlignCase {
  const char* name;
  HAlign h;
  VAlign v;
  float x, y;
};

class AlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(AlignTest, PlacesLineInBox) {
  FixedMeasurer m;
  TextStyle s = Style(100);
  s.boxHeight = 100;
  s.hAlign = GetParam().h;
  s.vAlign = GetParam().v;
  const LaidOutText t = TextLayout("abc", s, m);  // 30 wide, 12 high
  ASSERT_EQ(t.LineCount(), 1);
  // The free space is 100 - 30 = 70 across and 100 - 12 = 88 down. Centring takes half of it (35,
  // 44), right and bottom take it all.
  EXPECT_FLOAT_EQ(t.lines[0].x, GetParam().x);
  EXPECT_FLOAT_EQ(t.lines[0].y, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Layout, AlignTest,
                         ::testing::Values(AlignCase{"TopLeft", HAlign::Left, VAlign::Top, 0, 0},
                                           AlignCase{"MiddleCentre", HAlign::Center, VAlign::Middle, 35, 44},
                                           AlignCase{"BottomRight", HAlign::Right, VAlign::Bottom, 70, 88}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Without a box width the widest line serves as the box: "abcd" is 40 px, so "ab" (20) starts at
// 20.
TEST(TextLayout, AlignsInWidestLineWithoutBox) {
  FixedMeasurer m;
  TextStyle s = Style(0);
  s.hAlign = HAlign::Right;
  const LaidOutText t = TextLayout("abcd\nab", s, m);
  ASSERT_EQ(t.LineCount(), 2);
  EXPECT_FLOAT_EQ(t.lines[0].x, 0);
  EXPECT_FLOAT_EQ(t.lines[1].x, 20);
}

TEST(TextLayout, LineSpacingScalesLineAdvance) {
  FixedMeasurer m;
  TextStyle s = Style(0);
  s.lineSpacing = 1.5f;
  const LaidOutText t = TextLayout("a\nb\nc", s, m);
  ASSERT_EQ(t.LineCount(), 3);
  EXPECT_FLOAT_EQ(t.lines[1].y, 18);
  EXPECT_FLOAT_EQ(t.lines[2].y, 36);
  // Spacing stretches the step between lines but isn't added after the last one: 2 x 18 + 12 = 48.
  EXPECT_FLOAT_EQ(t.height, 48);
}

// Two words need 50 px and the limit is 30, so each word takes a line. Filling maxLines exactly
// isn't truncation; having text left over is.
TEST(TextLayout, MaxLinesCutsAndReportsTruncation) {
  FixedMeasurer m;
  TextStyle s = Style(30);
  s.maxLines = 3;
  const LaidOutText cut = TextLayout("aa bb cc dd ee", s, m);
  EXPECT_EQ(Lines(cut), (std::vector<std::string>{"aa", "bb", "cc"}));
  EXPECT_TRUE(cut.truncated);
  const LaidOutText fits = TextLayout("aa bb cc", s, m);
  EXPECT_EQ(fits.LineCount(), 3);
  EXPECT_FALSE(fits.truncated);
  EXPECT_EQ(MeasureText("aa bb cc dd ee", s, m).lineCount, 3);
}

TEST(TextLayout, TenThousandCharactersKeepEveryCharacter) {
  FixedMeasurer m;
  std::string text;
  uint32_t seed = 1;
  while (CountCodePoints(text) < 10000) {
    // The fixed seed and wrapping unsigned arithmetic give the same words on each run. The length
    // uses the upper bits, as the low bits of such a generator repeat quickly.
    seed = seed * 1103515245 + 12345;
    const int len = 1 + (seed >> 16) % 12;
    if (!text.empty()) text += ' ';
    for (int i = 0; i < len; ++i) text += (i % 2) ? "ж" : "x";
  }
  const LaidOutText t = TextLayout(text, Style(300), m);
  std::string joined;
  // Words are at most 12 x 10 = 120 px, so none is split at 300, and a break swallows the one
  // space between two words. Putting a space between lines must therefore restore the text.
  for (auto& line : Lines(t)) joined += (joined.empty() ? "" : " ") + line;
  EXPECT_EQ(joined, text);
  for (auto& l : t.lines) EXPECT_LE(l.width, 300);
  // A line holds 30 characters and drops one space at its break, so 10000 characters need at least
  // 10000 / 31, about 323 lines.
  EXPECT_GT(t.LineCount(), 300);
}

TEST(TextLayout, UnwrappedLongLineIsSplitIntoTextureSizedRuns) {
  FixedMeasurer m;
  const LaidOutText t = TextLayout(std::string(1000, 'a'), Style(0), m);
  ASSERT_EQ(t.LineCount(), 1);
  const auto& runs = t.lines[0].runs;
  ASSERT_GT(runs.size(), 1u);
  float x = 0;
  for (auto& r : runs) {
    EXPECT_LE(r.width, 4096);
    EXPECT_FLOAT_EQ(r.x, x);
    x += r.width;
  }
  EXPECT_FLOAT_EQ(t.width, 10000);
}

// Unusable values must not reach the geometry. A negative width acts as no limit, since "a b"
// stays on one line, and a size tag of 100000 is held to 400 or less.
TEST(TextLayout, HostileStyleValuesStaySane) {
  FixedMeasurer m;
  TextStyle s;
  s.fontSize = std::numeric_limits<float>::quiet_NaN();
  s.maxWidth = -5;
  s.lineSpacing = std::numeric_limits<float>::infinity();
  const LaidOutText t = TextLayout("a b", s, m);
  EXPECT_EQ(t.LineCount(), 1);
  EXPECT_TRUE(std::isfinite(t.height));
  const LaidOutText huge = TextLayout("<size=100000>a</size>", Style(0), m);
  ASSERT_EQ(huge.LineCount(), 1);
  EXPECT_LE(huge.lines[0].runs[0].size, 400);
}

}  // namespace
}  // namespace engine
