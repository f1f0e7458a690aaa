#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/render/image_decode.h"

namespace lumora {

// The cropper's numbers, in layout units of the square frame (its side is minSize).
struct CropperSettings {
  float minSize = 1700;  // the picture's shorter side never goes below it, so the frame is covered
  float zoomSensivity = 10000;
  float dragSensivity = 100;
  int renderTextureSize = 1024;  // side of the square output picture
  float maxZoom = 8;             // times the fitted size
};

// Frames a picture inside a square: fitted to cover it, zoomed and moved, then rendered to a
// square picture. Pure pixels, no renderer, so the output is the same on every machine.
class SquareCropper {
 public:
  explicit SquareCropper(CropperSettings settings = {}) : settings_(settings) {}

  const CropperSettings& Settings() const { return settings_; }
  void SetPicture(engine::DecodedImage picture);
  bool HasPicture() const { return picture_.width > 0 && picture_.height > 0; }
  const engine::DecodedImage& Picture() const { return picture_; }

  // Shorter side = minSize, centred.
  void FitImage();
  // One pinch step (a fraction of the screen height): the size grows by step * zoomSensivity;
  // a step that would leave the frame uncovered gives the fitted size back.
  void Zoom(float step);
  // Moves the picture by `dx`, `dy` layout units, never so far that the frame shows its edge.
  void Drag(float dx, float dy);

  float Width() const { return width_; }
  float Height() const { return height_; }
  float OffsetX() const { return offsetX_; }  // picture centre minus frame centre
  float OffsetY() const { return offsetY_; }
  float TextureAspect() const { return aspect_; }

  // The frame's content as a side x side opaque RGBA picture (transparency over white).
  engine::DecodedImage Render(int side) const;

 private:
  void Clamp();

  CropperSettings settings_;
  engine::DecodedImage picture_;
  float aspect_ = 1;  // height / width
  float width_ = 0, height_ = 0;
  float offsetX_ = 0, offsetY_ = 0;
};

}  // namespace lumora
