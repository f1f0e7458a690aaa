/*
 * Works out the colours and rects of graphics and issues the draw calls for images. An Image draws
 * its texture or, lacking one, a solid rect, then its border on top.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"

namespace engine {
namespace {
// Rounds and clamps to a byte: 200 at 0.5 gives 100, at 1.5 it gives 255.
unsigned char Scale(unsigned char v, float f) {
  return static_cast<unsigned char>(std::clamp(std::lround(v * f), 0L, 255L));
}
}  // namespace

Color Graphic::EffectiveColor() const {
  if (stateRgb_ == 1 && stateAlpha_ == 1) return color_;
  return {Scale(color_.r, stateRgb_), Scale(color_.g, stateRgb_), Scale(color_.b, stateRgb_),
          Scale(color_.a, stateAlpha_)};
}

void Image::SetTexture(TextureId id, Vec2 size) {
  if (id == texture_ && size == textureSize_) return;
  texture_ = id;
  textureSize_ = id == kNoTexture ? Vec2{} : size;
  // The crop was in the old texture's pixels, so SetSourceRect must come after a change of
  // texture.
  src_.reset();
  GetNode().MarkLayoutDirty();
}

Rect Image::DrawRect(const Rect& rect) const {
  if (!preserveAspect_ || texture_ == kNoTexture) return rect;
  Vec2 size = src_ ? Vec2{src_->w, src_->h} : textureSize_;
  if (size.x <= 0 || size.y <= 0 || rect.w <= 0 || rect.h <= 0) return rect;
  // The smaller ratio fits both sides: 200x100 in a 100x100 rect scales by 0.5 to 100x50, placed
  // 25 down.
  const float scale = std::min(rect.w / size.x, rect.h / size.y);
  const float w = size.x * scale, h = size.y * scale;
  return {rect.x + (rect.w - w) / 2, rect.y + (rect.h - h) / 2, w, h};
}

void Image::Draw(Renderer& r, const Rect& rect, float opacity) {
  const Color c = EffectiveColor();
  if (!fillHidden_) {
    if (texture_ != kNoTexture) {
      TextureDraw how;
      how.tint = c;
      how.opacity = opacity;
      how.src = src_;
      r.DrawTexture(texture_, DrawRect(rect), how);
    } else if (c.a > 0) {
      Color f = c;
      // FillRect takes no opacity, so it goes into the alpha.
      f.a = static_cast<unsigned char>(std::lround(c.a * Clamp01(opacity)));
      r.FillRect(rect, f, cornerRadius_);
    }
  }
  // Drawn even when the fill is hidden, and without the state tint.
  if (borderThickness_ > 0 && borderColor_.a > 0) {
    Color b = borderColor_;
    b.a = static_cast<unsigned char>(std::lround(b.a * Clamp01(opacity)));
    r.StrokeRect(rect, b, borderThickness_, cornerRadius_);
  }
}

}  // namespace engine
