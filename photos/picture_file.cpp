/*
 * Turns a file or a block of bytes into an RGBA picture, and an RGBA picture into JPEG bytes in
 * memory. LoadPictureFile checks the file and its size, reads it whole and hands the bytes to
 * DecodePicture, which checks the header before it decodes. Failures on this path come back as a
 * text for the user in PickedPicture::error, with the image left empty. EncodeJpeg goes the other
 * way through an SDL stream whose callbacks append to a std::string.
 */
#include "photos/picture_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/log.h"

namespace lumora {
namespace {

constexpr const char* kNotPicture = "Это не картинка. Выберите фото в формате JPEG, PNG, WebP, GIF или BMP";
constexpr const char* kEmpty = "Файл пустой, выберите другое фото";
constexpr const char* kTooLarge = "Картинка слишком большая (больше 40 мегапикселей), выберите другое фото";
constexpr const char* kNotRead = "Не удалось прочитать файл, проверьте путь";
constexpr const char* kBroken = "Не удалось открыть картинку, выберите другое фото";

}  // namespace

PickedPicture DecodePicture(std::span<const uint8_t> bytes) {
  PickedPicture out;
  if (bytes.empty()) {
    out.error = kEmpty;
    return out;
  }
  const engine::ImageInfo info = engine::SniffImage(bytes);
  if (info.format == engine::ImageFormat::Unknown) {
    out.error = kNotPicture;
    return out;
  }
  // The size comes from the header, so an oversized picture is refused before its pixels are
  // unpacked. The product is taken in 64 bits: 50000x50000 is 2.5 billion, beyond a 32-bit int.
  // Exactly 40 million, such as 8000x5000, still passes.
  if (int64_t(info.width) * int64_t(info.height) > kMaxPickedPixels) {
    engine::Logf("[LOG][PHOTO] refused a {}x{} picture", info.width, info.height);
    out.error = kTooLarge;
    return out;
  }
  engine::DecodeResult decoded = engine::DecodeImage(bytes, kPickedMaxSide);
  if (!decoded.ok() || decoded.image.width <= 0 || decoded.image.height <= 0) {
    engine::Logf("[LOG][PHOTO] the picked picture did not decode: {}", decoded.error);
    out.error = kBroken;
    return out;
  }
  out.image = std::move(decoded.image);
  return out;
}

PickedPicture LoadPictureFile(const std::filesystem::path& path) {
  PickedPicture out;
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    out.error = kNotRead;
    return out;
  }
  // The error_code overload does not throw. On failure it returns the largest uintmax_t, so ec
  // must be looked at before the size is compared.
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    out.error = kNotRead;
    return out;
  }
  if (size == 0) {
    out.error = kEmpty;
    return out;
  }
  if (size > kMaxPickedBytes) {
    out.error = kTooLarge;
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the stream buffer directly and leave the stream's flags alone, so this
  // catches a file that did not open.
  if (!in.good() && !in.eof()) {
    out.error = kNotRead;
    return out;
  }
  return DecodePicture(bytes);
}

namespace {

// SDL expects the number of items written, not bytes; a smaller number would count as a write
// error.
size_t AppendToString(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* sink = static_cast<std::string*>(rw->hidden.unknown.data1);
  sink->append(static_cast<const char*>(data), size * count);
  return count;
}

Sint64 StringSize(SDL_RWops* rw) {
  return Sint64(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}
// The string only grows at its end, so the current position equals its size whatever offset is
// asked for.
Sint64 NoSeek(SDL_RWops* rw, Sint64, int) { return StringSize(rw); }
int FreeRw(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::string EncodeJpeg(const engine::DecodedImage& image, int quality) {
  std::string bytes;
  // The surface below reads height rows of width * 4 bytes straight from this buffer, so a shorter
  // one is turned away here.
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4)
    return bytes;
  // The surface borrows the pixels without copying them; freeing it leaves the image's buffer
  // alone.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                         32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    engine::Logf("[LOG][PHOTO] no surface for the JPEG: {}", SDL_GetError());
    return bytes;
  }
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(surface);
    return bytes;
  }
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &bytes;
  rw->write = AppendToString;
  rw->size = StringSize;
  rw->seek = NoSeek;
  rw->close = FreeRw;
  // The 1 makes SDL_image close the stream, which runs FreeRw; freeing rw here as well would be a
  // double free.
  const int rc = IMG_SaveJPG_RW(surface, rw, 1, quality);
  SDL_FreeSurface(surface);
  if (rc != 0) {
    engine::Logf("[LOG][PHOTO] JPEG encoding failed: {}", SDL_GetError());
    // Part of the JPEG may already have been appended, and callers take an empty string as
    // failure.
    bytes.clear();
  }
  return bytes;
}

}  // namespace lumora
