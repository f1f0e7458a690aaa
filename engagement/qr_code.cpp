#include "engagement/qr_code.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/TextUtfEncoding.h>

#include <exception>

#include "core/app_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"

namespace lumora {
namespace {

QRCode::Pixels White(int width, int height) {
  QRCode::Pixels p;
  p.width = std::max(width, 1);
  p.height = std::max(height, 1);
  p.rgba.assign(static_cast<size_t>(p.width) * p.height * 4, 255);
  return p;
}

// Nearest-pixel: every output pixel takes the module under its centre, so bars keep hard edges.
// A symbol with more modules than pixels would lose bars: the picture then widens to one pixel
// a module.
QRCode::Pixels FromMatrix(const ZXing::BitMatrix& m, int width, int height) {
  QRCode::Pixels p = White(std::max(width, m.width()), std::max(height, m.height()));
  if (m.width() <= 0 || m.height() <= 0) return p;
  for (int y = 0; y < p.height; ++y) {
    const int my = std::min(m.height() - 1, y * m.height() / p.height);
    for (int x = 0; x < p.width; ++x) {
      const int mx = std::min(m.width() - 1, x * m.width() / p.width);
      if (!m.get(mx, my)) continue;
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
      px[0] = px[1] = px[2] = 0;
    }
  }
  p.hasSymbol = true;
  return p;
}

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

uint32_t Upload(engine::Renderer& renderer, const QRCode::Pixels& p) {
  auto made = renderer.CreateTexture(p.width, p.height, p.rgba);
  if (!made.ok()) engine::Log("[LOG][BONUS] code picture not made: " + made.error);
  return made.id;
}

}  // namespace

QRCode::Pixels QRCode::EncodeQR(const std::string& text, int width, int height) {
  // A symbol needs at least one character: an empty text (no home reply yet) draws white.
  if (text.empty()) return White(width, height);
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    if (!IsAscii(text)) writer.setEncoding(ZXing::CharacterSet::UTF8);
    return FromMatrix(writer.encode(ZXing::TextUtfEncoding::FromUtf8(text), width, height), width, height);
  } catch (const std::exception& e) {
    engine::Log(std::string("[LOG][BONUS] QR code not drawn: ") + e.what());
    return White(width, height);
  }
}

QRCode::Pixels QRCode::EncodeBarCode(const std::string& text, int width, int height) {
  if (text.empty()) return White(width, height);
  // U+00F4 is the writer's escape for FNC4, which shifts the next character up by 128.
  std::wstring contents;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      contents += L'\u00f4';
      contents += static_cast<wchar_t>(c - 0x80);
    } else {
      contents += static_cast<wchar_t>(c);
    }
  }
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
    // Bars one pixel wide are lost by scanners and by any scaling: a long text widens the
    // picture to two pixels a module.
    const int modules = writer.encode(contents, 0, height).width();
    const int shown = std::max(width, 2 * modules);
    return FromMatrix(writer.encode(contents, shown, height), shown, height);
  } catch (const std::exception& e) {
    engine::Log(std::string("[LOG][BONUS] bar code not drawn: ") + e.what());
    return White(width, height);
  }
}

uint32_t QRCode::GenerateQR(engine::Renderer& renderer, const std::string& text) {
  return Upload(renderer, EncodeQR(text, kSide, kSide));
}

uint32_t QRCode::GenerateBarCode(engine::Renderer& renderer, const std::string& text) {
  return Upload(renderer, EncodeBarCode(text, kSide, kSide));
}

void BonusCardPage::GenarateQRCode() {
  if (!renderer) return;
  const std::string qr = AppData::QRCcode(), bar = AppData::BarCode();
  Show(QRCodeImage, QRCode::GenerateQR(*renderer, qr));
  Show(BarCodeImage, QRCode::GenerateBarCode(*renderer, bar));
  for (auto* label : BarCodeText)
    if (label) label->SetText(bar);
  if (notice) notice->GetNode().SetActive(qr.empty() && bar.empty());
}

void BonusCardPage::Show(engine::Image* image, uint32_t texture) {
  if (!image) return;
  if (texture) textures_.push_back(texture);
  auto size = renderer ? renderer->TextureSize(texture) : std::nullopt;
  image->SetTexture(texture, size.value_or(engine::Vec2{static_cast<float>(QRCode::kSide),
                                                        static_cast<float>(QRCode::kSide)}));
  // Only the shown pictures stay alive.
  while (textures_.size() > 2) {
    if (renderer) renderer->ReleaseTexture(textures_.front());
    textures_.erase(textures_.begin());
  }
}

void BonusCardPage::OnDestroy() {
  if (renderer)
    for (auto t : textures_) renderer->ReleaseTexture(t);
  textures_.clear();
}

}  // namespace lumora
