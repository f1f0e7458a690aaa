/*
 * Keeps the canvas size and the text measurer that UI layout uses, and turns node rects into
 * canvas rects. WorldRect resolves a chain of parents from the canvas down; VisibleRect builds on
 * it and cuts the result by the masks above. The globals are unguarded and shared by the whole UI.
 * NodeRef gets its expiry signal from a marker component placed on the node.
 */
#include "engine/ui/ui_context.h"

#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/render/clip_stack.h"
#include "engine/render/utf8.h"
#include "engine/ui/canvas_group.h"

namespace engine {
namespace {

// Used when the app has not given fonts: wrong widths, but layout still works.
class RoughMeasurer final : public TextMeasurer {
 public:
  int FaceFor(char32_t, bool) override { return 0; }
  // Each code point is as wide as an x: five at size 20 give 55, or 60 in bold.
  float Width(std::string_view utf8, int, float size, bool bold) override {
    return static_cast<float>(CountCodePoints(utf8)) * Advance(U'x', 0, size, bold);
  }
  float Advance(char32_t, int, float size, bool bold) override { return size * (bold ? 0.6f : 0.55f); }
  FontMetrics Metrics(int, float size, bool) override { return {size * 0.8f, size * 0.2f, size * 1.2f}; }
};

// Marks a node for NodeRef; does nothing else.
class NodeLifeMarker final : public Component {};

Vec2 g_canvas{720, 1280};
TextMeasurer* g_measurer = nullptr;
unsigned g_generation = 1;

}  // namespace

void SetUiCanvasSize(Vec2 size) { g_canvas = size; }
Vec2 UiCanvasSize() { return g_canvas; }

void SetUiTextMeasurer(TextMeasurer* measurer) {
  if (measurer == g_measurer) return;
  g_measurer = measurer;
  ++g_generation;
}

TextMeasurer& UiTextMeasurer() {
  static RoughMeasurer rough;
  return g_measurer ? *g_measurer : rough;
}

unsigned UiTextMeasurerGeneration() { return g_generation; }

Rect WorldRect(const Node& node) {
  // Resolved from the top down; trees are shallow, so no cache is kept.
  const Node* chain[64];
  size_t n = 0;
  std::vector<const Node*> deep;
  // The nearest 64 levels go to the array and farther ones to deep, so deep has to be resolved
  // first, backwards, to start just below the root.
  for (const Node* p = &node; p && p->Parent(); p = p->Parent()) {
    if (n < 64)
      chain[n++] = p;
    else
      deep.push_back(p);
  }
  Rect r{0, 0, g_canvas.x, g_canvas.y};
  for (auto it = deep.rbegin(); it != deep.rend(); ++it) r = (*it)->Rect().Resolve(r);
  while (n > 0) r = chain[--n]->Rect().Resolve(r);
  return r;
}

Rect VisibleRect(const Node& node) {
  Rect r = Intersect(WorldRect(node), {0, 0, g_canvas.x, g_canvas.y});
  for (const Node* p = node.Parent(); p; p = p->Parent()) {
    for (auto& c : p->Components()) {
      auto* mask = dynamic_cast<RectMask*>(c.get());
      if (!mask || !mask->Enabled()) continue;
      Rect m = WorldRect(*p);
      const float pad = mask->Padding();
      // Padding of more than half a side gives size 0, not a negative one: w 10 with pad 6 is -2,
      // raised to 0.
      m = {m.x + pad, m.y + pad, std::max(0.0f, m.w - 2 * pad), std::max(0.0f, m.h - 2 * pad)};
      r = Intersect(r, m);
    }
  }
  return r;
}

NodeRef::NodeRef(Node* node) : node_(node) {
  if (!node) return;
  // References to one node share a marker.
  auto* marker = node->GetComponent<NodeLifeMarker>();
  if (!marker) marker = &node->AddComponent<NodeLifeMarker>();
  life_ = marker->Life();
}

}  // namespace engine
