#include "engine/render/text_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/render/utf8.h"

namespace engine {
namespace {

// Wider textures are split: GPUs limit texture size and nobody sees more than a screen.
constexpr float kMaxRunWidth = 4096;
constexpr float kMinFontSize = 1;
constexpr float kMaxFontSize = 400;
constexpr size_t kMaxTagLength = 64;

// Returns false for characters that are never shown; maps the rest to what layout handles.
bool NormalizeChar(char32_t& cp) {
  if (cp == '\n') return true;
  if (cp == '\t') {
    cp = ' ';
    return true;
  }
  if (cp == 0x2028 || cp == 0x2029) {
    cp = '\n';
    return true;
  }
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
  return true;
}

bool IsDefaultIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
         (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Combining marks stay in the face of the letter they sit on so the shaper can place them.
bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

std::optional<float> ParseSize(std::string_view v) {
  v = Trim(v);
  if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.remove_suffix(2);
  float f = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
  if (ec != std::errc() || p != v.data() + v.size() || !std::isfinite(f) || f <= 0) return std::nullopt;
  return std::clamp(f, kMinFontSize, kMaxFontSize);
}

struct RichState {
  int boldDepth = 0;
  std::vector<float> sizes;
  std::vector<Color> colors;
};

enum class TagResult { NotATag, Applied };

TagResult ApplyTag(std::string_view tag, RichState& st) {
  const bool closing = !tag.empty() && tag.front() == '/';
  if (closing) tag.remove_prefix(1);
  const size_t eq = tag.find('=');
  const std::string name = Lower(Trim(tag.substr(0, eq)));
  const std::string_view value = eq == std::string_view::npos ? std::string_view{} : tag.substr(eq + 1);
  if (closing) {
    if (eq != std::string_view::npos) return TagResult::NotATag;
    if (name == "b") {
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

struct Glyph {
  char32_t cp;
  uint16_t style;
  int16_t face;
};

class Layouter {
 public:
  Layouter(const TextStyle& st, TextMeasurer& m) : st_(st), m_(m) {}

  LaidOutText Run(std::string_view text) {
    BuildGlyphs(text);
    if (glyphs_.empty()) return std::move(out_);
    size_t start = 0;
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
  void BuildGlyphs(std::string_view text) {
    for (auto& span : ParseRichText(text, st_)) {
      const uint16_t si = StyleIndex({span.bold, span.size, span.color});
      for (size_t pos = 0; pos < span.text.size();) {
        const char32_t cp = DecodeUtf8(span.text, pos);
        if (cp == '\n' || cp == ' ') {
          glyphs_.push_back({cp, si, 0});
          continue;
        }
        int face = m_.FaceFor(cp, span.bold);
        if (IsCombining(cp) && !glyphs_.empty() && glyphs_.back().cp != ' ' && glyphs_.back().cp != '\n')
          face = glyphs_.back().face;
        if (face == TextMeasurer::kDropGlyph) {
          if (IsDefaultIgnorable(cp)) continue;
          face = 0;
        }
        glyphs_.push_back({cp, si, static_cast<int16_t>(std::max(0, face))});
      }
    }
  }

  uint16_t StyleIndex(const GlyphStyle& s) {
    for (size_t i = 0; i < styles_.size(); ++i)
      if (styles_[i] == s) return static_cast<uint16_t>(i);
    if (styles_.size() >= 0xFFFF) return static_cast<uint16_t>(styles_.size() - 1);
    styles_.push_back(s);
    return static_cast<uint16_t>(styles_.size() - 1);
  }

  bool Wraps() const { return st_.wrap && st_.maxWidth > 0; }

  float Advance(const Glyph& g) {
    const GlyphStyle& s = styles_[g.style];
    return m_.Advance(g.cp, g.face, s.size, s.bold);
  }

  bool SameLook(const Glyph& a, const Glyph& b) const { return a.style == b.style && a.face == b.face; }

  std::string Utf8(size_t a, size_t b) const {
    std::string s;
    for (size_t i = a; i < b; ++i) AppendUtf8(s, glyphs_[i].cp);
    return s;
  }

  float RangeWidth(size_t a, size_t b) {
    float w = 0;
    for (size_t s = a; s < b;) {
      size_t t = s + 1;
      while (t < b && SameLook(glyphs_[s], glyphs_[t])) ++t;
      const GlyphStyle& gs = styles_[glyphs_[s].style];
      w += m_.Width(Utf8(s, t), glyphs_[s].face, gs.size, gs.bold);
      s = t;
    }
    return w;
  }

  // End of the longest prefix of [k, j) that fits in maxWidth; at least one character so that
  // a line narrower than a glyph still makes progress.
  size_t FitPrefix(size_t k, size_t j, float maxWidth) {
    float acc = 0;
    size_t m = k;
    while (m < j) {
      const float a = Advance(glyphs_[m]);
      if (m > k && acc + a > maxWidth) break;
      acc += a;
      ++m;
    }
    while (m < j && IsCombining(glyphs_[m].cp)) ++m;
    // Advances ignore kerning; the shaped width decides.
    while (m > k + 1 && RangeWidth(k, m) > maxWidth) --m;
    return m;
  }

  void Paragraph(size_t a, size_t b) {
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
      if (placed && lineW + pendingW + w > maxW) {
        Emit(lineStart, lineEnd);
        lineStart = lineEnd = i;
        lineW = pendingW = 0;
        placed = false;
      }
      if (lineW + pendingW + w <= maxW) {
        lineEnd = j;
        lineW += pendingW + w;
        pendingW = 0;
        placed = true;
        i = j;
        continue;
      }
      // Wider than a whole line: split it by character; leading spaces go.
      pendingW = 0;
      lineStart = i;
      for (size_t k = i; k < j && !stop_;) {
        const size_t m = FitPrefix(k, j, maxW);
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
    if (!stop_) Emit(lineStart, lineEnd);
  }

  void Emit(size_t a, size_t e) {
    if (st_.maxLines > 0 && out_.lines.size() >= static_cast<size_t>(st_.maxLines)) {
      out_.truncated = true;
      stop_ = true;
      return;
    }
    TextLine line;
    float x = 0;
    for (size_t s = a; s < e;) {
      size_t t = s + 1;
      while (t < e && SameLook(glyphs_[s], glyphs_[t])) ++t;
      AddRuns(line, s, t, x);
      s = t;
    }
    line.width = x;
    const GlyphStyle base{st_.bold, std::clamp(st_.fontSize, kMinFontSize, kMaxFontSize), std::nullopt};
    if (line.runs.empty()) {
      const FontMetrics fm = m_.Metrics(0, base.size, base.bold);
      line.height = fm.lineHeight;
      line.ascent = fm.ascent;
    }
    out_.lines.push_back(std::move(line));
  }

  void AddRuns(TextLine& line, size_t s, size_t t, float& x) {
    const Glyph& g = glyphs_[s];
    const GlyphStyle& gs = styles_[g.style];
    const FontMetrics own = m_.Metrics(g.face, gs.size, gs.bold);
    const FontMetrics main = g.face == 0 ? own : m_.Metrics(0, gs.size, gs.bold);
    line.height = std::max(line.height, main.lineHeight);
    line.ascent = std::max(line.ascent, main.ascent);
    for (size_t p = s; p < t;) {
      size_t q = t;
      float w = RangeWidth(p, q);
      if (w > kMaxRunWidth) {
        q = FitPrefix(p, t, kMaxRunWidth);
        w = RangeWidth(p, q);
      }
      TextRun run;
      run.text = Utf8(p, q);
      run.x = x;
      run.width = w;
      run.size = gs.size;
      run.bold = gs.bold;
      run.face = g.face;
      run.ascent = own.ascent;
      run.color = gs.color;
      line.runs.push_back(std::move(run));
      x += w;
      p = q;
    }
  }

  void Position() {
    float y = 0;
    float widest = 0;
    for (auto& line : out_.lines) {
      line.y = y;
      y += line.height * st_.lineSpacing;
      widest = std::max(widest, line.width);
    }
    out_.width = widest;
    out_.height = out_.lines.empty() ? 0 : out_.lines.back().y + out_.lines.back().height;
    const float boxW = st_.maxWidth > 0 ? st_.maxWidth : widest;
    float dy = 0;
    if (st_.boxHeight > 0) {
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
  std::vector<GlyphStyle> styles_;
  std::vector<Glyph> glyphs_;
  LaidOutText out_;
  bool stop_ = false;
};

struct NamedColor {
  const char* name;
  Color color;
};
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
  if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  std::array<unsigned char, 4> c{0, 0, 0, 255};
  const size_t per = hex.size() <= 4 ? 1 : 2;
  for (size_t i = 0; i * per < hex.size(); ++i) {
    unsigned value = 0;
    const char* b = hex.data() + i * per;
    auto [p, ec] = std::from_chars(b, b + per, value, 16);
    if (ec != std::errc() || p != b + per) return std::nullopt;
    c[i] = static_cast<unsigned char>(per == 1 ? value * 17 : value);
  }
  return Color{c[0], c[1], c[2], c[3]};
}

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
    char32_t cp = DecodeUtf8(text, pos);
    if (NormalizeChar(cp)) AppendUtf8(cur.text, cp);
  }
  if (!cur.text.empty()) spans.push_back(std::move(cur));
  return spans;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (auto& s : ParseRichText(text, TextStyle{})) out += s.text;
  return out;
}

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
  if (!std::isfinite(st.maxWidth) || st.maxWidth < 0) st.maxWidth = 0;
  if (!std::isfinite(st.boxHeight) || st.boxHeight < 0) st.boxHeight = 0;
  if (!std::isfinite(st.lineSpacing)) st.lineSpacing = 1;
  if (!std::isfinite(st.fontSize)) st.fontSize = 28;
  st.fontSize = std::clamp(st.fontSize, kMinFontSize, kMaxFontSize);
  return Layouter(st, measurer).Run(text);
}

TextMetrics MeasureText(std::string_view text, const TextStyle& style, TextMeasurer& measurer) {
  const LaidOutText t = TextLayout(text, style, measurer);
  return {t.width, t.height, t.LineCount()};
}

}  // namespace engine
