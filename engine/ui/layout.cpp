/*
 * Sizes and places nodes from the layout components on them, one axis at a time: widths first,
 * then heights, because a wrapped label's height depends on the width it was just given. Within a
 * pass, Sizes gathers what a node wants from its content upwards, while Visit walks down, fits a
 * node's own size, lets its group place the children and then visits them. The two passes share
 * one table of found components. Setters mark nodes dirty, Run works only on a dirty root, and
 * LayoutTree clears the marks once both passes are done.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_context.h"

namespace engine {

void LayoutElement::Dirty() { GetNode().MarkLayoutDirty(); }
// Comparing first means that setting the same value again asks for no new layout. Each class using
// the macro needs its own Dirty.
#define LAYOUT_SETTER(Class, Name, field)    \
  void Class::Set##Name(decltype(field) v) { \
    if (field == v) return;                  \
    field = v;                               \
    Dirty();                                 \
  }
LAYOUT_SETTER(LayoutElement, IgnoreLayout, ignoreLayout_)
LAYOUT_SETTER(LayoutElement, MinHeightAtLeastContent, minHeightAtLeastContent_)
LAYOUT_SETTER(LayoutElement, MinWidth, minWidth_)
LAYOUT_SETTER(LayoutElement, MinHeight, minHeight_)
LAYOUT_SETTER(LayoutElement, PreferredWidth, preferredWidth_)
LAYOUT_SETTER(LayoutElement, PreferredHeight, preferredHeight_)
LAYOUT_SETTER(LayoutElement, FlexibleWidth, flexibleWidth_)
LAYOUT_SETTER(LayoutElement, FlexibleHeight, flexibleHeight_)

void LayoutGroup::Dirty() { GetNode().MarkLayoutDirty(); }
LAYOUT_SETTER(LayoutGroup, Padding, padding_)
LAYOUT_SETTER(LayoutGroup, Spacing, spacing_)
LAYOUT_SETTER(LayoutGroup, ChildAlignment, alignment_)
LAYOUT_SETTER(LayoutGroup, ChildControlWidth, controlWidth_)
LAYOUT_SETTER(LayoutGroup, ChildControlHeight, controlHeight_)
LAYOUT_SETTER(LayoutGroup, ChildForceExpandWidth, expandWidth_)
LAYOUT_SETTER(LayoutGroup, ChildForceExpandHeight, expandHeight_)

void ContentSizeFitter::Dirty() { GetNode().MarkLayoutDirty(); }
LAYOUT_SETTER(ContentSizeFitter, HorizontalFit, horizontal_)
LAYOUT_SETTER(ContentSizeFitter, VerticalFit, vertical_)
#undef LAYOUT_SETTER

void ContentSizeFitter::SetMaxWidth(float v) {
  if (maxWidth_ == v) return;
  maxWidth_ = v;
  Dirty();
}

void ContentSizeFitter::SetMaxHeight(float v) {
  if (maxHeight_ == v) return;
  maxHeight_ = v;
  Dirty();
}

namespace {

// A disabled component is passed over, so a later enabled one of the same type can take its place.
// The cast also matches derived classes.
template <class T>
T* Enabled(const Node& n) {
  for (auto& c : n.Components())
    if (auto* t = dynamic_cast<T*>(c.get()); t && t->Enabled()) return t;
  return nullptr;
}

float Axis(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetAxis(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
float RectSize(const Rect& r, int axis) { return axis == 0 ? r.w : r.h; }

float AlignmentOn(ChildAlignment a, int axis) {
  // Relies on the enum running row by row, three to a row: value 5 gives column 2, factor 1,
  // across and row 1, factor 0.5, down.
  const int i = static_cast<int>(a);
  const int k = axis == 0 ? i % 3 : i / 3;
  return k * 0.5f;
}

// The components a pass asks a node for, found once a pass: groups ask for their children's
// elements again and again, and every failed cast walks the class tree.
struct NodeParts {
  enum : uint8_t { kElement = 1, kGroup = 2, kFitter = 4, kScroll = 8, kLabel = 16, kImage = 32 };
  // Bits for the types already looked up. A set bit with a null pointer means the node has no such
  // component, so absence is remembered too.
  uint8_t known = 0;
  LayoutElement* element = nullptr;
  LayoutGroup* group = nullptr;
  ContentSizeFitter* fitter = nullptr;
  ScrollRect* scroll = nullptr;
  Label* label = nullptr;
  Image* image = nullptr;
};

// One pass over one axis; sizes are remembered for the pass (nested groups ask repeatedly).
class Pass {
 public:
  using Parts = std::unordered_map<const Node*, NodeParts>;
  Pass(int axis, Parts& parts) : axis_(axis), parts_(parts) {}

  LayoutSizes Sizes(Node& node) {
    // Remembered for this pass only, as the sizes belong to one axis and to the tree as it stands
    // now.
    if (auto it = memo_.find(&node); it != memo_.end()) return it->second;
    LayoutSizes s;
    auto* le = ElementOf(node);
    const bool v = axis_ == 1;
    // A negative value means the hint is not set and the content decides.
    const float mn = le ? (v ? le->MinHeight() : le->MinWidth()) : -1;
    const float pr = le ? (v ? le->PreferredHeight() : le->PreferredWidth()) : -1;
    const float fl = le ? (v ? le->FlexibleHeight() : le->FlexibleWidth()) : -1;
    // Hints that say everything leave the content unasked (a wrapped text is not measured).
    const bool floor = v && le && le->MinHeightAtLeastContent();
    if (mn < 0 || pr < 0 || fl < 0 || floor) s = ContentSizes(node);
    // With a minimum of 40 and content needing 60, the result is 60 if the floor is on, otherwise
    // 40.
    if (mn >= 0) s.min = floor ? std::max(mn, s.min) : mn;
    if (pr >= 0) s.preferred = pr;
    if (fl >= 0) s.flexible = fl;
    s.preferred = std::max(s.preferred, s.min);
    memo_[&node] = s;
    return s;
  }

  void Visit(Node& node, const Rect& parentRect) {
    // An inactive node is not touched, nor is anything below it, so their dirty marks stay.
    if (!node.ActiveSelf()) return;
    ++visited_;
    touched_.push_back(&node);
    if (auto* fit = Part(node, &NodeParts::fitter, NodeParts::kFitter)) {
      const auto mode = axis_ == 0 ? fit->HorizontalFit() : fit->VerticalFit();
      if (mode != ContentSizeFitter::FitMode::Unconstrained) {
        const LayoutSizes s = Sizes(node);
        float want = mode == ContentSizeFitter::FitMode::MinSize ? s.min : s.preferred;
        if (const float cap = axis_ == 0 ? fit->MaxWidth() : fit->MaxHeight(); cap >= 0)
          want = std::min(want, cap);
        auto& rt = node.Rect();
        const float stretch =
            (Axis(rt.anchorMax, axis_) - Axis(rt.anchorMin, axis_)) * RectSize(parentRect, axis_);
        // The size is the anchors' stretch plus sizeDelta: in a parent 400 wide with anchors 0 to
        // 1, a wanted 150 needs a delta of -250.
        const float delta = want - stretch;
        if (Axis(rt.sizeDelta, axis_) != delta) SetAxis(rt.sizeDelta, axis_, delta);
      }
    }
    // Resolved after the fitter has written its size, and the children are placed before they are
    // visited, so each step down works with final values for this axis.
    const Rect rect = node.Rect().Resolve(parentRect);
    if (auto* group = GroupOf(node)) Place(node, *group, rect);
    for (auto& child : node.Children()) Visit(*child, rect);
  }

  size_t Visited() const { return visited_; }
  const std::vector<Node*>& Touched() const { return touched_; }

 private:
  template <class T>
  T* Part(const Node& n, T* NodeParts::*slot, uint8_t bit) {
    NodeParts& p = parts_[&n];
    if (!(p.known & bit)) {
      p.*slot = Enabled<T>(n);
      p.known |= bit;
    }
    return p.*slot;
  }
  LayoutElement* ElementOf(const Node& n) { return Part(n, &NodeParts::element, NodeParts::kElement); }
  LayoutGroup* GroupOf(const Node& n) { return Part(n, &NodeParts::group, NodeParts::kGroup); }

  bool InLayout(const Node& child) {
    // Such children take no room in their group and the group does not move them.
    if (!child.ActiveSelf() || child.IsDestroyPending()) return false;
    auto* le = ElementOf(child);
    return !(le && le->IgnoreLayout());
  }

  LayoutSizes ChildSizes(Node& child, const LayoutGroup& g) {
    const bool control = axis_ == 0 ? g.ChildControlWidth() : g.ChildControlHeight();
    const bool expand = axis_ == 0 ? g.ChildForceExpandWidth() : g.ChildForceExpandHeight();
    LayoutSizes s;
    // A child whose size the group does not control counts with the size it has, as both minimum
    // and preferred.
    if (!control) {
      s.min = s.preferred = Axis(child.Rect().sizeDelta, axis_);
    } else {
      s = Sizes(child);
    }
    if (expand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
  }

  LayoutSizes GroupSizes(Node& node, const LayoutGroup& g) {
    const Padding& p = g.GetPadding();
    const float pad = axis_ == 0 ? p.left + p.right : p.top + p.bottom;
    // True when this pass's axis is not the one the group stacks along, such as widths in a
    // vertical group.
    const bool across = g.IsVertical() != (axis_ == 1);
    LayoutSizes t{pad, pad, 0};
    int n = 0;
    for (auto& c : node.Children()) {
      if (!InLayout(*c)) continue;
      const LayoutSizes s = ChildSizes(*c, g);
      // Across the stack the largest child decides; along it the sizes add up.
      if (across) {
        t.min = std::max(t.min, s.min + pad);
        t.preferred = std::max(t.preferred, s.preferred + pad);
        t.flexible = std::max(t.flexible, s.flexible);
      } else {
        t.min += s.min + g.Spacing();
        t.preferred += s.preferred + g.Spacing();
        t.flexible += s.flexible;
      }
      ++n;
    }
    // The loop added a gap for each child, one too many: children of 30 and 50 with spacing 10 and
    // padding 10 come to 110, then 100.
    if (!across && n > 0) {
      t.min -= g.Spacing();
      t.preferred -= g.Spacing();
    }
    t.preferred = std::max(t.min, t.preferred);
    return t;
  }

  LayoutSizes ContentSizes(Node& node) {
    if (!node.ActiveSelf()) return {};
    if (auto* scroll = Part(node, &NodeParts::scroll, NodeParts::kScroll);
        scroll && axis_ == 1 && scroll->Vertical()) {
      Node* content = scroll->Content();
      // The minimum is 0 so the view can be smaller than its content. A scroll view that is its
      // own content would recurse without end, hence the second test.
      if (content && content != &node) return {0, Sizes(*content).preferred, 0};
    }
    if (auto* g = GroupOf(node)) return GroupSizes(node, *g);
    if (auto* label = Part(node, &NodeParts::label, NodeParts::kLabel)) {
      if (axis_ == 0) return {0, label->PreferredWidth(), 0};
      // Uses the width the horizontal pass has already written; with the passes swapped, the text
      // would be measured at its old width.
      const float h = label->PreferredHeight(label->Wrap() ? WorldRect(node).w : 0);
      return {h, h, 0};
    }
    if (auto* image = Part(node, &NodeParts::image, NodeParts::kImage);
        image && image->Texture() != kNoTexture)
      return {0, Axis(image->TextureSize(), axis_), 0};
    return {};
  }

  void SetChild(Node& child, float pos, std::optional<float> size) {
    auto& rt = child.Rect();
    RectTransform before = rt;
    // With both anchors at 0, sizeDelta is the size itself and the position counts from the
    // parent's near edge to the pivot: start 20, size 100 and pivot 0.5 give 70.
    SetAxis(rt.anchorMin, axis_, 0);
    SetAxis(rt.anchorMax, axis_, 0);
    const float s = size ? *size : Axis(rt.sizeDelta, axis_);
    if (size) SetAxis(rt.sizeDelta, axis_, s);
    SetAxis(rt.anchoredPosition, axis_, pos + s * Axis(rt.pivot, axis_));
    // A child that only moved keeps its inner layout, so a changed position alone does not mark
    // it.
    if (before.anchorMin != rt.anchorMin || before.anchorMax != rt.anchorMax ||
        before.sizeDelta != rt.sizeDelta)
      child.MarkLayoutDirty();
  }

  float StartOffset(const LayoutGroup& g, const Rect& rect, float required) const {
    const Padding& p = g.GetPadding();
    const float pad = axis_ == 0 ? p.left + p.right : p.top + p.bottom;
    // required leaves the padding out. In a rect of 200 with padding 10 on both sides, a centred
    // 100 leaves 80 over and starts at 50.
    const float surplus = RectSize(rect, axis_) - (required + pad);
    return (axis_ == 0 ? p.left : p.top) + surplus * AlignmentOn(g.GetChildAlignment(), axis_);
  }

  void Place(Node& node, const LayoutGroup& g, const Rect& rect) {
    const bool control = axis_ == 0 ? g.ChildControlWidth() : g.ChildControlHeight();
    const bool across = g.IsVertical() != (axis_ == 1);
    const float size = RectSize(rect, axis_);
    const float align = AlignmentOn(g.GetChildAlignment(), axis_);
    const Padding& p = g.GetPadding();
    const float pad = axis_ == 0 ? p.left + p.right : p.top + p.bottom;
    std::vector<Node*> kids;
    for (auto& c : node.Children())
      if (InLayout(*c)) kids.push_back(c.get());
    if (across) {
      const float inner = size - pad;
      for (Node* c : kids) {
        const LayoutSizes s = ChildSizes(*c, g);
        // With inner 180, minimum 20 and preferred 100, a rigid child gets 100 and a flexible one
        // 180. The inner max keeps the upper bound from falling below the lower, which clamp
        // requires.
        const float required = std::clamp(inner, s.min, std::max(s.min, s.flexible > 0 ? size : s.preferred));
        const float start = StartOffset(g, rect, required);
        // A child that keeps its own size is aligned inside the room it would have been given.
        if (control)
          SetChild(*c, start, required);
        else
          SetChild(*c, start + (required - Axis(c->Rect().sizeDelta, axis_)) * align, std::nullopt);
      }
      return;
    }
    const LayoutSizes total = GroupSizes(node, g);
    float pos = axis_ == 0 ? p.left : p.top;
    float perFlexible = 0;
    const float surplus = size - total.preferred;
    if (surplus > 0) {
      // Spare room goes to flexible children by weight; if there are none, the whole block shifts
      // by the alignment. The padding is taken off because StartOffset adds it again.
      if (total.flexible == 0)
        pos = StartOffset(g, rect, total.preferred - pad);
      else
        perFlexible = surplus / total.flexible;
    }
    float lerp = 0;
    // When room is short, all children shrink by the same share: total minimum 100, preferred 300
    // and size 200 give 0.5, so a child of 40 to 120 gets 80. Equal totals would divide by zero.
    if (total.min != total.preferred)
      lerp = std::clamp((size - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    for (Node* c : kids) {
      const LayoutSizes s = ChildSizes(*c, g);
      const float childSize = Lerp(s.min, s.preferred, lerp) + s.flexible * perFlexible;
      if (control)
        SetChild(*c, pos, childSize);
      else
        SetChild(*c, pos + (childSize - Axis(c->Rect().sizeDelta, axis_)) * align, std::nullopt);
      pos += childSize + g.Spacing();
    }
  }

  int axis_;
  std::unordered_map<const Node*, LayoutSizes> memo_;
  Parts& parts_;  // shared by the two passes of one layout
  size_t visited_ = 0;
  std::vector<Node*> touched_;
};

Rect ParentRect(const Node& node) {
  // A node without a parent is laid out against the whole canvas.
  if (node.Parent()) return WorldRect(*node.Parent());
  const Vec2 c = UiCanvasSize();
  return {0, 0, c.x, c.y};
}

size_t LayoutTree(Node& node) {
  const Rect parent = ParentRect(node);
  Pass::Parts parts;
  Pass horizontal(0, parts);
  horizontal.Visit(node, parent);
  Pass vertical(1, parts);
  vertical.Visit(node, parent);
  // Cleared only after both passes, because SetChild marks nodes again while placing them.
  for (Node* n : vertical.Touched()) n->ClearLayoutDirty();
  for (Node* n : horizontal.Touched()) n->ClearLayoutDirty();
  return vertical.Visited();
}

}  // namespace

size_t UiLayout::Run(Node& root) {
  if (!root.LayoutDirty()) return 0;
  // The root's mark stays set, so it is laid out by the first Run after it becomes active.
  if (!root.ActiveSelf()) return 0;
  return LayoutTree(root);
}

// Unlike Run, this does not look at the node's own dirty mark.
void UiLayout::Rebuild(Node& node) {
  // The pass marks parents while it moves children; leave their flags as they were.
  std::vector<std::pair<Node*, bool>> above;
  for (Node* p = node.Parent(); p; p = p->Parent()) above.emplace_back(p, p->LayoutDirty());
  LayoutTree(node);
  // A parent that was already waiting for a layout keeps its mark and still gets one.
  for (auto& [p, was] : above)
    if (!was) p->ClearLayoutDirty();
}

// Only measures and moves nothing. A wrapped label's height is therefore taken at the width it has
// now.
LayoutSizes UiLayout::Sizes(Node& node, bool vertical) {
  Pass::Parts parts;
  Pass pass(vertical ? 1 : 0, parts);
  return pass.Sizes(node);
}

}  // namespace engine
