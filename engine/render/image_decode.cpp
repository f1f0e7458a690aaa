/*
 * Turns encoded picture bytes into packed RGBA no larger than a given side. DecodeImage first
 * reads the header through SniffImage, which costs no pixel memory, and refuses unknown formats,
 * sizes over the pixel limit and JPEGs that are cut short. Only then does SDL_image decode, the
 * surface is converted to RGBA32 where needed, and ScaleView shrinks it straight from the surface
 * memory. Downscale runs the same scaler on a picture already decoded. The functions share no
 * mutable state of their own; views borrow their pixels, so a view's owner must outlive it.
 */
#include "engine/render/image_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace engine {
namespace {

// The byte readers check no bounds: the caller must first make sure that the last byte read is
// inside the span.
uint32_t Be16(std::span<const uint8_t> b, size_t i) { return (uint32_t{b[i]} << 8) | b[i + 1]; }
uint32_t Be32(std::span<const uint8_t> b, size_t i) { return (Be16(b, i) << 16) | Be16(b, i + 2); }
uint32_t Le16(std::span<const uint8_t> b, size_t i) { return uint32_t{b[i]} | (uint32_t{b[i + 1]} << 8); }
uint32_t Le24(std::span<const uint8_t> b, size_t i) { return Le16(b, i) | (uint32_t{b[i + 2]} << 16); }
uint32_t Le32(std::span<const uint8_t> b, size_t i) { return Le16(b, i) | (Le16(b, i + 2) << 16); }

// Safe to ask on short input, since the length is tested before the compare. The magic is measured
// with strlen, so it cannot contain a zero byte.
bool StartsWith(std::span<const uint8_t> b, size_t at, const char* magic) {
  const size_t n = std::strlen(magic);
  return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

struct JpegScan {
  int width = 0, height = 0;
  bool complete = false;  // frame header, scan and end-of-image marker all present
};

// Walks the marker segments up to the first scan. libjpeg pads a truncated scan with grey
// and reports success, so completeness is checked here: a cut download must not show.
JpegScan ScanJpeg(std::span<const uint8_t> b) {
  JpegScan r;
  // Starts after the two-byte start-of-image marker, which SniffImage has matched before this
  // runs. As pos is never below 2, a sos of 0 can mean that no scan was found.
  size_t pos = 2;
  size_t sos = 0;
  while (pos + 4 <= b.size()) {
    if (b[pos] != 0xFF) return r;
    const uint8_t m = b[pos + 1];
    // A marker may be preceded by extra 0xFF bytes, so advance one byte and read the next one as
    // the marker code.
    if (m == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // TEM, the restart markers and start-of-image have no length field; reading one here would
    // jump to a wrong place.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
      pos += 2;
      continue;
    }
    const size_t len = Be16(b, pos + 2);
    // The length counts its own two bytes, so less than 2 is malformed. A segment at 2 with length
    // 16 puts the next marker at 2 + 2 + 16 = 20.
    if (len < 2) return r;
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof && pos + 9 <= b.size()) {
      // After the marker and length come one precision byte, then height before width, hence
      // offsets 5 and 7.
      r.height = static_cast<int>(Be16(b, pos + 5));
      r.width = static_cast<int>(Be16(b, pos + 7));
    }
    if (m == 0xDA) {
      sos = pos;
      break;
    }
    pos += 2 + len;
  }
  // Without a scan or a width the result stays incomplete, though a size already read is still
  // returned.
  if (sos == 0 || r.width == 0) return r;
  // Searching backwards finds the end marker quickly and tolerates bytes appended after it.
  // Stopping at the scan header keeps the end marker of a thumbnail embedded in an earlier segment
  // from counting. Inside scan data a 0xFF byte is followed by a stuffed zero, so FF D9 cannot be
  // picture data.
  for (size_t i = b.size() - 1; i > sos + 1; --i) {
    if (b[i] == 0xD9 && b[i - 1] == 0xFF) {
      r.complete = true;
      break;
    }
  }
  return r;
}

// Type names in the spelling SDL_image expects, which is why JPEG is "JPG". DecodeImage refuses
// Unknown before asking.
const char* TypeName(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Jpeg:
      return "JPG";
    case ImageFormat::WebP:
      return "WEBP";
    case ImageFormat::Gif:
      return "GIF";
    case ImageFormat::Bmp:
      return "BMP";
    case ImageFormat::Unknown:
      break;
  }
  return "";
}

// Read-only pixels with an arbitrary row pitch, so an SDL surface can be scaled in place.
struct PixelView {
  // Borrowed, not owned: valid only while the surface or DecodedImage behind it lives unchanged.
  const uint8_t* data = nullptr;
  int width = 0, height = 0;
  size_t pitch = 0;
  const uint8_t* Row(int y) const { return data + size_t(y) * pitch; }
};

