#pragma once
#include <cstddef>

#include "engine/render/renderer.h"

namespace engine {

class Node;

// Draws a UI tree in hierarchy order (a node's graphic, then its children, then its overlays),
// multiplying node opacity and CanvasGroup alpha, clipping RectMask subtrees and skipping
// inactive or fully transparent ones. Call after UiLayout::Run, between BeginFrame and EndFrame.
class UiDraw {
 public:
  struct Stats {
    size_t nodes = 0;     // visited
    size_t graphics = 0;  // asked to draw
    size_t culled = 0;    // subtrees skipped because their mask shows nothing
  };
  static Stats Draw(Node& root, Renderer& renderer);
};

}  // namespace engine
