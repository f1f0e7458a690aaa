/*
 * Holds a text with its style and draws it from a cached layout. Setters return early on an equal
 * value; a real change drops the caches it affects and, where the wanted size may differ, marks
 * the node for layout. Layout and Draw share LayoutFor, which redoes the work only when the box,
 * the text measurer's generation or the validity flag says so. PreferredHeight can fill that same
 * cache, so measuring and then drawing may cost one layout.
 */
#include "engine/ui/label.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/render/utf8.h"
#include "engine/ui/ui_context.h"

namespace engine {

Label::Label() { SetRaycastTarget(false); }

Label::Label(std::string text, float fontSize, Color color) : Graphic(color), text_(std::move(text)) {
  style_.fontSize = fontSize;
  SetRaycastTarget(false);
}

// The negative values mean "not measured". Zero could not serve for prefHeightFor_, since a width
// of 0 is a real request for unwrapped text.
void Label::Changed() {
  laidValid_ = false;
  prefWidth_ = -1;
  prefHeightFor_ = -2;
  GetNode().MarkLayoutDirty();
}

void Label::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  displayValid_ = false;
  Changed();
}

void Label::SetFontSize(float size) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(size > 0) || size == style_.fontSize) return;
  style_.fontSize = std::min(size, 1000.0f);
  Changed();
}

void Label::SetBold(bool b) {
  if (b == style_.bold) return;
  style_.bold = b;
  Changed();
}

void Label::SetWrap(bool w) {
  if (w == style_.wrap) return;
  style_.wrap = w;
  Changed();
}

void Label::SetAlignment(HAlign h, VAlign v) {
  if (h == style_.hAlign && v == style_.vAlign) return;
  style_.hAlign = h;
  style_.vAlign = v;
  Changed();
}

void Label::SetRichText(bool on) {
  if (on == style_.richText) return;
  style_.richText = on;
  Changed();
}

void Label::SetLineSpacing(float s) {
  if (s == style_.lineSpacing || !(s > 0)) return;
  style_.lineSpacing = s;
  Changed();
}

void Label::SetMaxLines(int n) {
  n = std::max(0, n);
  if (n == style_.maxLines) return;
  style_.maxLines = n;
  Changed();
}

void Label::SetScrolls(bool on) {
  if (on == scrolls_) return;
  scrolls_ = on;
  // Scrolling shifts lines inside the box but not the size the text wants, so the preferred sizes
  // stay cached.
  laidValid_ = false;
}

void Label::SetMaxDisplayChars(size_t n) {
  if (n == maxDisplayChars_) return;
  maxDisplayChars_ = n;
  displayValid_ = false;
  Changed();
}

const std::string& Label::DisplayText() {
  // display_ holds a cut copy only when the text is too long to show whole.
  if (displayValid_) return display_.empty() ? text_ : display_;
  displayValid_ = true;
  display_.clear();
  if (maxDisplayChars_ == 0 || text_.size() <= maxDisplayChars_) return text_;  // bytes >= code points
  size_t pos = 0, count = 0;
  while (pos < text_.size() && count < maxDisplayChars_) {
    DecodeUtf8(text_, pos);
    ++count;
  }
  // More bytes than the limit need not mean more characters: with limit 4, three two-byte
  // characters take 6 bytes and are still shown whole.
  if (pos >= text_.size()) return text_;
  display_ = text_.substr(0, pos);
  display_ += "\u2026";
  return display_;
}

const LaidOutText& Label::LayoutFor(float width, float height) {
  const unsigned gen = UiTextMeasurerGeneration();
  // The generation covers a changed measurer, whose widths may differ for the same text and box.
  // The returned reference is to the cache, and the next layout overwrites it.
  if (laidValid_ && width == laidWidth_ && height == laidHeight_ && gen == laidGeneration_) return laid_;
  TextStyle st = style_;
  st.maxWidth = width > 0 ? width : 0;
  if (width <= 0) st.wrap = false;
  st.boxHeight = height > 0 ? height : 0;
  laid_ = TextLayout(DisplayText(), st, UiTextMeasurer());
  ++layoutCount_;
  if (scrolls_ && height > 0 && laid_.height > height && !laid_.lines.empty()) {
    // Too tall to align in the box: it starts at the top and scrolls.
    const float dy = laid_.lines.front().y;
    for (auto& l : laid_.lines) l.y -= dy;
  } else if (truncate_ && !scrolls_ && height > 0 && laid_.lines.size() > 1) {
    // Whole lines that do not fit are dropped; the first always stays.
    size_t keep = 1;
    while (keep < laid_.lines.size()) {
      const auto& l = laid_.lines[keep];
      if (l.y + l.height > height + 0.5f) break;
      ++keep;
    }
    if (keep < laid_.lines.size()) {
      laid_.lines.resize(keep);
      laid_.truncated = true;
    }
  }
  laidValid_ = true;
  laidWidth_ = width;
  laidHeight_ = height;
  laidGeneration_ = gen;
  return laid_;
}

const LaidOutText& Label::Layout() {
  const Rect r = WorldRect(GetNode());
  return LayoutFor(r.w, r.h);
}

void Label::CheckGeneration() {
  const unsigned gen = UiTextMeasurerGeneration();
  if (gen == prefGeneration_) return;
  prefGeneration_ = gen;
  prefWidth_ = -1;
  prefHeightFor_ = -2;
}

float Label::PreferredWidth() {
  CheckGeneration();
  if (prefWidth_ >= 0) return prefWidth_;
  TextStyle st = style_;
  st.maxWidth = 0;
  st.wrap = false;
  // Rounded up so that a box of this width is not a fraction too narrow for the text.
  prefWidth_ = std::ceil(MeasureText(DisplayText(), st, UiTextMeasurer()).width);
  return prefWidth_;
}

float Label::PreferredHeight(float width) {
  CheckGeneration();
  if (width == prefHeightFor_) return prefHeight_;
  TextStyle st = style_;
  st.maxWidth = width > 0 ? width : 0;
  if (width <= 0) st.wrap = false;
  st.boxHeight = 0;
  LaidOutText t = TextLayout(DisplayText(), st, UiTextMeasurer());
  prefHeight_ = std::ceil(t.height);
  prefHeightFor_ = width;
  // Top-aligned, the box's height changes nothing: drawing at this width reuses the layout.
  if (style_.vAlign == VAlign::Top && !truncate_) {
    laid_ = std::move(t);
    laidValid_ = true;
    laidWidth_ = width;
    // The rounded height is stored, so LayoutFor reuses this layout only for a box of exactly that
    // height.
    laidHeight_ = prefHeight_;
    laidGeneration_ = prefGeneration_;
    ++layoutCount_;
  }
  return prefHeight_;
}

void Label::Draw(Renderer& r, const Rect& rect, float opacity) {
  if (text_.empty()) return;
  const LaidOutText& t = LayoutFor(rect.w, rect.h);
  if (!scrolls_ || (scrollOffset_ == 0 && t.height <= rect.h + 0.5f)) {
    r.DrawText(t, {rect.x, rect.y}, EffectiveColor(), opacity);
    return;
  }
  LaidOutText window;
  for (const auto& l : t.lines) {
    if (l.y + 0.5f < scrollOffset_) continue;
    if (l.y + l.height > scrollOffset_ + rect.h + 0.5f) break;
    window.lines.push_back(l);
    window.width = std::max(window.width, l.width);
    window.height = l.y + l.height;
  }
  // The copied lines keep their y in the full text, so the origin moves up by the offset.
  r.DrawText(window, {rect.x, rect.y - scrollOffset_}, EffectiveColor(), opacity);
}

}  // namespace engine
