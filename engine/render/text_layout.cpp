/*
 * Turns UTF-8 text with optional inline tags into positioned lines of runs. TextLayout cleans a
 * copy of the style and gives it to a Layouter, which parses tags into styled spans, cuts them
 * into grapheme clusters with one face each, resolves direction and breaks lines paragraph by
 * paragraph, and places the finished lines in the box. Source indices count code points of the
 * tag-free text; they pass from glyph to run to line, and LocateCaret searches them later. A
 * Layouter is good for one Run, because its state is not reset.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include "engine/render/bidi.h"
#include "engine/render/graphemes.h"
#include "engine/render/utf8.h"

namespace engine {
namespace {

// Wider textures are split: GPUs limit texture size and nobody sees more than a screen.
constexpr float kMaxRunWidth = 4096;
constexpr float kMinFontSize = 1;
constexpr float kMaxFontSize = 400;
// Counts the characters between the brackets. A '<' whose '>' lies further away is ordinary text.
constexpr size_t kMaxTagLength = 64;
// Share of a line's width within which a sum of word widths is checked against the shaped line.
constexpr float kWholeLineSlack = 0.03f;

// Returns false for characters that are never shown; maps the rest to what layout handles.
bool NormalizeChar(char32_t& cp) {
  // Must come before the control character test below, which would drop the break.
  if (cp == '\n') return true;
  if (cp == '\t') {
    cp = ' ';
    return true;
  }
  // The Unicode line and paragraph separators become '\n', so they end a paragraph in Run too.
  if (cp == 0x2028 || cp == 0x2029) {
    cp = '\n';
    return true;
  }
  // Carriage return is among the dropped controls, so "\r\n" leaves a single break.
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  return true;
}

// Characters with no visible form of their own, such as the soft hyphen, joiners and variation
// selectors. AddCluster leaves them out only when the measurer answers kDropGlyph for them.
bool IsDefaultIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
         (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for negative values, which a plain char can hold for
  // non-ASCII bytes.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces and both kinds of quotes in any mix without checking that quotes pair up, so "red"
// and 'red' both give red.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

// The whole value must be a number once quotes and a lower-case px suffix are gone: '24px' gives
// 24, 24pt is refused. Zero, negative and non-finite sizes are refused too, while 900 is clamped
// to 400.
std::optional<float> ParseSize(std::string_view v) {
  v = Trim(v);
  if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.remove_suffix(2);
  float f = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(f) || f <= 0) return std::nullopt;
  return std::clamp(f, kMinFontSize, kMaxFontSize);
}

// The tags open at one point of the text. Each kind has its own stack, so tags of different kinds
// may overlap: closing a size leaves an open colour in force.
struct RichState {
  int boldDepth = 0;
  std::vector<float> sizes;
  std::vector<Color> colors;
};

enum class TagResult { NotATag, Applied };

// Takes the tag body without its brackets. NotATag leaves st unchanged, and the caller then shows
// the characters as text. A closing tag with nothing open still counts as Applied, so it vanishes
// from the output.
TagResult ApplyTag(std::string_view tag, RichState& st) {
  const bool closing = !tag.empty() && tag.front() == '/';
  if (closing) tag.remove_prefix(1);
  const size_t eq = tag.find('=');
  const std::string name = Lower(Trim(tag.substr(0, eq)));
  const std::string_view value = eq == std::string_view::npos ? std::string_view{} : tag.substr(eq + 1);
  if (closing) {
    if (eq != std::string_view::npos) return TagResult::NotATag;
    if (name == "b") {
      // The floor at zero keeps a stray closing tag from cancelling a later opening one.
      st.boldDepth = std::max(0, st.boldDepth - 1);
    } else if (name == "size") {
      if (!st.sizes.empty()) st.sizes.pop_back();
    } else if (name == "color") {
      if (!st.colors.empty()) st.colors.pop_back();
    } else {
      return TagResult::NotATag;
    }
    return TagResult::Applied;
  }
  if (name == "b" && eq == std::string_view::npos) {
    ++st.boldDepth;
    return TagResult::Applied;
  }
  if (name == "size" && eq != std::string_view::npos) {
    if (auto s = ParseSize(value)) {
      st.sizes.push_back(*s);
      return TagResult::Applied;
    }
  }
  if (name == "color" && eq != std::string_view::npos) {
    if (auto c = ParseColor(value)) {
      st.colors.push_back(*c);
      return TagResult::Applied;
    }
  }
  return TagResult::NotATag;
}

struct GlyphStyle {
  bool bold = false;
  float size = 0;
  std::optional<Color> color;
  bool operator==(const GlyphStyle&) const = default;
};

// One code point with its resolved look. The style is an index into styles_, which keeps a glyph
// small and makes comparing looks cheap.
struct Glyph {
  char32_t cp;
  uint32_t src;  // index in the tag-free text
  uint16_t style;
  int16_t face;
  uint8_t level = 0;    // bidi embedding level
  bool joined = false;  // continues the cluster of the glyph before it
};

// Holds references to the style and the measurer, so both must outlive it.
class Layouter {
 public:
  Layouter(const TextStyle& st, TextMeasurer& m) : st_(st), m_(m), emojiFace_(m.EmojiFace()) {}

  LaidOutText Run(std::string_view text) {
    BuildGlyphs(text);
    if (glyphs_.empty()) return std::move(out_);
    size_t start = 0;
    // The loop runs one step past the last glyph so that text without a final break still closes
    // its paragraph. For "a\n" it lays out [0, 1) and then the empty [2, 2), which gives a blank
    // second line.
    for (size_t i = 0; i <= glyphs_.size() && !stop_; ++i) {
      if (i == glyphs_.size() || glyphs_[i].cp == '\n') {
        Paragraph(start, i);
        start = i + 1;
      }
    }
    Position();
    return std::move(out_);
  }

 private:
  // Flattens the spans into glyphs_. Cluster boundaries are found inside each span, so a tag in
  // the middle of a cluster splits it.
  void BuildGlyphs(std::string_view text) {
    uint32_t src = 0;
    std::vector<char32_t> cps;
    for (auto& span : ParseRichText(text, st_)) {
      const uint16_t si = StyleIndex({span.bold, span.size, span.color});
      cps.clear();
      for (size_t pos = 0; pos < span.text.size();) cps.push_back(DecodeUtf8(span.text, pos));
      const std::vector<size_t> bounds = GraphemeBoundaries(cps);
      for (size_t k = 0; k + 1 < bounds.size(); ++k)
        AddCluster(std::span<const char32_t>(cps).subspan(bounds[k], bounds[k + 1] - bounds[k]),
                   src + bounds[k], si, span.bold);
      // Counts the decoded characters, not the glyphs kept, so a dropped joiner still takes up an
      // index and later indices stay right.
      src += static_cast<uint32_t>(cps.size());
    }
    srcEnd_ = src;
  }

  // The first code point picks the face for the whole cluster, since a cluster shaped from two
  // faces would fall apart. The emoji face is used only if it has that first character.
  int ClusterFace(std::span<const char32_t> c, bool bold) {
    if (emojiFace_ >= 0 && IsEmojiCluster(c) && m_.FaceHas(emojiFace_, c[0], bold)) return emojiFace_;
    return m_.FaceFor(c[0], bold);
  }

  void AddCluster(std::span<const char32_t> c, uint32_t src, uint16_t si, bool bold) {
    // Spaces and breaks stand alone so that lines break at them, whatever follows.
    while (!c.empty() && (c[0] == ' ' || c[0] == '\n')) {
      glyphs_.push_back({c[0], src, si, 0});
      c = c.subspan(1);
      ++src;
    }
    if (c.empty()) return;
    int face = ClusterFace(c, bold);
    if (face == TextMeasurer::kDropGlyph) {
      // A lone invisible character disappears. Any other cluster without a face falls back to face
      // 0 and shows the missing-glyph box.
      if (c.size() == 1 && IsDefaultIgnorable(c[0])) return;
      face = 0;
    }
    bool first = true;
    for (size_t i = 0; i < c.size(); ++i) {
      // An invisible joiner no face knows would only show as a box.
      if (i > 0 && IsDefaultIgnorable(c[i]) && m_.FaceFor(c[i], bold) == TextMeasurer::kDropGlyph) continue;
      // src + i keeps the original position even when an earlier joiner of the cluster was
      // skipped.
      Glyph g{c[i], static_cast<uint32_t>(src + i), si, static_cast<int16_t>(std::max(0, face))};
      g.joined = !first;
      first = false;
      glyphs_.push_back(g);
    }
  }

  uint16_t StyleIndex(const GlyphStyle& s) {
    for (size_t i = 0; i < styles_.size(); ++i)
      if (styles_[i] == s) return static_cast<uint16_t>(i);
    // Glyph::style has 16 bits. Once the table is full, further new looks share the last entry
    // instead of wrapping round to a wrong one.
    if (styles_.size() >= 0xFFFF) return static_cast<uint16_t>(styles_.size() - 1);
    styles_.push_back(s);
    return static_cast<uint16_t>(styles_.size() - 1);
  }

  bool Wraps() const { return st_.wrap && st_.maxWidth > 0; }

  // Expects i at the first glyph of a cluster; limit stops the walk at the end of the caller's
  // range.
  size_t ClusterEnd(size_t i, size_t limit) const {
    size_t n = i + 1;
    while (n < limit && glyphs_[n].joined) ++n;
    return n;
  }
  size_t ClusterStart(size_t i) const {
    while (i > 0 && glyphs_[i].joined) --i;
    return i;
  }

  float Advance(const Glyph& g) {
    const GlyphStyle& s = styles_[g.style];
    return m_.Advance(g.cp, g.face, s.size, s.bold);
  }

  bool SameLook(const Glyph& a, const Glyph& b) const {
    // Only the parity of the level counts, as odd levels read right to left. Levels 0 and 2 can
    // therefore share a run.
    return a.style == b.style && a.face == b.face && (a.level & 1) == (b.level & 1);
  }

  std::string Utf8(size_t a, size_t b) const {
    std::string s;
    for (size_t i = a; i < b; ++i) AppendUtf8(s, glyphs_[i].cp);
    return s;
  }

  // Cuts the range wherever the look changes, shapes each stretch on its own and adds the widths.
  // Kerning counts inside a stretch but not across two of them.
  float RangeWidth(size_t a, size_t b) {
    float w = 0;
    for (size_t s = a; s < b;) {
      size_t t = s + 1;
      while (t < b && SameLook(glyphs_[s], glyphs_[t])) ++t;
      const GlyphStyle& gs = styles_[glyphs_[s].style];
      // Measured once per word and per line: one buffer instead of a string each time.
      scratch_.clear();
      for (size_t i = s; i < t; ++i) AppendUtf8(scratch_, glyphs_[i].cp);
      w += m_.ShapedWidth(scratch_, glyphs_[s].face, gs.size, gs.bold, glyphs_[s].level & 1);
      s = t;
    }
    return w;
  }

  // End of the longest prefix of [k, j) that fits in maxWidth, in whole clusters; at least one
  // cluster so that a line narrower than a glyph still makes progress.
  size_t FitPrefix(size_t k, size_t j, float maxWidth) {
    // The first pass adds up cheap advances: with maxWidth 50 and three clusters of 20 it stops
    // after two, as 40 + 20 passes 50.
    float acc = 0;
    size_t m = k;
    while (m < j) {
      const size_t n = ClusterEnd(m, j);
      // A cluster of several code points is shaped, because its parts usually merge into one glyph
      // and their separate advances would add up to too much.
      const float a = n - m == 1 ? Advance(glyphs_[m]) : RangeWidth(m, n);
      if (m > k && acc + a > maxWidth) break;
      acc += a;
      m = n;
    }
    // Advances ignore kerning and shaping; the shaped width decides.
    const size_t least = ClusterEnd(k, j);
    while (m > least && RangeWidth(k, m) > maxWidth) m = std::max(least, ClusterStart(m - 1));
    return m;
  }

  // Sets the paragraph's base direction, which Emit reads afterwards, so it has to run before any
  // line of the paragraph is emitted.
  void ResolveLevels(size_t a, size_t b) {
    std::vector<char32_t> cps(b - a);
    for (size_t i = a; i < b; ++i) cps[i - a] = glyphs_[i].cp;
    BidiParagraph bidi = ResolveBidi(cps);
    paraBase_ = bidi.baseLevel;
    paraMixed_ = bidi.mixed;
    // Levels keep their initial 0 here, and Emit takes the path that needs no reordering.
    if (!paraMixed_) return;
    // Joined glyphs copy the level before them so that reordering cannot tear a cluster apart. The
    // i > a test keeps the first glyph from reading the previous paragraph's level.
    for (size_t i = a; i < b; ++i)
      glyphs_[i].level = glyphs_[i].joined && i > a ? glyphs_[i - 1].level : bidi.levels[i - a];
  }

  // Breaks [a, b) greedily into lines. The words placed so far are [lineStart, lineEnd) with width
  // lineW; pendingW is the width of the spaces after them, which counts only once another word
  // follows. Trailing spaces therefore neither widen a line nor end up in it.
  void Paragraph(size_t a, size_t b) {
    ResolveLevels(a, b);
    if (!Wraps()) {
      size_t e = b;
      while (e > a && glyphs_[e - 1].cp == ' ') --e;
      Emit(a, e);
      return;
    }
    const float maxW = st_.maxWidth;
    size_t lineStart = a, lineEnd = a;
    float lineW = 0, pendingW = 0;
    bool placed = false;
    size_t i = a;
    while (i < b && !stop_) {
      if (glyphs_[i].cp == ' ') {
        size_t j = i;
        while (j < b && glyphs_[j].cp == ' ') ++j;
        pendingW += RangeWidth(i, j);
        i = j;
        continue;
      }
      size_t j = i;
      while (j < b && glyphs_[j].cp != ' ') ++j;
      const float w = RangeWidth(i, j);
      // Without placed, a first word that is too wide would emit an empty line before itself.
      if (placed && lineW + pendingW + w > maxW) {
        Emit(lineStart, lineEnd);
        lineStart = lineEnd = i;
        lineW = pendingW = 0;
        placed = false;
      }
      // Words are measured one by one; the line is shaped whole (kerning, pixel rounding), so a
      // sum close to the limit is checked against the whole line's width.
      float candidate = lineW + pendingW + w;
      // With maxW 100 the check applies to sums above 97 and up to 100. Words of 60 and 30 with a
      // space of 10 add up to exactly 100, so the line is shaped whole before the second word is
      // accepted.
      if (placed && candidate <= maxW && candidate > maxW - kWholeLineSlack * maxW) {
        candidate = RangeWidth(lineStart, j);
        if (candidate > maxW) {
          Emit(lineStart, lineEnd);
          lineStart = lineEnd = i;
          lineW = pendingW = 0;
          placed = false;
          candidate = w;
        }
      }
      if (candidate <= maxW) {
        lineEnd = j;
        lineW = candidate;
        pendingW = 0;
        placed = true;
        i = j;
        continue;
      }
      // Wider than a whole line: split it by character; leading spaces go.
      pendingW = 0;
      // A word that fits alone but not behind the paragraph's leading spaces also gets here; with
      // lineStart moved past the spaces, FitPrefix can take it whole.
      lineStart = i;
      for (size_t k = i; k < j && !stop_;) {
        const size_t m = FitPrefix(k, j, maxW);
        // The last piece is not emitted but stays open, so following words can join its line. With
        // maxW 100 and glyphs 10 wide, a word of 250 emits two lines of 100 and leaves 50 as
        // lineW.
        if (m == j) {
          lineEnd = j;
          lineW = RangeWidth(k, j);
          placed = true;
          break;
        }
        Emit(k, m);
        k = lineStart = m;
      }
      i = j;
    }
    // Emits the open line, or an empty one for a paragraph that is empty or all spaces, so blank
    // lines survive.
    if (!stop_) Emit(lineStart, lineEnd);
  }

  // An empty line at the very end has no glyph to ask, so it gets the index just past the text.
  uint32_t SrcAt(size_t i) const { return i < glyphs_.size() ? glyphs_[i].src : srcEnd_; }

  void Emit(size_t a, size_t e) {
    // The limit is tested when one more line arrives. Text of exactly maxLines lines is therefore
    // not marked truncated; the first line beyond them sets the flag and stops Paragraph and Run.
    if (st_.maxLines > 0 && out_.lines.size() >= static_cast<size_t>(st_.maxLines)) {
      out_.truncated = true;
      stop_ = true;
      return;
    }
    TextLine line;
    line.start = SrcAt(a);
    // Taken from the last glyph shown, so spaces dropped at a break lie between this end and the
    // next line's start.
    line.end = e > a ? glyphs_[e - 1].src + 1 : line.start;
    line.rtl = paraBase_ & 1;
    float x = 0;
    if (!paraMixed_) {
      for (size_t s = a; s < e;) {
        size_t t = s + 1;
        while (t < e && SameLook(glyphs_[s], glyphs_[t])) ++t;
        AddRuns(line, s, t, x);
        s = t;
      }
    } else {
      std::vector<uint8_t> levels(e - a);
      std::vector<char32_t> cps(e - a);
      for (size_t i = a; i < e; ++i) {
        levels[i - a] = glyphs_[i].level;
        cps[i - a] = glyphs_[i].cp;
      }
      // The order lists positions relative to a, from left to right as drawn.
      const std::vector<size_t> order = VisualOrder(levels, paraBase_, cps);
      // Runs of one look and one direction that are also neighbours in the text.
      for (size_t v = 0; v < order.size();) {
        // [lo, hi] grows while the next drawn glyph is also the next in the text, downwards for
        // right to left and upwards otherwise. Levels 0 0 1 1 1 drawn in the order 0 1 4 3 2 give
        // the runs [0, 2) and [2, 5); each run keeps its text in logical order.
        const size_t first = a + order[v];
        const bool rtl = levels[order[v]] & 1;
        size_t lo = first, hi = first, w = v + 1;
        while (w < order.size()) {
          const size_t next = a + order[w];
          if ((levels[order[w]] & 1) != rtl || !SameLook(glyphs_[first], glyphs_[next])) break;
          if (rtl ? next + 1 != lo : next != hi + 1) break;
          (rtl ? lo : hi) = next;
          ++w;
        }
        AddRuns(line, lo, hi + 1, x);
        v = w;
      }
    }
    line.width = x;
    const GlyphStyle base{st_.bold, std::clamp(st_.fontSize, kMinFontSize, kMaxFontSize), std::nullopt};
    // A line without runs would have no height. It takes that of the main face in the style's own
    // size, whatever size tags are open.
    if (line.runs.empty()) {
      const FontMetrics fm = m_.Metrics(0, base.size, base.bold);
      line.height = fm.lineHeight;
      line.ascent = fm.ascent;
    }
    out_.lines.push_back(std::move(line));
  }

  // Appends the glyphs [s, t), which must share one look, and moves x past them. Emit calls it in
  // visual order, so x goes from left to right.
  void AddRuns(TextLine& line, size_t s, size_t t, float& x) {
    const Glyph& g = glyphs_[s];
    const GlyphStyle& gs = styles_[g.style];
    const bool rtl = g.level & 1;
    const FontMetrics own = m_.Metrics(g.face, gs.size, gs.bold);
    // Line height and ascent come from the main face even when a fallback or emoji face draws the
    // run, so such characters do not push lines apart. The run keeps its own face's ascent for the
    // baseline.
    const FontMetrics main = g.face == 0 ? own : m_.Metrics(0, gs.size, gs.bold);
    line.height = std::max(line.height, main.lineHeight);
    line.ascent = std::max(line.ascent, main.ascent);
    const size_t first = line.runs.size();
    for (size_t p = s; p < t;) {
      size_t q = t;
      float w = RangeWidth(p, q);
      if (w > kMaxRunWidth) {
        // FitPrefix returns at least one cluster, so the loop always advances. A run 10000 wide is
        // cut into pieces of up to 4096.
        q = FitPrefix(p, t, kMaxRunWidth);
        w = RangeWidth(p, q);
      }
      TextRun run;
      run.text = Utf8(p, q);
      run.width = w;
      run.size = gs.size;
      run.bold = gs.bold;
      run.face = g.face;
      run.ascent = own.ascent;
      run.color = gs.color;
      run.rtl = rtl;
      // Without an emoji face emojiFace_ is negative and never matches, because glyph faces are at
      // least 0.
      run.colorGlyphs = g.face == emojiFace_;
      run.start = glyphs_[p].src;
      run.end = glyphs_[q - 1].src + 1;
      line.runs.push_back(std::move(run));
      p = q;
    }
    // Pieces of a right-to-left run are drawn last piece first.
    if (rtl) std::reverse(line.runs.begin() + static_cast<std::ptrdiff_t>(first), line.runs.end());
    // Positions are given only after the reversal, so that x follows the drawing order.
    for (size_t r = first; r < line.runs.size(); ++r) {
      line.runs[r].x = x;
      x += line.runs[r].width;
    }
  }

  // Needs all lines to be there: the first pass finds the widest line and the total height, the
  // second aligns against them.
  void Position() {
    float y = 0;
    float widest = 0;
    for (auto& line : out_.lines) {
      line.y = y;
      // Spacing moves the next line but is not counted after the last one. Two lines of height 30
      // at spacing 1.5 stand at 0 and 45, and the height is 75, not 90.
      y += line.height * st_.lineSpacing;
      widest = std::max(widest, line.width);
    }
    out_.width = widest;
    out_.height = out_.lines.empty() ? 0 : out_.lines.back().y + out_.lines.back().height;
    const float boxW = st_.maxWidth > 0 ? st_.maxWidth : widest;
    float dy = 0;
    if (st_.boxHeight > 0) {
      // Text taller than its box gets a negative offset and sticks out equally above and below;
      // with Bottom it sticks out only above.
      if (st_.vAlign == VAlign::Middle) dy = (st_.boxHeight - out_.height) * 0.5f;
      if (st_.vAlign == VAlign::Bottom) dy = st_.boxHeight - out_.height;
    }
    for (auto& line : out_.lines) {
      line.y += dy;
      if (st_.hAlign == HAlign::Center) line.x = (boxW - line.width) * 0.5f;
      if (st_.hAlign == HAlign::Right) line.x = boxW - line.width;
    }
  }

  const TextStyle& st_;
  TextMeasurer& m_;
  const int emojiFace_;
  std::vector<GlyphStyle> styles_;
  std::vector<Glyph> glyphs_;
  uint32_t srcEnd_ = 0;
  uint8_t paraBase_ = 0;
  bool paraMixed_ = false;
  LaidOutText out_;
  bool stop_ = false;
  std::string scratch_;
};

struct NamedColor {
  const char* name;
  Color color;
};
// Names must be lower case, as ParseColor lowers its input before comparing. Keep the array size
// equal to the number of rows: a spare row would hold a null name, which the comparison cannot
// take.
constexpr std::array<NamedColor, 23> kNamedColors{{
    {"aqua", {0, 255, 255, 255}},    {"black", {0, 0, 0, 255}},           {"blue", {0, 0, 255, 255}},
    {"brown", {165, 42, 42, 255}},   {"cyan", {0, 255, 255, 255}},        {"darkblue", {0, 0, 160, 255}},
    {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},         {"grey", {128, 128, 128, 255}},
    {"gray", {128, 128, 128, 255}},  {"lightblue", {173, 216, 230, 255}}, {"lime", {0, 255, 0, 255}},
    {"magenta", {255, 0, 255, 255}}, {"maroon", {128, 0, 0, 255}},        {"navy", {0, 0, 128, 255}},
    {"olive", {128, 128, 0, 255}},   {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}},
    {"red", {255, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},    {"teal", {0, 128, 128, 255}},
    {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
}};

}  // namespace

std::optional<Color> ParseColor(std::string_view text) {
  const std::string v = Lower(Trim(text));
  if (v.empty()) return std::nullopt;
  if (v[0] != '#') {
    for (const auto& n : kNamedColors)
      if (v == n.name) return n.color;
    return std::nullopt;
  }
  const std::string_view hex = std::string_view(v).substr(1);
  // Three or four digits mean one per channel, six or eight mean two; the fourth channel is alpha,
  // opaque unless given.
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  std::array<unsigned char, 4> c{0, 0, 0, 255};
  const size_t per = hex.size() <= 4 ? 1 : 2;
  for (size_t i = 0; i * per < hex.size(); ++i) {
    unsigned value = 0;
    const char* b = hex.data() + i * per;
    auto [p, ec] = std::from_chars(b, b + per, value, 16);
    // from_chars stops quietly at a bad digit, so the end pointer is checked too; otherwise "1g"
    // would pass as 1.
    if (ec != std::errc() || p != b + per) return std::nullopt;
    // Multiplying by 17 doubles the digit: 8 becomes 136, which is 0x88, and f becomes 255. So
    // #f80 gives 255, 136, 0, 255.
    c[i] = static_cast<unsigned char>(per == 1 ? value * 17 : value);
  }
  return Color{c[0], c[1], c[2], c[3]};
}

// Walks the text once, collecting characters in cur and starting a new span at each accepted tag.
// Spans that would be empty are not stored, so adjacent tags leave nothing behind.
std::vector<StyledSpan> ParseRichText(std::string_view text, const TextStyle& style) {
  std::vector<StyledSpan> spans;
  RichState st;
  const float baseSize =
      std::clamp(std::isfinite(style.fontSize) ? style.fontSize : 28.0f, kMinFontSize, kMaxFontSize);
  StyledSpan cur;
  const auto look = [&] {
    StyledSpan s;
    s.bold = style.bold || st.boldDepth > 0;
    s.size = st.sizes.empty() ? baseSize : st.sizes.back();
    if (!st.colors.empty()) s.color = st.colors.back();
    return s;
  };
  cur = look();
  for (size_t pos = 0; pos < text.size();) {
    if (style.richText && text[pos] == '<') {
      const size_t gt = text.find('>', pos + 1);
      if (gt != std::string_view::npos && gt - pos - 1 <= kMaxTagLength) {
        // The tag is tried on a copy, and st changes only when it is accepted.
        RichState next = st;
        if (ApplyTag(text.substr(pos + 1, gt - pos - 1), next) == TagResult::Applied) {
          if (!cur.text.empty()) spans.push_back(std::move(cur));
          st = std::move(next);
          cur = look();
          pos = gt + 1;
          continue;
        }
      }
    }
    // A '<' that opens no valid tag lands here as one character, and the search resumes right
    // after it. In "<<b>" the first bracket is shown and the second still opens bold.
    char32_t cp = DecodeUtf8(text, pos);
    if (NormalizeChar(cp)) AppendUtf8(cur.text, cp);
  }
  if (!cur.text.empty()) spans.push_back(std::move(cur));
  return spans;
}

// Besides tags this also removes control characters and turns tabs into spaces, the same cleaning
// that layout applies.
std::string StripRichText(std::string_view text) {
  std::string out;
  for (auto& s : ParseRichText(text, TextStyle{})) out += s.text;
  return out;
}

// Runs are joined in drawing order, so lines of mixed direction can differ from the source order,
// and spaces dropped at wraps are missing.
std::string LaidOutText::PlainText() const {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    for (auto& r : lines[i].runs) out += r.text;
  }
  return out;
}

LaidOutText TextLayout(std::string_view text, const TextStyle& style, TextMeasurer& measurer) {
  TextStyle st = style;
  // An infinite or NaN width becomes 0, which means no box and no wrapping.
  if (!std::isfinite(st.maxWidth) || st.maxWidth < 0) st.maxWidth = 0;
  if (!std::isfinite(st.boxHeight) || st.boxHeight < 0) st.boxHeight = 0;
  if (!std::isfinite(st.lineSpacing)) st.lineSpacing = 1;
  // Has to precede the clamp, which lets NaN through because every comparison with it is false.
  if (!std::isfinite(st.fontSize)) st.fontSize = 28;
  st.fontSize = std::clamp(st.fontSize, kMinFontSize, kMaxFontSize);
  return Layouter(st, measurer).Run(text);
}

// Does a complete layout and keeps only the totals, so it costs as much as TextLayout.
TextMetrics MeasureText(std::string_view text, const TextStyle& style, TextMeasurer& measurer) {
  const LaidOutText t = TextLayout(text, style, measurer);
  return {t.width, t.height, t.LineCount()};
}

}  // namespace engine

namespace engine {

CaretSpot LocateCaret(const LaidOutText& text, size_t index, TextMeasurer& measurer) {
  CaretSpot spot;
  if (text.lines.empty()) return spot;
  spot.line = 0;
  for (size_t i = 1; i < text.lines.size() && text.lines[i].start <= index; ++i)
    spot.line = static_cast<int>(i);
  const TextLine& line = text.lines[static_cast<size_t>(spot.line)];
  const TextRun* last = nullptr;
  for (const auto& run : line.runs) {
    if (run.start <= index && index < run.end) {
      std::string prefix;
      size_t pos = 0;
      for (size_t n = index - run.start; n > 0 && pos < run.text.size(); --n)
        AppendUtf8(prefix, DecodeUtf8(run.text, pos));
      const float w =
          prefix.empty() ? 0 : measurer.ShapedWidth(prefix, run.face, run.size, run.bold, run.rtl);
      // In a right-to-left run the prefix fills the right end, so the caret is measured back from
      // there.
      spot.x = run.rtl ? run.x + run.width - w : run.x + w;
      return spot;
    }
    // Remembers the run that ends last in the text, which in a mixed line need not be the
    // rightmost one.
    if (!last || run.end > last->end) last = &run;
  }
  // After the line's last character: beside it, on its trailing side.
  if (last) spot.x = last->rtl ? last->x : last->x + last->width;
  return spot;
}

}  // namespace engine
