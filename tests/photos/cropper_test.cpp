/*
 * Checks the square cropper by its numbers and by its pixels. A two-coloured picture is set,
 * dragged or zoomed, and then rendered small, so that the colours in the output tell which part of
 * the picture the frame covers. The last test takes the full-size render through JPEG encoding and
 * decoding.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine/render/image_decode.h"
#include "photos/picture_file.h"
#include "photos/square_cropper.h"

namespace lumora {
namespace {

using Rgb = std::array<int, 3>;

// 40x20: the left half red, the right half blue. Fitted, the square shows its middle half.
engine::DecodedImage RedBlue() {
  engine::DecodedImage img;
  img.width = 40;
  img.height = 20;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool red = x < 20;
      img.rgba.insert(img.rgba.end(), {uint8_t(red ? 255 : 0), 0, uint8_t(red ? 0 : 255), 255});
    }
  return img;
}

Rgb At(const engine::DecodedImage& img, int x, int y) {
  const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
  return {p[0], p[1], p[2]};
}

void ExpectNear(const Rgb& got, const Rgb& want, int tolerance, const char* where) {
  for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(got[c] - want[c]), tolerance) << where << " channel " << c;
}

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255};

TEST(SquareCropper, FitCoversTheSquareWithTheShorterSide) {
  SquareCropper landscape;
  landscape.SetPicture(RedBlue());
  // The shorter side is stretched to the 1700 frame and the other follows: 40x20 gives 1700 * 40 /
  // 20 = 3400 wide. The aspect is height over width, 20 / 40.
  EXPECT_FLOAT_EQ(landscape.Height(), 1700);
  EXPECT_FLOAT_EQ(landscape.Width(), 3400);
  EXPECT_FLOAT_EQ(landscape.TextureAspect(), 0.5f);

  engine::DecodedImage tall;
  tall.width = 2;
  tall.height = 6;
  tall.rgba.assign(2 * 6 * 4, 200);
  SquareCropper portrait;
  portrait.SetPicture(tall);
  EXPECT_FLOAT_EQ(portrait.Width(), 1700);
  EXPECT_FLOAT_EQ(portrait.Height(), 5100);
}

TEST(SquareCropper, RendersTheFramedSquare) {
  SquareCropper cropper;
  cropper.SetPicture(RedBlue());
  const engine::DecodedImage out = cropper.Render(8);
  ASSERT_EQ(out.width, 8);
  ASSERT_EQ(out.height, 8);
  // The frame covers source columns 10 to 30, so each of the 8 output pixels spans 2.5 of them.
  // The colour edge at 20 falls exactly between pixels 3 and 4, which is why no tolerance is
  // needed.
  for (int y : {0, 7})
    for (int x = 0; x < 8; ++x) ExpectNear(At(out, x, y), x < 4 ? kRed : kBlue, 0, "fitted");
}

TEST(SquareCropper, DragStopsAtThePictureEdge) {
  SquareCropper cropper;
  cropper.SetPicture(RedBlue());
  cropper.Drag(100000, 100000);  // far right: the frame shows the red half only
  // Half of what sticks out of the frame: (3400 - 1700) / 2 = 850.
  EXPECT_FLOAT_EQ(cropper.OffsetX(), 850);
  EXPECT_FLOAT_EQ(cropper.OffsetY(), 0);  // no room vertically
  const engine::DecodedImage right = cropper.Render(8);
  for (int x = 0; x < 8; ++x) ExpectNear(At(right, x, 4), kRed, 0, "dragged right");
  cropper.Drag(-100000, 0);
  const engine::DecodedImage left = cropper.Render(8);
  for (int x = 0; x < 8; ++x) ExpectNear(At(left, x, 4), kBlue, 0, "dragged left");
}

TEST(SquareCropper, ZoomKeepsTheAspectAndNeverUncoversTheFrame) {
  SquareCropper cropper;
  cropper.SetPicture(RedBlue());
  cropper.Zoom(0.1f);  // +1000 units
  EXPECT_FLOAT_EQ(cropper.Width(), 4400);
  EXPECT_FLOAT_EQ(cropper.Height(), 2200);
  cropper.Drag(100000, 0);
  // A step of -1 would take 10000 units off a width of 4400. The size stops at the fit instead,
  // and the offset left by the drag returns to 0.
  cropper.Zoom(-1.f);  // too far: back to the fit, centred
  EXPECT_FLOAT_EQ(cropper.Width(), 3400);
  EXPECT_FLOAT_EQ(cropper.Height(), 1700);
  EXPECT_FLOAT_EQ(cropper.OffsetX(), 0);
  cropper.Zoom(1000.f);  // capped
  EXPECT_FLOAT_EQ(cropper.Width(), 3400 * cropper.Settings().maxZoom);
}

// What is uploaded: the 1024 square as a JPEG that decodes to the framed picture.
TEST(SquareCropper, TheOutputSquareEncodesAsJpeg) {
  SquareCropper cropper;
  cropper.SetPicture(RedBlue());
  const std::string jpeg = EncodeJpeg(cropper.Render(cropper.Settings().renderTextureSize));
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
  EXPECT_EQ(uint8_t(jpeg[1]), 0xD8);
  const auto* bytes = reinterpret_cast<const uint8_t*>(jpeg.data());
  engine::DecodeResult back = engine::DecodeImage({bytes, jpeg.size()});
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.image.width, 1024);
  EXPECT_EQ(back.image.height, 1024);
  // Columns 100 and 923 mirror each other, far from the colour edge at 512. The tolerance of 24
  // leaves room for the loss in JPEG.
  ExpectNear(At(back.image, 100, 512), kRed, 24, "decoded left");
  ExpectNear(At(back.image, 923, 512), kBlue, 24, "decoded right");
}

}  // namespace
}  // namespace lumora
