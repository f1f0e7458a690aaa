/*
 * Checks draw requests before they reach a backend, and provides a backend that records them
 * instead of drawing. The public methods of Renderer drop what cannot be seen or has invalid
 * numbers, count the rest, and pass it to the Do methods a backend overrides. The clip stack
 * belongs to the base class, which tells the backend through ApplyClip whenever the current clip
 * changes. Clips are expected to be balanced between BeginFrame and EndFrame; leftovers are logged
 * and dropped.
 */
#include "engine/render/renderer.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

// NaN and infinity would defeat the comparisons in the clip tests, so such rectangles are turned
// away first.
bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

// Screen area a rotated draw can touch: the circle through the farthest corner.
Rect Bounds(const Rect& dst, const TextureDraw& how) {
  if (how.rotation == 0) return dst;
  // The pivot is a fraction of the rectangle. For a 100x100 rectangle at 0,0 with pivot 0.5, dx
  // and dy are 50 and the radius about 70.7, giving a box from -20.7 to 120.7 on both axes. It
  // covers any angle, so it may keep a draw that ends up just outside the clip, but does not drop
  // a visible one.
  const Vec2 c{dst.x + dst.w * how.pivot.x, dst.y + dst.h * how.pivot.y};
  const float dx = std::max(std::abs(c.x - dst.x), std::abs(dst.x + dst.w - c.x));
  const float dy = std::max(std::abs(c.y - dst.y), std::abs(dst.y + dst.h - c.y));
  const float r = std::sqrt(dx * dx + dy * dy);
  return {c.x - r, c.y - r, 2 * r, 2 * r};
}

}  // namespace

void Renderer::BeginFrame(Color clear) {
  if (clip_.Depth() != 0) {
    Logf("[render] {} clip(s) left pushed by the last frame", clip_.Depth());
    clip_.Clear();
  }
  drawCalls_ = 0;
  // Reset before DoBeginFrame, so the backend starts the frame with no clip from the last one.
  ApplyClip(std::nullopt);
  DoBeginFrame(clear);
}

void Renderer::EndFrame() {
  if (clip_.Depth() != 0) {
    Logf("[render] frame ended with {} clip(s) pushed", clip_.Depth());
    clip_.Clear();
    ApplyClip(std::nullopt);
  }
  DoEndFrame();
}

void Renderer::FillRect(const Rect& r, Color c, float cornerRadius) {
  // Returning before CountDrawCall keeps skipped draws out of the count.
  if (c.a == 0 || IsEmpty(r) || !Finite(r) || !clip_.Visible(r)) return;
  CountDrawCall();
  // A bad radius only costs the rounding: negative, NaN or infinite becomes 0 and the rectangle is
  // still drawn.
  DoFillRect(r, c, std::isfinite(cornerRadius) ? std::max(0.0f, cornerRadius) : 0);
}

void Renderer::StrokeRect(const Rect& r, Color c, float thickness, float cornerRadius) {
  // Written as !(thickness > 0) because a NaN fails every comparison and would pass a test for <=
  // 0.
  if (c.a == 0 || IsEmpty(r) || !Finite(r) || !(thickness > 0) || !std::isfinite(thickness)) return;
  if (!clip_.Visible(r)) return;
  CountDrawCall();
  DoStrokeRect(r, c, thickness, std::isfinite(cornerRadius) ? std::max(0.0f, cornerRadius) : 0);
}

void Renderer::DrawTexture(TextureId id, const Rect& dst, Color tint, float opacity,
                           std::optional<Rect> src) {
  TextureDraw how;
  how.tint = tint;
  how.opacity = opacity;
  how.src = src;
  DrawTexture(id, dst, how);
}

void Renderer::DrawTexture(TextureId id, const Rect& dst, const TextureDraw& how) {
  if (id == kNoTexture || IsEmpty(dst) || !Finite(dst) || !std::isfinite(how.rotation)) return;
  if (how.tint.a == 0 || !(how.opacity > 0)) return;
  // Tests the rotated bounds, since a turned texture can reach into the clip while its upright
  // rectangle lies outside.
  if (!clip_.Visible(Bounds(dst, how))) return;
  CountDrawCall();
  DoDrawTexture(id, dst, how);
}

