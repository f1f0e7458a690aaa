#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
  float fontSize = 28;  // canvas pixels
  bool bold = false;
  // Box width: lines wrap at it (when wrap is on) and are aligned in it. 0: no box, lines are
  // aligned in the widest line.
  float maxWidth = 0;
  bool wrap = true;
  float boxHeight = 0;  // vertical alignment box; 0: the text's own height
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  float lineSpacing = 1.0f;  // multiplies the font's line height
  int maxLines = 0;          // 0: no limit; the rest of a longer text is dropped
  bool richText = true;      // <b>, <color=...>, <size=...> tags
};

struct FontMetrics {
  float ascent = 0;
  float descent = 0;  // positive, below the baseline
  float lineHeight = 0;
};

// What layout needs from fonts; the SDL_ttf library implements it, tests use a fixed-pitch fake.
class TextMeasurer {
 public:
  // FaceFor's answer for a character no face has and that is invisible anyway (joiners,
  // variation selectors): it is left out instead of drawn as a box.
  static constexpr int kDropGlyph = -1;

  virtual ~TextMeasurer() = default;
  // The first face of the fallback chain that has the glyph; 0 (the missing-glyph box of the
  // main face) when none has it.
  virtual int FaceFor(char32_t cp, bool bold) = 0;
  virtual float Width(std::string_view utf8, int face, float size, bool bold) = 0;
  virtual float Advance(char32_t cp, int face, float size, bool bold) = 0;
  virtual FontMetrics Metrics(int face, float size, bool bold) = 0;
  // A run's width once shaped in its direction (right to left: Hebrew, Arabic and the like).
  virtual float ShapedWidth(std::string_view utf8, int face, float size, bool bold, bool rtl) {
    (void)rtl;
    return Width(utf8, face, size, bold);
  }
  // The colour emoji face, or -1 when there is none: emoji clusters are drawn from it.
  virtual int EmojiFace() { return -1; }
  virtual bool FaceHas(int face, char32_t cp, bool bold) { return FaceFor(cp, bold) == face; }
};

struct TextRun {
  std::string text;  // UTF-8 without tags
  float x = 0;       // from the line's left edge
  float width = 0;
  float size = 0;
  bool bold = false;
  int face = 0;
  float ascent = 0;            // of this run's face, to sit it on the line's baseline
  std::optional<Color> color;  // from a <color> tag; otherwise the draw colour
  bool rtl = false;            // text is in logical order; the shaper lays it right to left
  bool colorGlyphs = false;    // colour emoji: drawn as they are, not in the text colour
  // Characters of the tag-free text this run shows: [start, end).
  size_t start = 0, end = 0;
};

struct TextLine {
  float x = 0;  // offset inside the box from the horizontal alignment
  float y = 0;  // top, including the vertical alignment
  float width = 0;
  float height = 0;
  float ascent = 0;           // baseline = y + ascent
  std::vector<TextRun> runs;  // left to right as drawn
  size_t start = 0, end = 0;  // characters of the tag-free text, break excluded
  bool rtl = false;           // its paragraph reads right to left
};

struct LaidOutText {
  std::vector<TextLine> lines;
  float width = 0;         // widest line
  float height = 0;        // from the first line's top to the last line's bottom
  bool truncated = false;  // maxLines cut some text off
  int LineCount() const { return static_cast<int>(lines.size()); }
  std::string PlainText() const;  // the lines' texts joined by '\n'
};

struct TextMetrics {
  float width = 0;
  float height = 0;
  int lineCount = 0;
};

// Breaks text into lines: at spaces when a line would pass maxWidth, by character (grapheme
// cluster) inside a word that is wider than a line, and at '\n'. Each line is then put in
// visual order (right-to-left stretches reversed, left-to-right words inside them kept).
// Malformed UTF-8 shows as U+FFFD.
LaidOutText TextLayout(std::string_view text, const TextStyle& style, TextMeasurer& measurer);
TextMetrics MeasureText(std::string_view text, const TextStyle& style, TextMeasurer& measurer);

// Where a caret before character `index` (of the tag-free text) stands: its line and its x
// from the line's left edge (add the line's x). line is -1 for a text without lines.
struct CaretSpot {
  int line = -1;
  float x = 0;
};
CaretSpot LocateCaret(const LaidOutText& text, size_t index, TextMeasurer& measurer);

// One stretch of text with one look, tags removed.
struct StyledSpan {
  std::string text;
  bool bold = false;
  float size = 0;
  std::optional<Color> color;
};
// <b>..</b>, <color=#RRGGBB[AA]>..</color> (also quoted or a few colour names) and
// <size=N>..</size>; anything else that looks like a tag is ordinary text.
std::vector<StyledSpan> ParseRichText(std::string_view text, const TextStyle& style);
std::string StripRichText(std::string_view text);
std::optional<Color> ParseColor(std::string_view text);

}  // namespace engine
