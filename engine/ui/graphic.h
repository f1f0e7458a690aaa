#pragma once
#include <optional>

#include "engine/core/component.h"
#include "engine/render/renderer.h"

namespace engine {

// Something drawn in the node's rect. A raycast target stops the pointer (hit testing).
class Graphic : public Component {
 public:
  const Color& GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool v) { raycastTarget_ = v; }

  // Draws in `rect` (canvas px) with the accumulated opacity of groups and nodes above.
  virtual void Draw(Renderer& r, const Rect& rect, float opacity) = 0;
  // Whether a point inside the rect hits; the rect test is done by the caller.
  virtual bool RaycastHit(Vec2 /*p*/, const Rect& /*rect*/) const { return true; }

  // Multiplier a Selectable applies for its press/disabled look (rgb, alpha).
  void SetStateTint(float rgb, float alpha) {
    stateRgb_ = rgb;
    stateAlpha_ = alpha;
  }
  // Colour with the state tint applied.
  Color EffectiveColor() const;

 protected:
  Graphic() = default;
  explicit Graphic(Color c) : color_(c) {}

 private:
  Color color_{255, 255, 255, 255};
  bool raycastTarget_ = true;
  float stateRgb_ = 1, stateAlpha_ = 1;
};

// A component drawn after its node's children (an input field's caret over its text).
class IOverlayDrawer {
 public:
  virtual ~IOverlayDrawer() = default;
  virtual void DrawOverlay(Renderer& r, const Rect& rect, float opacity) = 0;
};

// A texture (tinted by the colour) or, without one, a solid rect in the colour.
class Image : public Graphic {
 public:
  Image() = default;
  explicit Image(Color c) : Graphic(c) {}

  TextureId Texture() const { return texture_; }
  // size: the texture's pixel size (for aspect and preferred size); taken from nothing when 0.
  void SetTexture(TextureId id, Vec2 size = {});
  void ClearTexture() { SetTexture(kNoTexture); }
  Vec2 TextureSize() const { return textureSize_; }
  // Part of the texture shown, in texture pixels (atlases, crops).
  void SetSourceRect(std::optional<Rect> src) { src_ = src; }

  bool PreserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool v) { preserveAspect_ = v; }
  float CornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(float r) { cornerRadius_ = r; }
  // Outline drawn over the fill (input boxes, cards); thickness 0 draws none.
  void SetBorder(Color c, float thickness) {
    borderColor_ = c;
    borderThickness_ = thickness;
  }
  // Hidden fill: draws nothing but still catches the pointer when a raycast target.
  bool FillHidden() const { return fillHidden_; }
  void SetFillHidden(bool v) { fillHidden_ = v; }

  // Where the texture lands inside rect (preserve aspect fits and centres it).
  Rect DrawRect(const Rect& rect) const;
  void Draw(Renderer& r, const Rect& rect, float opacity) override;

 private:
  TextureId texture_ = kNoTexture;
  Vec2 textureSize_;
  std::optional<Rect> src_;
  bool preserveAspect_ = false;
  float cornerRadius_ = 0;
  Color borderColor_{};
  float borderThickness_ = 0;
  bool fillHidden_ = false;
};

}  // namespace engine
