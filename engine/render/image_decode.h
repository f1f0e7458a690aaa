#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class ImageFormat { Unknown, Png, Jpeg, WebP, Gif, Bmp };

struct ImageInfo {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;  // 0 when the header is too short to tell
  int height = 0;
};

// Reads the format and size from the first bytes without decoding.
ImageInfo SniffImage(std::span<const uint8_t> bytes);

// Tightly packed 8-bit RGBA, rows top to bottom, straight alpha.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

struct DecodeResult {
  DecodedImage image;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Pictures are shown on a 720-wide canvas: anything larger is scaled down on decode.
inline constexpr int kMaxDecodedSide = 2048;
// Headers claiming more are refused before any pixel memory is taken.
inline constexpr int64_t kMaxSourcePixels = 100'000'000;

// Decodes PNG, JPEG, WebP, GIF (first frame) or BMP. Bad, truncated or oversized data gives
// an error, never a crash. Thread-safe: touches no renderer state.
DecodeResult DecodeImage(std::span<const uint8_t> bytes, int maxSide = kMaxDecodedSide);

// Scales so that the long side is at most maxSide, keeping the aspect ratio.
DecodedImage Downscale(DecodedImage src, int maxSide);

}  // namespace engine