PixelView ViewOf(const DecodedImage& img) {
  return {img.rgba.data(), img.width, img.height, size_t(img.width) * 4};
}

// Each output pixel is the mean of a 2x2 block. The clamps matter when a side is 1 pixel: the same
// row or column is then read twice instead of running past the edge. Adding 2 before dividing by 4
// rounds to nearest, so a sum of 10 gives 3, not 2.
DecodedImage Halve(const PixelView& s) {
  DecodedImage d;
  d.width = std::max(1, s.width / 2);
  d.height = std::max(1, s.height / 2);
  d.rgba.resize(size_t(d.width) * d.height * 4);
  for (int y = 0; y < d.height; ++y) {
    const uint8_t* r0 = s.Row(std::min(y * 2, s.height - 1));
    const uint8_t* r1 = s.Row(std::min(y * 2 + 1, s.height - 1));
    uint8_t* out = d.rgba.data() + size_t(y) * d.width * 4;
    for (int x = 0; x < d.width; ++x) {
      const int x0 = std::min(x * 2, s.width - 1) * 4;
      const int x1 = std::min(x * 2 + 1, s.width - 1) * 4;
      for (int c = 0; c < 4; ++c)
        out[x * 4 + c] = static_cast<uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
    }
  }
  return d;
}

DecodedImage Bilinear(const PixelView& s, int w, int h) {
  DecodedImage d;
  d.width = w;
  d.height = h;
  d.rgba.resize(size_t(w) * h * 4);
  const float sx = float(s.width) / w;
  const float sy = float(s.height) / h;
  for (int y = 0; y < h; ++y) {
    // Maps pixel centres to pixel centres; without the half-pixel shifts the picture would drift.
    // Going from 3 rows to 2, sy is 1.5 and the samples fall at 0.25 and 1.75. The clamp keeps
    // both rows inside the source.
    const float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, float(s.height - 1));
    const int y0 = int(fy);
    const float ty = fy - y0;
    const uint8_t* r0 = s.Row(y0);
    const uint8_t* r1 = s.Row(std::min(y0 + 1, s.height - 1));
    uint8_t* out = d.rgba.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, float(s.width - 1));
      const int x0 = int(fx);
      const int x1 = std::min(x0 + 1, s.width - 1);
      const float tx = fx - x0;
      for (int c = 0; c < 4; ++c) {
        const float top = r0[x0 * 4 + c] + (r0[x1 * 4 + c] - r0[x0 * 4 + c]) * tx;
        const float bottom = r1[x0 * 4 + c] + (r1[x1 * 4 + c] - r1[x0 * 4 + c]) * tx;
        out[x * 4 + c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
      }
    }
  }
  return d;
}

// Copies row by row because the source pitch may include padding, which the packed result must not
// have.
DecodedImage Copy(const PixelView& s) {
  DecodedImage d;
  d.width = s.width;
  d.height = s.height;
  d.rgba.resize(size_t(s.width) * s.height * 4);
  for (int y = 0; y < s.height; ++y)
    std::memcpy(d.rgba.data() + size_t(y) * s.width * 4, s.Row(y), size_t(s.width) * 4);
  return d;
}

// Halving averages every source pixel; one bilinear pass from far above would skip most of
// them and alias.
DecodedImage ScaleView(const PixelView& src, int maxSide) {
  maxSide = std::max(1, maxSide);
  const int longSide = std::max(src.width, src.height);
  if (longSide <= maxSide) return Copy(src);
  const double k = double(maxSide) / longSide;
  // The lower bound of 1 keeps very thin pictures from rounding to a zero side.
  const int w = std::clamp(int(std::lround(src.width * k)), 1, maxSide);
  const int h = std::clamp(int(std::lround(src.height * k)), 1, maxSide);
  DecodedImage cur;
  PixelView view = src;
  // Halves while the result still covers the target on both sides. For 5000x3000 and maxSide 2048
  // the target is 2048x1229: one halving gives 2500x1500, another would be too small, and Bilinear
  // does the rest.
  while (view.width / 2 >= w && view.height / 2 >= h) {
    cur = Halve(view);
    // The assignment replaced the buffer the old view pointed into, so the view must be taken
    // again before the next pass.
    view = ViewOf(cur);
  }
  // The long side started above maxSide, so an exact match means at least one halving ran and cur
  // holds the pixels.
  if (view.width == w && view.height == h) return cur;
  return Bilinear(view, w, h);
}

}  // namespace

