#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/image_decode.h"
#include "engine/ui/graphic.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// One sector of the wheel: its picture, its title and the prize it carries.
struct WheelItem {
  ImageLoader* Image = nullptr;
  engine::Node* ImageHolder = nullptr;  // the element around Image, hidden when the prize has no picture
  engine::Label* Title = nullptr;
  std::string Id;   // the prize id
  float angle = 0;  // the wheel's z angle that brings this sector under the pointer
};

// The rotating wheel. Nodes don't rotate, so the wheel draws its disc and every sector's title and
// picture itself, turned by its z angle; the sector widgets hold the data and are not drawn.
class WheelRotor : public engine::Graphic {
 public:
  // Text as white glyphs on transparent, pixelSize high; the scene sets it from its fonts.
  // Unset (tests, no fonts): the titles are not drawn.
  using TextRasterizer =
      std::function<engine::DecodedImage(std::string_view text, float pixelSize, bool bold)>;
  static inline TextRasterizer textRasterizer;

  const std::vector<WheelItem>* items = nullptr;

  // The z angle as turned so far (grows past 360 while spinning).
  double Turned() const { return z_; }
  // The z angle as the engine reports a rotation: 0 to 360.
  double Z() const;
  void SetZ(double z) { z_ = z; }

  void Draw(engine::Renderer& r, const engine::Rect& rect, float opacity) override;
  // Only the disc takes the pointer, not the corners of its square.
  bool RaycastHit(engine::Vec2 p, const engine::Rect& rect) const override;

 protected:
  void OnDestroy() override;

 private:
  struct TextTexture {
    std::string text;
    engine::TextureId id = engine::kNoTexture;
    engine::Vec2 size;
  };
  void Release();
  const TextTexture& TitleTexture(size_t sector, const std::string& text, float pixelSize);

  double z_ = 0;
  engine::Renderer* renderer_ = nullptr;
  engine::TextureId disc_ = engine::kNoTexture;
  int discSize_ = 0;
  std::vector<TextTexture> titles_;
};

// The pointer above the wheel; angle in degrees, counter-clockwise like the wheel's z.
class WheelPointer : public engine::Graphic {
 public:
  float angle = 0;
  void Draw(engine::Renderer& r, const engine::Rect& rect, float opacity) override;
  bool RaycastHit(engine::Vec2, const engine::Rect&) const override { return false; }

 protected:
  void OnDestroy() override;

 private:
  engine::Renderer* renderer_ = nullptr;
  engine::TextureId texture_ = engine::kNoTexture;
  engine::Vec2 size_;
};

}  // namespace lumora
