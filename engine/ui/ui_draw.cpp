/*
 * Walks a UI tree depth first and hands each enabled graphic its resolved rect and inherited
 * opacity. DrawNode passes both down by recursion and keeps clips on the renderer's stack, so
 * pushes and pops must balance on each way out. Draw picks the starting values: the canvas for a
 * parentless root, otherwise the parent's world rect and effective opacity.
 */
#include "engine/ui/ui_draw.h"

#include "engine/core/node.h"
#include "engine/render/clip_stack.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_context.h"

namespace engine {
namespace {

void DrawNode(Node& n, Renderer& r, const Rect& parentRect, float parentOpacity, UiDraw::Stats& stats) {
  if (!n.ActiveSelf() || n.IsDestroyPending()) return;
  ++stats.nodes;
  float opacity = parentOpacity * n.Opacity();
  RectMask* mask = nullptr;
  // Opacity and mask are settled before anything is drawn, since a CanvasGroup may come after the
  // Graphic in the list. Parent 0.8, node 0.5 and group alpha 0.5 give 0.2.
  for (auto& c : n.Components()) {
    if (!c->Enabled()) continue;
    if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) opacity *= g->Alpha();
    if (auto* m = dynamic_cast<RectMask*>(c.get())) mask = m;
  }
  if (opacity <= 0.001f) return;
  const Rect rect = n.Rect().Resolve(parentRect);
  for (auto& c : n.Components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (!g || !c->Enabled()) continue;
    ++stats.graphics;
    g->Draw(r, rect, opacity);
  }
  // The clip starts after the node's own graphics, which therefore ignore the mask; children and
  // overlays obey it.
  if (mask) {
    const float pad = mask->Padding();
    r.PushClip(
        {rect.x + pad, rect.y + pad, std::max(0.0f, rect.w - 2 * pad), std::max(0.0f, rect.h - 2 * pad)});
    const auto clip = r.CurrentClip();
    if (clip && IsEmpty(*clip)) {
      ++stats.culled;
      r.PopClip();
      return;
    }
  }
  // Index loop: a draw may not change the tree, but stay safe if a child list shrinks.
  for (size_t i = 0; i < n.ChildCount(); ++i) DrawNode(*n.Child(i), r, rect, opacity, stats);
  for (auto& c : n.Components()) {
    auto* o = dynamic_cast<IOverlayDrawer*>(c.get());
    if (o && c->Enabled()) o->DrawOverlay(r, rect, opacity);
  }
  if (mask) r.PopClip();
}

}  // namespace

UiDraw::Stats UiDraw::Draw(Node& root, Renderer& renderer) {
  Stats stats;
  Rect parent{0, 0, UiCanvasSize().x, UiCanvasSize().y};
  if (root.Parent()) {
    parent = WorldRect(*root.Parent());
    DrawNode(root, renderer, parent, root.Parent()->EffectiveOpacity(), stats);
    return stats;
  }
  // A parentless root is the canvas itself.
  if (!root.ActiveSelf()) return stats;
  const float opacity = root.Opacity();
  if (opacity <= 0.001f) return stats;
  for (auto& c : root.Components()) {
    auto* g = dynamic_cast<Graphic*>(c.get());
    if (g && c->Enabled()) {
      ++stats.graphics;
      g->Draw(renderer, parent, opacity);
    }
  }
  ++stats.nodes;
  for (size_t i = 0; i < root.ChildCount(); ++i) DrawNode(*root.Child(i), renderer, parent, opacity, stats);
  return stats;
}

}  // namespace engine