ImageInfo SniffImage(std::span<const uint8_t> b) {
  ImageInfo info;
  if (StartsWith(b, 0, "\x89PNG\r\n\x1a\n")) {
    info.format = ImageFormat::Png;
    if (b.size() >= 24 && StartsWith(b, 12, "IHDR")) {
      // Capped before the cast so that a huge unsigned side cannot turn negative and slip under
      // the pixel limit.
      info.width = static_cast<int>(std::min<uint32_t>(Be32(b, 16), INT32_MAX));
      info.height = static_cast<int>(std::min<uint32_t>(Be32(b, 20), INT32_MAX));
    }
  } else if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
    info.format = ImageFormat::Jpeg;
    const JpegScan s = ScanJpeg(b);
    info.width = s.width;
    info.height = s.height;
  } else if (StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WEBP")) {
    info.format = ImageFormat::WebP;
    if (StartsWith(b, 12, "VP8X") && b.size() >= 30) {
      // VP8X stores each canvas side minus one in 24 bits.
      info.width = static_cast<int>(Le24(b, 24) + 1);
      info.height = static_cast<int>(Le24(b, 27) + 1);
    } else if (StartsWith(b, 12, "VP8L") && b.size() >= 25 && b[20] == 0x2F) {
      // VP8L packs both sides minus one into 14 bits each, width in the low bits.
      const uint32_t bits = Le32(b, 21);
      info.width = static_cast<int>((bits & 0x3FFF) + 1);
      info.height = static_cast<int>(((bits >> 14) & 0x3FFF) + 1);
    } else if (StartsWith(b, 12, "VP8 ") && b.size() >= 30) {
      // The top two bits of each field are a scaling hint, so only the low 14 are the size.
      info.width = static_cast<int>(Le16(b, 26) & 0x3FFF);
      info.height = static_cast<int>(Le16(b, 28) & 0x3FFF);
    }
  } else if (StartsWith(b, 0, "GIF87a") || StartsWith(b, 0, "GIF89a")) {
    info.format = ImageFormat::Gif;
    if (b.size() >= 10) {
      info.width = static_cast<int>(Le16(b, 6));
      info.height = static_cast<int>(Le16(b, 8));
    }
  } else if (StartsWith(b, 0, "BM")) {
    info.format = ImageFormat::Bmp;
    if (b.size() >= 26) {
      const auto w = static_cast<int32_t>(Le32(b, 18));
      const auto h = static_cast<int32_t>(Le32(b, 22));
      // A negative BMP height marks rows stored top to bottom, so the sign is dropped. INT32_MIN
      // has no positive counterpart in 32 bits and is reported as 0, unknown.
      info.width = w == INT32_MIN ? 0 : std::abs(w);
      info.height = h == INT32_MIN ? 0 : std::abs(h);
    }
  }
  return info;
}

DecodedImage Downscale(DecodedImage src, int maxSide) {
  if (src.width <= 0 || src.height <= 0 || std::max(src.width, src.height) <= std::max(1, maxSide))
    return src;
  return ScaleView(ViewOf(src), maxSide);
}

DecodeResult DecodeImage(std::span<const uint8_t> bytes, int maxSide) {
  DecodeResult r;
  // Clears the image too, so a failed result never carries pixels along with its error.
  const auto fail = [&](std::string why) {
    r.error = std::move(why);
    r.image = {};
    Logf("[image] decode failed: {}", r.error);
    return r;
  };
  if (bytes.empty()) return fail("no data");
  const ImageInfo info = SniffImage(bytes);
  if (info.format == ImageFormat::Unknown) return fail("not a PNG, JPEG, WebP, GIF or BMP picture");
  // Multiplied in 64 bits, since two int sides can overflow 32. 10000x10000 is exactly the limit
  // and passes; 10001x10000 is refused.
  if (int64_t(info.width) * info.height > kMaxSourcePixels)
    return fail(fmt::format("picture too large ({}x{})", info.width, info.height));
  if (info.format == ImageFormat::Jpeg && !ScanJpeg(bytes).complete) return fail("truncated JPEG");

  SDL_RWops* rw =
      SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)));
  if (!rw) return fail(SDL_GetError());
  // The 1 hands rw over to SDL_image, which closes it on failure as well, so no path here frees
  // it.
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, TypeName(info.format));
  if (!loaded) return fail(fmt::format("{} decoder: {}", TypeName(info.format), IMG_GetError()));
  SDL_Surface* rgba = loaded;
  // RGBA32 names the byte order R, G, B, A in memory on any endianness, which is what DecodedImage
  // stores.
  if (loaded->format->format != SDL_PIXELFORMAT_RGBA32) {
    rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Conversion makes a new surface, so the loaded one is freed whether or not it succeeded.
    SDL_FreeSurface(loaded);
    if (!rgba) return fail(fmt::format("pixel conversion: {}", SDL_GetError()));
  }
  if (rgba->w <= 0 || rgba->h <= 0) {
    SDL_FreeSurface(rgba);
    return fail("empty picture");
  }
  if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
  const PixelView view{static_cast<const uint8_t*>(rgba->pixels), rgba->w, rgba->h, size_t(rgba->pitch)};
  // ScaleView returns its own buffer even when no scaling is needed, so the surface can be
  // released right after.
  r.image = ScaleView(view, maxSide);
  if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return r;
}

}  // namespace engine
