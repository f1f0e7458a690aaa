#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Node;

// Size hints of one node for the layout group it sits in. A negative value means "not set":
// the node's own content (a label's text, a nested group, an image's texture) decides.
class LayoutElement : public Component {
 public:
  bool IgnoreLayout() const { return ignoreLayout_; }
  void SetIgnoreLayout(bool v);
  // The min height is a floor: content that needs more (a wrapped caption) is never squeezed.
  bool MinHeightAtLeastContent() const { return minHeightAtLeastContent_; }
  void SetMinHeightAtLeastContent(bool v);
  float MinWidth() const { return minWidth_; }
  void SetMinWidth(float v);
  float MinHeight() const { return minHeight_; }
  void SetMinHeight(float v);
  float PreferredWidth() const { return preferredWidth_; }
  void SetPreferredWidth(float v);
  float PreferredHeight() const { return preferredHeight_; }
  void SetPreferredHeight(float v);
  float FlexibleWidth() const { return flexibleWidth_; }
  void SetFlexibleWidth(float v);
  float FlexibleHeight() const { return flexibleHeight_; }
  void SetFlexibleHeight(float v);

 private:
  void Dirty();
  bool ignoreLayout_ = false;
  bool minHeightAtLeastContent_ = false;
  float minWidth_ = -1, minHeight_ = -1;
  float preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  constexpr bool operator==(const Padding&) const = default;
};

// Where children sit inside the group when they do not fill it.
enum class ChildAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Places the node's active children in a row or a column. It sets their anchors to the top
// left and their anchoredPosition (and size, when controlling it); children that it does not
// size keep their own sizeDelta.
class LayoutGroup : public Component {
 public:
  const Padding& GetPadding() const { return padding_; }
  void SetPadding(Padding p);
  float Spacing() const { return spacing_; }
  void SetSpacing(float s);
  ChildAlignment GetChildAlignment() const { return alignment_; }
  void SetChildAlignment(ChildAlignment a);
  bool ChildControlWidth() const { return controlWidth_; }
  void SetChildControlWidth(bool v);
  bool ChildControlHeight() const { return controlHeight_; }
  void SetChildControlHeight(bool v);
  bool ChildForceExpandWidth() const { return expandWidth_; }
  void SetChildForceExpandWidth(bool v);
  bool ChildForceExpandHeight() const { return expandHeight_; }
  void SetChildForceExpandHeight(bool v);

  // Along the row (horizontal group) or the column (vertical).
  virtual bool IsVertical() const = 0;

 protected:
  LayoutGroup() = default;
  void Dirty();

 private:
  Padding padding_;
  float spacing_ = 0;
  ChildAlignment alignment_ = ChildAlignment::UpperLeft;
  bool controlWidth_ = true;
  bool controlHeight_ = true;
  bool expandWidth_ = true;
  bool expandHeight_ = true;
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  bool IsVertical() const override { return true; }
};

// Sizes its node to the preferred (or minimum) size of what it holds, so a scroll view's
// content grows with its children. The pivot stays where it is.
class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode HorizontalFit() const { return horizontal_; }
  void SetHorizontalFit(FitMode m);
  FitMode VerticalFit() const { return vertical_; }
  void SetVerticalFit(FitMode m);
  // The fitted size stops here (negative: no limit). A card capped this way squeezes its group,
  // and a scroll view inside it (minimum 0) takes the shortfall and scrolls.
  float MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(float v);
  float MaxHeight() const { return maxHeight_; }
  void SetMaxHeight(float v);

 private:
  void Dirty();
  FitMode horizontal_ = FitMode::Unconstrained;
  FitMode vertical_ = FitMode::Unconstrained;
  float maxWidth_ = -1, maxHeight_ = -1;
};

// Min, preferred and flexible sizes of one node along one axis. A label's minimum height is its
// text's height (text cannot shrink without being cut); a vertical scroll view asks for its
// content's preferred height with a minimum of 0, so a squeezed group shrinks it first.
struct LayoutSizes {
  float min = 0, preferred = 0, flexible = 0;
};

// The layout pass. Run it once a frame, after the updates and before drawing: it visits the
// dirty part of the tree (Node::MarkLayoutDirty; widget setters and tweens mark for you — mark
// by hand after editing Rect() directly) and sizes fitters and groups, widths first, then heights
// (a wrapped label's height depends on its width).
class UiLayout {
 public:
  // Returns the number of nodes laid out (0 when nothing was dirty).
  static size_t Run(Node& root);
  // Lays out this subtree now, dirty or not (a scroll view reading its content's size).
  static void Rebuild(Node& node);
  // What the node asks of a layout group (its LayoutElement, else its content).
  static LayoutSizes Sizes(Node& node, bool vertical);
};

}  // namespace engine