void Renderer::DrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity) {
  if (text.lines.empty() || !(opacity > 0) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
  // Text is skipped only when the clip lets nothing through; its own extent is not compared with
  // the clip.
  if (clip_.ClipsEverything()) return;
  CountDrawCall();
  DoDrawText(text, origin, color, std::min(opacity, 1.0f));
}

void Renderer::PushClip(const Rect& r) {
  // An invalid rectangle still pushes an entry, so the matching PopClip removes this one and not
  // the caller's outer clip.
  clip_.Push(Finite(r) ? r : Rect{});
  ApplyClip(clip_.Current());
}

void Renderer::PopClip() {
  // A failed pop changes nothing, so the backend keeps the clip it has.
  if (!clip_.Pop()) {
    Log("[render] PopClip without a matching PushClip");
    return;
  }
  ApplyClip(clip_.Current());
}

TextureResult Renderer::CreateTexture(const DecodedImage& image) {
  return CreateTexture(image.width, image.height, image.rgba);
}

TextureResult Renderer::CreateTextureFromBytes(std::span<const uint8_t> encoded, int maxSide) {
  DecodeResult d = DecodeImage(encoded, maxSide);
  // The decoder's message travels on in the result, next to kNoTexture.
  if (!d.ok()) return TextureResult{kNoTexture, 0, 0, d.error};
  return CreateTexture(d.image);
}

// There are no pixels behind this renderer, so screenshots and read-back report failure.
bool NullRenderer::SaveScreenshot(const std::string&) { return false; }

bool NullRenderer::ReadPixels(DecodedImage&) { return false; }

TextureResult NullRenderer::CreateTexture(int width, int height, std::span<const uint8_t> rgba) {
  // Four bytes per pixel, tightly packed: 2x3 needs exactly 24. The sides are checked first
  // because a negative one would turn huge as size_t.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * height * 4)
    return {kNoTexture, 0, 0, "pixel data does not match the size"};
  const TextureId id = nextId_++;
  textures_[id] = Vec2{float(width), float(height)};
  return {id, width, height, {}};
}

// Only checks that the texture exists and the data fits its size; the pixels are not kept.
bool NullRenderer::UpdateTexture(TextureId id, std::span<const uint8_t> rgba) {
  auto it = textures_.find(id);
  return it != textures_.end() && rgba.size() == size_t(it->second.x) * size_t(it->second.y) * 4;
}

void NullRenderer::ReleaseTexture(TextureId id) { textures_.erase(id); }

std::optional<Vec2> NullRenderer::TextureSize(TextureId id) const {
  auto it = textures_.find(id);
  if (it == textures_.end()) return std::nullopt;
  return it->second;
}

// Commands are cleared here and not at the end, so a finished frame can be inspected until the
// next one begins.
void NullRenderer::DoBeginFrame(Color) { commands_.clear(); }

void NullRenderer::DoFillRect(const Rect& r, Color c, float) {
  // Each command stores the clip in force when it was issued, since later pushes and pops would
  // change it. The corner radius is not recorded.
  commands_.push_back({Command::Kind::Fill, r, c, kNoTexture, 1, {}, CurrentClip()});
}

void NullRenderer::DoStrokeRect(const Rect& r, Color c, float, float) {
  commands_.push_back({Command::Kind::Stroke, r, c, kNoTexture, 1, {}, CurrentClip()});
}

void NullRenderer::DoDrawTexture(TextureId id, const Rect& dst, const TextureDraw& how) {
  // Only tint and opacity are kept from the draw options; rotation, pivot and source rectangle are
  // not recorded.
  commands_.push_back({Command::Kind::Texture, dst, how.tint, id, how.opacity, {}, CurrentClip()});
}

void NullRenderer::DoDrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity) {
  // The rectangle comes from the measured size of the layout, with origin as its top-left corner.
  const Rect r{origin.x, origin.y, text.width, text.height};
  commands_.push_back({Command::Kind::Text, r, color, kNoTexture, opacity, text.PlainText(), CurrentClip()});
}

}  // namespace engine
