// The bonus card's codes, read back by an outside decoder (zbarimg) and drawn on the page.
#include <gtest/gtest.h>
#include <unistd.h>

// The reader's UTF-8 text applies FNC4 (its wide text does not).
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/app_data.h"
#include "engagement/qr_code.h"
#include "engine/core/node.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "tests/core/client_fixture.h"

namespace lumora::test {
namespace {

struct Decoded {
  int status = -1;  // zbarimg's exit status: 0 a symbol found, 4 none
  std::string text;
};

// Writes the picture as a grey PGM and lets zbarimg read it.
Decoded Zbar(const QRCode::Pixels& p, const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("lumora-codes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / (name + ".pgm");
  {
    std::ofstream out(file, std::ios::binary);
    out << "P5 " << p.width << " " << p.height << " 255\n";
    for (size_t i = 0; i < p.rgba.size(); i += 4) out.put(static_cast<char>(p.rgba[i]));
  }
  Decoded d;
  const std::string command = "zbarimg --nodbus -q --raw '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return d;
  char buf[512];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) d.text.append(buf, n);
  const int rc = ::pclose(pipe);
  d.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (!d.text.empty() && d.text.back() == '\n') d.text.pop_back();
  std::filesystem::remove_all(dir);
  return d;
}

TEST(BonusCodes, QRCodesReadBackAsTheirText) {
  for (const std::string text :
       {"lumora:user:1", "Привет, мир! Бонусная карта №5", "https://lumora.local/u?id=1&x=%20"}) {
    SCOPED_TRACE(text);
    auto p = QRCode::EncodeQR(text, QRCode::kSide, QRCode::kSide);
    EXPECT_EQ(p.width, 256);
    EXPECT_EQ(p.height, 256);
    EXPECT_TRUE(p.hasSymbol);
    auto d = Zbar(p, "qr");
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.text, text);
  }
}

TEST(BonusCodes, BarCodesReadBackAsTheirText) {
  for (const std::string text :
       {"000000000001", "4600000123457", "LUMORA-42", "LUMORA bonus card 2024-0001"}) {
    SCOPED_TRACE(text);
    auto p = QRCode::EncodeBarCode(text, QRCode::kSide, QRCode::kSide);
    // An even run of digits packs two a symbol and fits 256 pixels; longer texts widen the picture.
    if (text == "000000000001") {
      EXPECT_EQ(p.width, 256);
    } else {
      EXPECT_GE(p.width, 256);
    }
    EXPECT_EQ(p.height, 256);
    auto d = Zbar(p, "bar");
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.text, text);
  }
}

// Code 128 carries bytes past ASCII through FNC4. zbarimg finds the symbol but drops the shift,
// so the exact text is read back with ZXing's own reader.
TEST(BonusCodes, ACyrillicBarCodeCarriesItsBytes) {
  const std::string text = "Карта 7";
  auto p = QRCode::EncodeBarCode(text, QRCode::kSide, QRCode::kSide);
  ASSERT_TRUE(p.hasSymbol);
  EXPECT_GT(p.width, 256) << "wider to keep two pixels a module";
  EXPECT_EQ(p.height, 256);
  EXPECT_EQ(Zbar(p, "cyr").status, 0);
  std::vector<uint8_t> grey;
  for (size_t i = 0; i < p.rgba.size(); i += 4) grey.push_back(p.rgba[i]);
  auto result = ZXing::ReadBarcode(ZXing::ImageView(grey.data(), p.width, p.height, ZXing::ImageFormat::Lum),
                                   ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::Code128));
  ASSERT_TRUE(result.isValid());
  EXPECT_EQ(result.text(), text);
}

TEST(BonusCodes, AnEmptyTextDrawsAWhitePictureWithoutASymbol) {
  for (auto encode : {&QRCode::EncodeQR, &QRCode::EncodeBarCode}) {
    auto p = encode("", QRCode::kSide, QRCode::kSide);
    EXPECT_FALSE(p.hasSymbol);
    ASSERT_EQ(p.rgba.size(), 256u * 256u * 4u);
    EXPECT_TRUE(std::all_of(p.rgba.begin(), p.rgba.end(), [](uint8_t v) { return v == 255; }));
    auto d = Zbar(p, "empty");
    EXPECT_EQ(d.status, 4);
    EXPECT_EQ(d.text, "");
  }
}

class BonusCardTest : public SessionFixture {};

TEST_F(BonusCardTest, ThePageDrawsTheStoredCodesAndWritesTheBarCodeUnderIt) {
  engine::NullRenderer renderer;  // outlives the scene, as the app's does
  engine::Scene scene(clock);
  auto& node = scene.Root().CreateChild("Bonus");
  auto& page = node.AddComponent<BonusCardPage>();
  page.renderer = &renderer;
  page.QRCodeImage = &node.CreateChild("QR").AddComponent<engine::Image>();
  page.BarCodeImage = &node.CreateChild("Bar").AddComponent<engine::Image>();
  page.BarCodeText = {&node.CreateChild("T1").AddComponent<engine::Label>(),
                      &node.CreateChild("T2").AddComponent<engine::Label>()};
  page.notice = &node.CreateChild("Notice").AddComponent<engine::Label>();

  // No home reply yet: both codes from the empty texts, and a notice.
  page.GenarateQRCode();
  EXPECT_NE(page.QRCodeImage->Texture(), engine::kNoTexture);
  EXPECT_NE(page.BarCodeImage->Texture(), engine::kNoTexture);
  EXPECT_TRUE(page.notice->GetNode().ActiveSelf());

  AppData::SetQRCcode("lumora:user:7");
  AppData::SetBarCode("000000000007");
  page.GenarateQRCode();
  for (auto* label : page.BarCodeText) EXPECT_EQ(label->GetText(), "000000000007");
  EXPECT_FALSE(page.notice->GetNode().ActiveSelf());
  EXPECT_EQ(page.QRCodeImage->TextureSize(), (engine::Vec2{256, 256}));
  // Redrawing keeps only the shown pictures.
  for (int i = 0; i < 5; ++i) page.GenarateQRCode();
  EXPECT_EQ(renderer.LiveTextures(), 2u);
}

}  // namespace
}  // namespace lumora::test
