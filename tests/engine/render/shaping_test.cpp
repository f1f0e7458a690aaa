/*
 * Checks how text is ordered, split and shaped before it is drawn. The first tests use a fake
 * measurer with fixed 10 px characters, so widths, wraps and caret positions can be worked out by
 * hand for bidirectional text and for grapheme clusters. The later ones use the installed fonts
 * through the shared window, and skip themselves when no fonts or no colour emoji font are found.
 * Decode, Encode and Visual turn laid-out runs back into the string a reader would see from left
 * to right.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/bidi.h"
#include "engine/render/graphemes.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/text_layout.h"
#include "engine/render/utf8.h"
#include "tests/engine/render/render_test_util.h"

namespace engine {
namespace {

using rendertest::FixedMeasurer;
using rendertest::PixelAt;

std::u32string Decode(std::string_view s) {
  std::u32string out;
  // DecodeUtf8 moves `pos` forward itself, which is why the loop has no step of its own.
  for (size_t pos = 0; pos < s.size();) out.push_back(DecodeUtf8(s, pos));
  return out;
}

std::string Encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

// A line's characters as they stand on the screen from left to right: right-to-left runs hold
// their text in reading order, so they are turned round here.
std::string Visual(const TextLine& line) {
  std::string out;
  for (const auto& run : line.runs) {
    std::u32string cps = Decode(run.text);
    // Turns single code points round, not clusters, so a combining mark in a right-to-left run
    // would come out before its letter.
    if (run.rtl) std::reverse(cps.begin(), cps.end());
    out += Encode(cps);
  }
  return out;
}

TextStyle Style(float maxWidth = 0) {
  TextStyle s;
  s.fontSize = 10;  // 10 px per character with FixedMeasurer
  s.maxWidth = maxWidth;
  return s;
}

// `text` is in reading order and `visual` is the same line as seen from left to right.
// `rtlParagraph` is the direction of the whole line, which may differ from that of single runs in
// it.
struct BidiCase {
  const char* name;
  const char* text;
  const char* visual;
  bool rtlParagraph;
};

class BidiOrder : public ::testing::TestWithParam<BidiCase> {};

TEST_P(BidiOrder, LineIsDrawnInVisualOrder) {
  FixedMeasurer m;
  const BidiCase& c = GetParam();
  const LaidOutText t = TextLayout(c.text, Style(), m);
  ASSERT_EQ(t.LineCount(), 1);
  const TextLine& line = t.lines[0];
  EXPECT_EQ(Visual(line), c.visual);
  EXPECT_EQ(line.rtl, c.rtlParagraph);
  // Runs follow each other without gaps or overlaps.
  float x = 0;
  // Each run must start where the widths before it end, so the sum is also the line's width.
  for (const auto& run : line.runs) {
    EXPECT_FLOAT_EQ(run.x, x) << run.text;
    x += run.width;
  }
  EXPECT_FLOAT_EQ(line.width, x);
  // Compares byte lengths, which works because the cases hold no markup and stay on one line.
  EXPECT_EQ(t.PlainText().size(), std::string(c.text).size()) << "no character lost or added";
}

INSTANTIATE_TEST_SUITE_P(
    Layout, BidiOrder,
    ::testing::Values(BidiCase{"LatinUntouched", "abc def", "abc def", false},
                      BidiCase{"Hebrew", "שלום עולם", "םלוע םולש", true},
                      BidiCase{"Arabic", "مرحبا بكم", "مكب ابحرم", true},
                      BidiCase{"RussianLineWithHebrewWord", "Привет שלום мир", "Привет םולש мир", false},
                      BidiCase{"RussianLineWithArabicWords", "Ответ: مرحبا بكم!", "Ответ: مكب ابحرم!", false},
                      BidiCase{"HebrewLineKeepsRussianLeftToRight", "שלום Привет мир", "Привет мир םולש",
                               true},
                      BidiCase{"ArabicLineKeepsNumberLeftToRight", "عام 2026", "2026 ماع", true},
                      BidiCase{"TrailingPunctuationOfRtlLine", "שלום!", "!םולש", true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(BidiLayout, RightToLeftTextWrapsInReadingOrder) {
  FixedMeasurer m;
  // Words of four letters are 40 px. Any two neighbours with their space need at least 80, so a 50
  // px box holds one word a line.
  const LaidOutText t = TextLayout("שלום עולם טוב", Style(50), m);
  ASSERT_EQ(t.LineCount(), 3);
  // The first word read is on the first line, each line turned round on its own.
  EXPECT_EQ(Visual(t.lines[0]), "םולש");
  EXPECT_EQ(Visual(t.lines[1]), "םלוע");
  EXPECT_EQ(Visual(t.lines[2]), "בוט");
  for (const auto& l : t.lines) EXPECT_TRUE(l.rtl);
}

TEST(BidiLayout, CaretStandsOnTheReadingSideOfEachCharacter) {
  FixedMeasurer m;
  // "ab " then four Hebrew letters drawn from x 30 to 70, the first of them rightmost.
  const LaidOutText t = TextLayout("ab שלום", Style(), m);
  struct Spot {
    size_t index;
    float x;
  };
  // Index 3 is the first Hebrew letter, whose reading side is the right end of its run: 30 + 4 *
  // 10 = 70. Each further letter moves the caret 10 px left, down to 30 after the last one, at
  // index 7.
  for (const Spot s : {Spot{0, 0}, Spot{2, 20}, Spot{3, 70}, Spot{4, 60}, Spot{6, 40}, Spot{7, 30}}) {
    const CaretSpot c = LocateCaret(t, s.index, m);
    EXPECT_EQ(c.line, 0);
    EXPECT_FLOAT_EQ(c.x, s.x) << "before character " << s.index;
  }
}

TEST(BidiLayout, LevelsOnlyComputedWhereNeeded) {
  const std::u32string plain = U"Привет, world 123";
  // Cyrillic, Latin and digits hold nothing written from right to left, so the text is not marked
  // as mixed.
  EXPECT_FALSE(ResolveBidi(plain).mixed);
  const BidiParagraph p = ResolveBidi(std::u32string(U"abc \u05D0\u05D1"));
  EXPECT_TRUE(p.mixed);
  EXPECT_EQ(p.baseLevel, 0);
  // Even levels run left to right and odd ones right to left: the three letters and the space get
  // 0, the two Hebrew letters 1.
  EXPECT_EQ(p.levels, (std::vector<uint8_t>{0, 0, 0, 0, 1, 1}));
}

// Also feeds the emoji tests further down, which read the text and leave `clusters` aside.
struct ClusterCase {
  const char* name;
  const char* text;
  size_t clusters;
};

class Clusters : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(Clusters, SequenceIsOneCharacter) {
  const auto b = GraphemeBoundaries(std::string_view(GetParam().text));
  // The boundaries include both ends of the text, so n clusters give n + 1 entries. Empty text
  // must still give one entry, or the unsigned subtraction would wrap round.
  EXPECT_EQ(b.size() - 1, GetParam().clusters);
}

// Regional indicators pair off from the left, so four of them make two flags. A zero-width
// non-joiner attaches to the letter before it, but a line break accepts nothing after it, so there
// the joiner counts by itself: "a", break, joiner and "4" make four.
INSTANTIATE_TEST_SUITE_P(
    Text, Clusters,
    ::testing::Values(
        ClusterCase{"SkinTone", "\U0001F44D\U0001F3FD", 1}, ClusterCase{"Keycap", "1\uFE0F\u20E3", 1},
        ClusterCase{"ZwjFamily", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
        ClusterCase{"Flag", "\U0001F1F7\U0001F1FA", 1},
        ClusterCase{"TwoFlags", "\U0001F1F7\U0001F1FA\U0001F1FA\U0001F1F8", 2},
        ClusterCase{"ProfessionWithSkinTone", "\U0001F469\U0001F3FD\u200D\U0001F4BB", 1},
        ClusterCase{"CombiningAccent", "e\u0301", 1}, ClusterCase{"Cyrillic", "ёж", 2},
        ClusterCase{"ArabicWithVowelMark", "\u0628\u064E", 1}, ClusterCase{"Empty", "", 0},
        // Plain text takes a shorter way; what joins must still join.
        ClusterCase{"PlainMixed", "Привет, world — 42! №5 €", 24},
        ClusterCase{"CyrillicWithCombiningBreve", "\u0438\u0306", 1},
        ClusterCase{"JoinerAfterBreak", "a\n\u200C4", 4}, ClusterCase{"JoinerAfterLetter", "x\u200Cy", 2},
        ClusterCase{"CarriageReturnLineFeed", "a\r\nb", 3},
        ClusterCase{"CopyrightAsEmoji", "\u00A9\uFE0F", 1},
        ClusterCase{"SoftHyphenStandsAlone", "a\u00ADb", 3}, ClusterCase{"HashKeycap", "#\uFE0F\u20E3", 1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ClusterLayout, NarrowBoxNeverSplitsACluster) {
  FixedMeasurer m;
  // Each family is three 10 px pictographs (the fake font drops the joiners).
  const LaidOutText t = TextLayout(
      "\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F468\u200D\U0001F469\u200D\U0001F467", Style(15), m);
  ASSERT_EQ(t.LineCount(), 2);
  // A family is 30 px wide in a 15 px box. It must stick out whole instead of being broken after
  // the first pictograph, which would fit.
  for (const auto& l : t.lines) EXPECT_EQ(Visual(l), "\U0001F468\U0001F469\U0001F467");
  // The fake font gives the accent 10 px too, so each accented letter is 20 px. A break by code
  // point would part the "e" from its accent.
  const LaidOutText accents = TextLayout("e\u0301e\u0301", Style(15), m);
  ASSERT_EQ(accents.LineCount(), 2);
  EXPECT_EQ(Visual(accents.lines[1]), "e\u0301");
}

class RealFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& h = rendertest::SharedHeadless();
    ASSERT_NE(h.window, nullptr) << "headless window could not start";
    fonts_ = h.fonts.get();
    r_ = &h.window->GetRenderer();
    if (!fonts_->HasFonts()) GTEST_SKIP() << "no fonts installed";
  }
  FontLibrary* fonts_ = nullptr;
  SdlRenderer* r_ = nullptr;
};

TEST_F(RealFonts, ArabicLettersJoin) {
  const std::string word = "\u0645\u0631\u062D\u0628\u0627";  // مرحبا
  const int face = fonts_->FaceFor(U'\u0645', false);
  ASSERT_GE(face, 0);
  // FaceFor's answer is not taken as proof that the face has the letter; without this check the
  // widths below could be those of placeholder glyphs.
  ASSERT_TRUE(fonts_->Provides(face, U'\u0645', false)) << "no font with Arabic letters";
  // Joined forms are narrower than the same letters standing alone.
  float alone = 0;
  // Shaping each letter as a text of its own gives its standalone form, as there is no neighbour
  // to join.
  for (char32_t c : Decode(word)) {
    std::string one;
    AppendUtf8(one, c);
    alone += fonts_->ShapedWidth(one, face, 32, false, true);
  }
  const float joined = fonts_->ShapedWidth(word, face, 32, false, true);
  EXPECT_LT(joined, alone * 0.95f);
  TextStyle st;
  st.fontSize = 32;
  const LaidOutText t = TextLayout(word, st, *fonts_);
  ASSERT_EQ(t.LineCount(), 1);
  ASSERT_EQ(t.lines[0].runs.size(), 1u);
  EXPECT_TRUE(t.lines[0].runs[0].rtl);
  // The layout must use the shaped width of the whole word, not a sum over its letters.
  EXPECT_FLOAT_EQ(t.lines[0].runs[0].width, joined);
}

// Takes the parameter interface alone, since TestWithParam would bring in a second Test base
// beside the one from RealFonts.
class EmojiSequence : public RealFonts, public ::testing::WithParamInterface<ClusterCase> {};

TEST_P(EmojiSequence, DrawsAsOneGlyph) {
  if (fonts_->EmojiFace() < 0) GTEST_SKIP() << "no colour emoji font installed";
  TextStyle st;
  st.fontSize = 32;
  // One plain emoji at the same size serves as the yardstick for the width.
  const LaidOutText single = TextLayout("\U0001F600", st, *fonts_);
  const LaidOutText t = TextLayout(GetParam().text, st, *fonts_);
  ASSERT_EQ(t.LineCount(), 1);
  ASSERT_EQ(t.lines[0].runs.size(), 1u);
  const TextRun& run = t.lines[0].runs[0];
  EXPECT_EQ(run.face, fonts_->EmojiFace());
  EXPECT_TRUE(run.colorGlyphs);
  // As wide as one pictograph, not one per code point.
  EXPECT_NEAR(run.width, single.width, single.width * 0.15f);
  // The rendered picture must agree with the width the layout reserved. The surface belongs to the
  // caller and is freed below.
  SDL_Surface* s = fonts_->RenderRun(run);
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(s->w, run.width, 2);
  SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(Text, EmojiSequence,
                         ::testing::Values(ClusterCase{"SkinTone", "\U0001F44D\U0001F3FD", 1},
                                           ClusterCase{"Keycap", "1\uFE0F\u20E3", 1},
                                           ClusterCase{"ZwjFamily",
                                                       "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
                                           ClusterCase{"Flag", "\U0001F1F7\U0001F1FA", 1}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(RealFonts, ColourEmojiKeepTheirColoursInBlackText) {
  if (fonts_->EmojiFace() < 0) GTEST_SKIP() << "no colour emoji font installed";
  TextStyle st;
  st.fontSize = 40;
  const LaidOutText t = TextLayout("\U0001F600", st, *fonts_);
  r_->BeginFrame({255, 255, 255, 255});
  r_->DrawText(t, {10, 10}, {0, 0, 0, 255});
  r_->EndFrame();
  DecodedImage img;
  ASSERT_TRUE(r_->ReadPixels(img));
  int yellow = 0;
  for (int y = 10; y < 10 + int(t.height); ++y)
    for (int x = 10; x < 10 + int(t.width); ++x) {
      const Color c = PixelAt(img, x, y);
      // Black text fails this on red and the white background on blue, so what is counted comes
      // from the emoji's own colours.
      yellow += c.r > 200 && c.g > 150 && c.b < 100;
    }
  EXPECT_GT(yellow, 100) << "a grinning face is yellow, not the text's black";
}

}  // namespace
}  // namespace engine
