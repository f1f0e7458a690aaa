#pragma once
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/render/text_layout.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text_target.h"

namespace engine {

// UTF-8 text in the node's rect. The layout is cached and redone only when the text, the style
// or the rect's width/height change, so a 10,000-character text costs one layout, not one a frame.
// Not a raycast target by default (a label on a button lets the press reach the button).
class Label : public Graphic, public TextTarget {
 public:
  Label();
  explicit Label(std::string text, float fontSize = 28, Color color = {0, 0, 0, 255});

  const std::string& GetText() const override { return text_; }
  void SetText(std::string text) override;

  float FontSize() const { return style_.fontSize; }
  void SetFontSize(float size);
  bool Bold() const { return style_.bold; }
  void SetBold(bool b);
  bool Wrap() const { return style_.wrap; }
  void SetWrap(bool w);
  HAlign HorizontalAlignment() const { return style_.hAlign; }
  VAlign VerticalAlignment() const { return style_.vAlign; }
  void SetAlignment(HAlign h, VAlign v);
  bool RichText() const { return style_.richText; }
  void SetRichText(bool on);  // <b> and friends; off shows tags literally
  float LineSpacing() const { return style_.lineSpacing; }
  void SetLineSpacing(float s);
  int MaxLines() const { return style_.maxLines; }
  void SetMaxLines(int n);  // 0: no limit
  // Lines past the rect's bottom are not drawn (otherwise they spill out).
  bool TruncateVertically() const { return truncate_; }
  void SetTruncateVertically(bool t) {
    if (t != truncate_) laidValid_ = false;
    truncate_ = t;
  }
  // For a box that text taller than it scrolls in (an input field following its caret): every
  // line is laid out, and the lines wholly inside [offset, offset + height] are drawn, moved up
  // by the offset. Off: the offset is ignored.
  bool Scrolls() const { return scrolls_; }
  void SetScrolls(bool on);
  float ScrollOffset() const { return scrolls_ ? scrollOffset_ : 0; }
  void SetScrollOffset(float y) { scrollOffset_ = std::isfinite(y) ? std::max(0.0f, y) : 0; }
  // Longer texts are cut for display (the text itself is kept); keeps one huge reply from
  // stalling a frame. Code points.
  static constexpr size_t kDefaultMaxDisplayChars = 20000;
  size_t MaxDisplayChars() const { return maxDisplayChars_; }
  void SetMaxDisplayChars(size_t n);

  // Size the text wants: unwrapped width; height at the given width (<= 0: unwrapped).
  float PreferredWidth();
  float PreferredHeight(float width);
  // Layout for the node's current rect (cached).
  const LaidOutText& Layout();
  const TextStyle& Style() const { return style_; }

  void Draw(Renderer& r, const Rect& rect, float opacity) override;

  // Layouts done so far (tests use it to see the cache at work).
  size_t LayoutCount() const { return layoutCount_; }

 private:
  const LaidOutText& LayoutFor(float width, float height);
  const std::string& DisplayText();
  void Changed();
  void CheckGeneration();

  std::string text_;
  std::string display_;
  bool displayValid_ = false;
  TextStyle style_;
  bool truncate_ = false;
  bool scrolls_ = false;
  float scrollOffset_ = 0;
  size_t maxDisplayChars_ = kDefaultMaxDisplayChars;
  // Cache of the last layout.
  LaidOutText laid_;
  bool laidValid_ = false;
  float laidWidth_ = -1, laidHeight_ = -1;
  unsigned laidGeneration_ = 0;
  // Cache of the unwrapped width and of the last preferred height.
  float prefWidth_ = -1;
  float prefHeightFor_ = -2, prefHeight_ = 0;
  unsigned prefGeneration_ = 0;
  size_t layoutCount_ = 0;
};

}  // namespace engine
