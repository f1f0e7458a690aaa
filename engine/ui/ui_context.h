#pragma once
#include <memory>

#include "engine/core/math.h"
#include "engine/render/text_layout.h"

namespace engine {

class Node;

// The canvas the UI tree is laid out on: a node without a parent covers all of it.
void SetUiCanvasSize(Vec2 size);
Vec2 UiCanvasSize();

// Fonts used to lay out labels (the app passes its FontLibrary, tests a fake). Without one a
// rough fixed-pitch measurer keeps layout working. Main thread only; not owned.
void SetUiTextMeasurer(TextMeasurer* measurer);
TextMeasurer& UiTextMeasurer();
// Bumped whenever the measurer changes, so cached text layouts know to redo themselves.
unsigned UiTextMeasurerGeneration();

// The node's rect on the canvas, resolved through its parents (a parentless node is the canvas).
Rect WorldRect(const Node& node);
// WorldRect cut by every RectMask above the node (the node's own mask excluded); empty
// (w or h 0) when nothing of it can be seen.
Rect VisibleRect(const Node& node);
// Centre of a rect.
inline Vec2 Centre(const Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// A node pointer that knows when its node is gone: a marker component on the node expires with it.
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(Node* node);  // NOLINT(google-explicit-constructor)
  Node* Get() const { return node_ && !life_.expired() ? node_ : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  Node* node_ = nullptr;
  std::weak_ptr<void> life_;
};

}  // namespace engine
