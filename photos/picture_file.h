#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/render/image_decode.h"

namespace lumora {

// A picked file is read as data and decoded, never opened any other way.
inline constexpr int64_t kMaxPickedPixels = 40'000'000;
inline constexpr uintmax_t kMaxPickedBytes = 64ull * 1024 * 1024;
// The cropper works on this much; the output square is smaller anyway.
inline constexpr int kPickedMaxSide = 2048;

struct PickedPicture {
  engine::DecodedImage image;
  std::string error;  // Russian, for the user; empty on success
  bool ok() const { return error.empty(); }
};

PickedPicture DecodePicture(std::span<const uint8_t> bytes);
PickedPicture LoadPictureFile(const std::filesystem::path& path);

// JPEG of an RGBA picture (alpha ignored); empty when encoding failed.
std::string EncodeJpeg(const engine::DecodedImage& image, int quality = 75);

}  // namespace lumora
