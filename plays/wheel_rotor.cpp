/*
 * Draws the wheel and its pointer from cached textures, turning them at draw time instead of
 * rendering them again for each angle. The rotor paints the disc first, then each sector's picture
 * and title, taken from the items it points to and placed by sector angle minus the current turn.
 * Textures are created on the first draw that needs them, belong to the renderer that made them,
 * and are released on destruction.
 */
#include "plays/wheel_rotor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "plays/wheel_art.h"

namespace lumora {
namespace {

engine::Color TextColourOn(engine::Color back) {
  // Weighs how bright the sector looks and picks the text colour for contrast: yellow (255, 220,
  // 0) gives about 205 and dark text, pure red about 76 and white.
  const float luma = 0.299f * back.r + 0.587f * back.g + 0.114f * back.b;
  return luma > 165 ? engine::Color{40, 24, 80, 255} : engine::Color{255, 255, 255, 255};
}

}  // namespace

double WheelRotor::Z() const { return wheel::NormalizedZ(z_); }

// Uses the same centred circle as Draw, whose diameter is the rectangle's shorter side.
bool WheelRotor::RaycastHit(engine::Vec2 p, const engine::Rect& rect) const {
  const float radius = std::min(rect.w, rect.h) / 2;
  return std::hypot(p.x - (rect.x + rect.w / 2), p.y - (rect.y + rect.h / 2)) <= radius;
}

void WheelRotor::Release() {
  if (!renderer_) return;
  if (disc_ != engine::kNoTexture) renderer_->ReleaseTexture(disc_);
  for (auto& t : titles_)
    if (t.id != engine::kNoTexture) renderer_->ReleaseTexture(t.id);
  // Clearing the id is enough to make the next Draw render the disc again, whatever discSize_
  // holds.
  disc_ = engine::kNoTexture;
  titles_.clear();
}

void WheelRotor::OnDestroy() { Release(); }

// Needs renderer_ to be set, as Draw does first. The returned reference points into titles_, so it
// must be used before a call for a later sector resizes the vector.
const WheelRotor::TextTexture& WheelRotor::TitleTexture(size_t sector, const std::string& text,
                                                        float pixelSize) {
  if (titles_.size() <= sector) titles_.resize(sector + 1);
  TextTexture& t = titles_[sector];
  // Only the text is compared, so a cached title survives a change of pixelSize and Draw scales it
  // to fit. A non-empty text without a texture is tried again on the next draw.
  if (t.text == text && (t.id != engine::kNoTexture || text.empty())) return t;
  if (t.id != engine::kNoTexture) renderer_->ReleaseTexture(t.id);
  t = TextTexture{text, engine::kNoTexture, {}};
  if (text.empty() || !textRasterizer) return t;
  engine::DecodedImage pixels = textRasterizer(text, pixelSize, true);
  if (pixels.width <= 0 || pixels.height <= 0) return t;
  auto made = renderer_->CreateTexture(pixels);
  if (!made.ok()) {
    engine::Logf("[LOG][WHEEL] sector title texture: {}", made.error);
    return t;
  }
  t.id = made.id;
  t.size = {static_cast<float>(pixels.width), static_cast<float>(pixels.height)};
  return t;
}

void WheelRotor::Draw(engine::Renderer& r, const engine::Rect& rect, float opacity) {
  // Texture ids mean something only to the renderer that made them, so they are released there
  // before the new one is adopted.
  if (renderer_ && renderer_ != &r) Release();
  renderer_ = &r;
  const float side = std::min(rect.w, rect.h);
  if (side < 8) return;
  const int size = static_cast<int>(std::lround(side));
  // Only a changed rounded size renders the disc again; turning reuses the texture.
  if (disc_ == engine::kNoTexture || discSize_ != size) {
    if (disc_ != engine::kNoTexture) r.ReleaseTexture(disc_);
    auto made = r.CreateTexture(wheel::RenderDisc(size));
    disc_ = made.ok() ? made.id : engine::kNoTexture;
    discSize_ = size;
  }
  const engine::Rect disc{rect.x + (rect.w - side) / 2, rect.y + (rect.h - side) / 2, side, side};
  const float cx = disc.x + side / 2, cy = disc.y + side / 2, radius = side / 2;
  const float turn = static_cast<float>(Z());
  engine::TextureDraw how;
  how.opacity = opacity;
  how.rotation = -turn;  // the wheel turns counter-clockwise as z grows; the renderer turns clockwise
  if (disc_ != engine::kNoTexture) r.DrawTexture(disc_, disc, how);
  if (!items) return;

  for (size_t i = 0; i < items->size() && i < static_cast<size_t>(wheel::kSectors); ++i) {
    const WheelItem& item = (*items)[i];
    // Where the middle of this sector points now, clockwise from the top.
    const float direction = wheel::SectorAngle(static_cast<int>(i)) - turn;
    const bool withPicture = item.ImageHolder && item.ImageHolder->ActiveSelf();
    if (withPicture && item.Image && item.Image->image &&
        item.Image->image->Texture() != engine::kNoTexture) {
      const float s = radius * 0.24f, at = radius * 0.74f;
      engine::TextureDraw pic;
      pic.tint = item.Image->image->GetColor();
      pic.opacity = opacity;
      pic.rotation = direction;
      // The pivot is in fractions of the picture and puts the turning point at the wheel's centre:
      // (0.74 + 0.12) / 0.24 is about 3.58 picture heights below its top edge.
      pic.pivot = {0.5f, (at + s / 2) / s};
      r.DrawTexture(item.Image->image->Texture(), {cx - s / 2, cy - at - s / 2, s, s}, pic);
    }
    if (!item.Title) continue;
    // Titles read outwards along the sector's middle; a 500-wide title leaves room for the picture.
    const float titleWidth = item.Title->GetNode().Rect().sizeDelta.x;
    const float from = radius * 0.2f;
    const float room = radius * (titleWidth <= 500 ? 0.40f : 0.70f);
    const float pixelSize = radius * 0.095f;
    // Rasterized at twice the nominal size and scaled when drawn, which keeps turned glyphs
    // smoother.
    const TextTexture& tex = TitleTexture(i, item.Title->GetText(), pixelSize * 2);
    if (tex.id == engine::kNoTexture || tex.size.x <= 0) continue;
    // The smaller scale wins, so a long title shrinks to its room. At radius 200 beside a picture,
    // pixelSize is 19 and room 80; a 400 by 48 texture gets min(0.49, 0.2) and is drawn 80 by 9.6.
    const float scale = std::min(pixelSize / tex.size.y * 1.25f, room / tex.size.x);
    const float w = tex.size.x * scale, h = tex.size.y * scale;
    // Right-aligned towards the rim.
    const engine::Rect dst{cx + from + room - w, cy - h / 2, w, h};
    engine::TextureDraw text;
    text.tint = TextColourOn(wheel::SectorColor(static_cast<int>(i)));
    text.opacity = opacity;
    // The text is laid out pointing right, already 90 degrees clockwise from the top where
    // direction starts.
    text.rotation = direction - 90;
    // The wheel's centre lies left of the text, so this is negative: a title 80 wide starting 40
    // from the centre gives -0.5.
    text.pivot = {(cx - dst.x) / w, 0.5f};
    r.DrawTexture(tex.id, dst, text);
  }
}

void WheelPointer::OnDestroy() {
  if (renderer_ && texture_ != engine::kNoTexture) renderer_->ReleaseTexture(texture_);
  texture_ = engine::kNoTexture;
}

void WheelPointer::Draw(engine::Renderer& r, const engine::Rect& rect, float opacity) {
  if (rect.w < 2 || rect.h < 2) return;
  // The swing changes only the angle, so the texture is rendered again just for a new renderer or
  // size.
  if (renderer_ != &r || size_.x != rect.w || size_.y != rect.h) {
    if (renderer_ == &r && texture_ != engine::kNoTexture) r.ReleaseTexture(texture_);
    renderer_ = &r;
    auto made = r.CreateTexture(
        wheel::RenderPointer(static_cast<int>(std::lround(rect.w)), static_cast<int>(std::lround(rect.h))));
    texture_ = made.ok() ? made.id : engine::kNoTexture;
    size_ = {rect.w, rect.h};
  }
  if (texture_ == engine::kNoTexture) return;
  engine::TextureDraw how;
  how.opacity = opacity;
  how.rotation = -angle;
  // The head's centre is half a width below the top: for 40 by 80 that is 20 / 80 = 0.25.
  how.pivot = {0.5f, rect.w / 2 / rect.h};  // about the round head
  r.DrawTexture(texture_, rect, how);
}

}  // namespace lumora
