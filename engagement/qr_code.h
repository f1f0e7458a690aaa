#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Image;
class Label;
class Renderer;
}  // namespace engine

namespace lumora {

// The pictures of the bonus card's codes: 256 x 256 (a long bar code wider, two pixels a
// module), black modules on white.
class QRCode {
 public:
  static constexpr int kSide = 256;
  struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    bool hasSymbol = false;     // false: a white picture (empty or unencodable text)
  };
  // A QR Code of the UTF-8 text (ISO/IEC 18004, default options; UTF-8 when not ASCII).
  static Pixels EncodeQR(const std::string& text, int width, int height);
  // A Code 128 bar code (ISO/IEC 15417); bytes past ASCII go through FNC4, the standard's
  // extended set, so a UTF-8 text is carried byte for byte.
  static Pixels EncodeBarCode(const std::string& text, int width, int height);
  // Textures of kSide x kSide; 0 when the renderer refused.
  static uint32_t GenerateQR(engine::Renderer& renderer, const std::string& text);
  static uint32_t GenerateBarCode(engine::Renderer& renderer, const std::string& text);
};

// The bonus card: the user's QR code, bar code and the bar code's text.
class BonusCardPage : public engine::Component {
 public:
  engine::Renderer* renderer = nullptr;
  engine::Image* QRCodeImage = nullptr;
  engine::Image* BarCodeImage = nullptr;
  std::vector<engine::Label*> BarCodeText;
  engine::Label* notice = nullptr;  // shown while the card has no codes yet

  void GenarateQRCode();

 protected:
  void OnDestroy() override;

 private:
  void Show(engine::Image* image, uint32_t texture);
  std::vector<uint32_t> textures_;
};

}  // namespace lumora
