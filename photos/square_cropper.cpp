/*
 * Keeps a picture's size and offset relative to a square frame and samples the framed part into a
 * new square picture. SetPicture fits the picture, Zoom and Drag change the state and end in
 * Clamp, and Render reads it without changing it. Sizes and offsets are in layout units, where the
 * frame's side is minSize.
 */
#include "photos/square_cropper.h"

#include <algorithm>
#include <cmath>

namespace lumora {

void SquareCropper::SetPicture(engine::DecodedImage picture) {
  picture_ = std::move(picture);
  aspect_ = HasPicture() ? float(picture_.height) / float(picture_.width) : 1.f;
  FitImage();
}

void SquareCropper::FitImage() {
  const float m = settings_.minSize;
  // With minSize 1700, a 1000x2000 picture has aspect 2 and becomes 1700x3400; a 2000x1000 one has
  // 0.5 and becomes 3400x1700.
  if (aspect_ > 1) {
    width_ = m;
    height_ = aspect_ * m;
  } else {
    width_ = m / aspect_;
    height_ = m;
  }
  offsetX_ = offsetY_ = 0;
}

void SquareCropper::Zoom(float step) {
  if (!HasPicture() || !std::isfinite(step)) return;
  const float grow = step * settings_.zoomSensivity;
  const float m = settings_.minSize;
  // Testing both sides keeps the frame covered. The real height changes by grow * aspect_, so for
  // a wide picture the test is stricter than needed: 3900x1950 with grow -300 fails at 1650 and
  // snaps back to the fit, centred.
  if (width_ + grow >= m && height_ + grow >= m) {
    const float fitted = aspect_ > 1 ? m : m / aspect_;
    // The width leads and the height follows from the aspect, so rounding cannot distort the
    // picture over many steps.
    width_ = std::min(width_ + grow, fitted * settings_.maxZoom);
    height_ = width_ * aspect_;
  } else {
    FitImage();
  }
  Clamp();
}

void SquareCropper::Drag(float dx, float dy) {
  if (!HasPicture() || !std::isfinite(dx) || !std::isfinite(dy)) return;
  offsetX_ += dx;
  offsetY_ += dy;
  Clamp();
}

void SquareCropper::Clamp() {
  const float m = settings_.minSize;
  // Half the overhang on each side: a width of 3900 in a 1700 frame may move 1100 either way. The
  // max with 0 keeps the bounds in order, which std::clamp requires.
  const float maxX = std::max(0.f, (width_ - m) / 2), maxY = std::max(0.f, (height_ - m) / 2);
  offsetX_ = std::clamp(offsetX_, -maxX, maxX);
  offsetY_ = std::clamp(offsetY_, -maxY, maxY);
}

engine::DecodedImage SquareCropper::Render(int side) const {
  engine::DecodedImage out;
  if (side <= 0) return out;
  out.width = out.height = side;
  out.rgba.assign(size_t(side) * side * 4, 255);
  // With no picture the result is a plain white opaque square.
  if (!HasPicture()) return out;
  const float m = settings_.minSize;
  const int sw = picture_.width, sh = picture_.height;
  const auto px = [&](int x, int y, int c) { return float(picture_.rgba[(size_t(y) * sw + x) * 4 + c]); };
  for (int j = 0; j < side; ++j) {
    // Frame point (layout units from the frame's top-left) to source pixel space, bilinear.
    const float fy = (float(j) + 0.5f) / float(side) * m;
    const float v = (fy - (m / 2 + offsetY_ - height_ / 2)) / height_ * float(sh) - 0.5f;
    // Sampling pixel centres can land just outside the source: for a height of 1000 fitted into
    // 1024 rows, row 0 gives v = -0.01. Clamping the indices and the weight repeats the edge pixel
    // there.
    const int y0 = std::clamp(int(std::floor(v)), 0, sh - 1), y1 = std::min(y0 + 1, sh - 1);
    const float ty = std::clamp(v - float(y0), 0.f, 1.f);
    for (int i = 0; i < side; ++i) {
      const float fx = (float(i) + 0.5f) / float(side) * m;
      // A 2000x1000 picture, fitted and centred, starts at u of about 500 in column 0, so the
      // middle 1000 source columns fill the frame.
      const float u = (fx - (m / 2 + offsetX_ - width_ / 2)) / width_ * float(sw) - 0.5f;
      const int x0 = std::clamp(int(std::floor(u)), 0, sw - 1), x1 = std::min(x0 + 1, sw - 1);
      const float tx = std::clamp(u - float(x0), 0.f, 1.f);
      float rgba[4];
      for (int c = 0; c < 4; ++c) {
        const float top = px(x0, y0, c) * (1 - tx) + px(x1, y0, c) * tx;
        const float bottom = px(x0, y1, c) * (1 - tx) + px(x1, y1, c) * tx;
        rgba[c] = top * (1 - ty) + bottom * ty;
      }
      uint8_t* o = &out.rgba[(size_t(j) * side + i) * 4];
      const float a = rgba[3] / 255.f;
      // Blends over white: a channel of 100 with alpha 51 gives 100 * 0.2 + 255 * 0.8 = 224.
      for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::lround(rgba[c] * a + 255.f * (1 - a)));
      o[3] = 255;
    }
  }
  return out;
}

}  // namespace lumora
