/*
 * Finds font files, opens them through SDL_ttf, and measures and renders text runs with them. The
 * constructor loads the file bytes into a list of faces; a face number is a position in that list.
 * Measuring and rendering go through Open, which caches one font per face, weight and pixel size,
 * and HarfBuzz direction and script are set on that shared font before each run. Glyph lookups and
 * widths have their own memos. With no usable font, measuring falls back to estimates and
 * rendering returns null.
 */
#include "engine/render/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <hb.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/utf8.h"

namespace engine {
namespace {

constexpr const char* kEmojiFaceName = "Noto Color Emoji";

// File names are alternatives tried in order; an empty bold list means bold is made from the
// regular file.
struct FaceSpec {
  const char* name;
  std::vector<const char*> regular;
  std::vector<const char*> bold;
};

// Order is priority, because FaceFor takes the first face that has the glyph. Faces that are not
// found are skipped, so an index here need not equal a face number.
const std::vector<FaceSpec>& Chain() {
  static const std::vector<FaceSpec> chain{
      {"Roboto", {"Roboto-Regular.ttf"}, {"Roboto-Bold.ttf"}},
      // Icons live in the private use area; ahead of DejaVu, whose own glyphs there would win.
      {"Material Design Icons", {"materialdesignicons-webfont.ttf"}, {}},
      {"DejaVu Sans", {"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}},
      {"Droid Sans Fallback", {"DroidSansFallbackFull.ttf", "DroidSansFallback.ttf"}, {}},
      // Outline emoji and symbols: SDL_ttf draws them in the text colour like any glyph.
      {"Symbola", {"Symbola_hint.ttf", "Symbola.ttf"}, {}},
      // Colour emoji: families, flags, keycaps and skin tones are single glyphs here.
      {kEmojiFaceName, {"NotoColorEmoji.ttf"}, {}},
  };
  return chain;
}

std::vector<std::string> SystemDirs() {
  std::vector<std::string> dirs{
      "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF",
      "/usr/share/fonts/truetype/roboto/unhinted",
      "/usr/share/fonts/truetype/roboto/hinted",
      "/usr/share/fonts/truetype/roboto",
      "/usr/share/fonts/truetype/dejavu",
      "/usr/share/fonts/truetype/materialdesignicons-webfont",
      "/usr/share/fonts/truetype/droid",
      "/usr/share/fonts/truetype/ancient-scripts",
      "/usr/share/fonts/truetype/noto",
      "/usr/share/fonts/google-roboto",
      "/usr/share/fonts/dejavu-sans-fonts",
      "/usr/share/fonts/dejavu",
      "/usr/share/fonts/TTF",
      "/usr/share/fonts/truetype",
      "/usr/local/share/fonts",
  };
  if (const char* home = std::getenv("HOME"); home && *home) {
    dirs.push_back(std::string(home) + "/.local/share/fonts");
    dirs.push_back(std::string(home) + "/.fonts");
  }
  return dirs;
}

// Directory order outranks name order: the first directory holding any of the names wins.
// Subdirectories are not searched, and the error_code overload keeps a missing directory from
// throwing. Returns an empty string when nothing matches.
std::string FindFile(const std::vector<std::string>& dirs, const std::vector<const char*>& names) {
  std::error_code ec;
  for (const auto& d : dirs) {
    for (const char* n : names) {
      const auto p = std::filesystem::path(d) / n;
      if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
  }
  return {};
}

std::shared_ptr<std::vector<uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto data = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(in)),
                                                     std::istreambuf_iterator<char>());
  if (data->empty()) return nullptr;
  return data;
}

// HarfBuzz picks its shaper (Arabic joining, Hebrew marks...) by script: the first character
// that has one names the run's; "Zzzz" (unknown) otherwise, as SDL_ttf has by default.
void SetShaping(TTF_Font* font, std::string_view utf8, bool rtl) {
  // The cached font keeps the direction and script of its previous run, so both are set again
  // every time.
  TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  char tag[5] = "Zzzz";
  for (size_t pos = 0; pos < utf8.size();) {
    const hb_script_t script = hb_unicode_script(funcs, DecodeUtf8(utf8, pos));
    // Spaces, digits and punctuation are common to many scripts and say nothing about shaping, so
    // a run of "12 " followed by Hebrew letters is tagged "Hebr".
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN) continue;
    // Writes four characters and no terminator; the fifth byte of tag stays zero from its
    // initialiser.
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    break;
  }
  TTF_SetFontScriptName(font, tag);
}

void AppendNumber(std::string& out, int n) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  if (ec == std::errc()) out.append(digits, end);
}

// Glyph coverage does not depend on size; one small instance answers for all.
constexpr float kProbeSize = 16;
// Reaching this count empties the whole width memo, which bounds its memory without tracking use.
constexpr size_t kMaxWidthMemo = 50000;

}  // namespace

// If SDL_ttf does not start, the face list stays empty and the measuring methods use their
// estimates. Caller directories come before the system ones, so a bundled file beats an installed
// one.
FontLibrary::FontLibrary(FontLibraryOptions options) {
  if (TTF_Init() != 0) {
    Logf("[text] font engine unavailable: {}", TTF_GetError());
    return;
  }
  ttfInit_ = true;
  std::vector<std::string> dirs = options.searchDirs;
  if (options.systemDirs) {
    auto sys = SystemDirs();
    dirs.insert(dirs.end(), sys.begin(), sys.end());
  }
  for (const auto& spec : Chain()) {
    FaceFiles f;
    f.name = spec.name;
    f.regular = FindFile(dirs, spec.regular);
    if (f.regular.empty()) {
      Logf("[text] font {} not found", spec.name);
      continue;
    }
    f.regularData = ReadFile(f.regular);
    if (!f.regularData) {
      Logf("[text] font file {} unreadable", f.regular);
      continue;
    }
    if (!spec.bold.empty()) {
      f.bold = FindFile(dirs, spec.bold);
      if (!f.bold.empty()) f.boldData = ReadFile(f.bold);
      // Clearing the path along with the missing data makes FacePath report the regular file, the
      // one Open will really use.
      if (!f.boldData) f.bold.clear();
    }
    // Taken before push_back, so the size equals the index this face is about to get.
    if (f.name == kEmojiFaceName) emojiFace_ = static_cast<int>(faces_.size());
    faces_.push_back(std::move(f));
  }
  if (faces_.empty()) Log("[text] no usable font: texts are measured roughly and not drawn");
}

FontLibrary::~FontLibrary() {
  // Open fonts still read from the byte buffers in faces_, so they close here, before the members
  // are destroyed and before TTF_Quit.
  for (auto& [key, opened] : fonts_) TTF_CloseFont(opened.font);
  fonts_.clear();
  if (ttfInit_) TTF_Quit();
}

const std::string& FontLibrary::FaceName(int face) const {
  // Static, so the returned reference stays valid for an unknown face.
  static const std::string none;
  return face >= 0 && face < FaceCount() ? faces_[face].name : none;
}

std::string FontLibrary::FacePath(int face, bool bold) const {
  if (face < 0 || face >= FaceCount()) return {};
  const auto& f = faces_[face];
  return bold && !f.bold.empty() ? f.bold : f.regular;
}

// Fonts are opened in whole pixels: 15.6 becomes 16 and 0 becomes 1. The upper bound of 400 also
// lets the size fit its field in Open's key.
int FontLibrary::Pixels(float size) {
  if (!std::isfinite(size)) return 28;
  return std::clamp(static_cast<int>(std::lround(size)), 1, 400);
}

// Returns the cached font, opening it on first use. The library keeps ownership, so callers must
// not close it. An unknown face number falls back to face 0.
FontLibrary::Opened FontLibrary::Open(int face, float size, bool bold) {
  if (faces_.empty()) return {};
  if (face < 0 || face >= FaceCount()) face = 0;
  const int px = Pixels(size);
  // Face, weight and size occupy separate bits: face 2, bold, 24 px gives 0x200010018.
  const uint64_t key = (uint64_t(face) << 32) | (uint64_t(bold) << 16) | uint64_t(px);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const FaceFiles& f = faces_[face];
  const bool ownBold = bold && f.boldData;
  const auto& data = ownBold ? f.boldData : f.regularData;
  // The bytes stay owned by the library; the stream only reads them.
  SDL_RWops* rw = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
  // The argument 1 hands the stream to SDL_ttf, which closes it even when opening fails.
  TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
  if (!font) {
    Logf("[text] cannot open {} at {}px: {}", f.name, px, TTF_GetError());
    return {};
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  TTF_SetFontKerning(font, 1);
  // Synthetic bold applies only where no bold file was loaded, and leaves the colour emoji face
  // alone.
  if (bold && !ownBold && face != emojiFace_) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  Opened opened{font, 1};
  // A font whose lines are far from the asked size has fixed bitmap sizes only.
  const float wanted = px * 1.17f;
  const float height = static_cast<float>(TTF_FontHeight(font));
  // At 20 px the wanted height is 23.4; a face reporting 128 exceeds 35.1 and gets scale 23.4 /
  // 128, about 0.18. Ordinary fonts stay within the factor of 1.5 and keep scale 1.
  if (height > 0 && (height > wanted * 1.5f || height < wanted / 1.5f)) opened.scale = wanted / height;
  fonts_[key] = opened;
  return opened;
}

bool FontLibrary::Provides(int face, char32_t cp, bool bold) {
  TTF_Font* font = face >= 0 && face < FaceCount() ? Font(face, kProbeSize, bold) : nullptr;
  return font && TTF_GlyphIsProvided32(font, cp) != 0;
}

int FontLibrary::FaceFor(char32_t cp, bool bold) {
  // Printable ASCII takes face 0 without any lookup.
  if (cp >= 0x20 && cp < 0x7F) return 0;
  const uint64_t key = (uint64_t(cp) << 1) | uint64_t(bold);
  if (auto it = faceFor_.find(key); it != faceFor_.end()) return it->second;
  // A character no face has is remembered as kDropGlyph too, so the chain is walked once per
  // character and weight.
  int found = kDropGlyph;
  for (int f = 0; f < FaceCount(); ++f) {
    if (Provides(f, cp, bold)) {
      found = f;
      break;
    }
  }
  faceFor_[key] = static_cast<int8_t>(found);
  return found;
}

float FontLibrary::Width(std::string_view utf8, int face, float size, bool bold) {
  return ShapedWidth(utf8, face, size, bold, false);
}

float FontLibrary::ShapedWidth(std::string_view utf8, int face, float size, bool bold, bool rtl) {
  if (utf8.empty()) return 0;
  // Layout asks for every word of every text: the key is built in a kept buffer, so a hit
  // allocates nothing.
  std::string& key = widthKey_;
  key.assign(utf8);
  // The zero byte keeps text and face number apart: without it "a1" with face 0 and "a" with face
  // 10 would both start "a10".
  key.push_back('\0');
  AppendNumber(key, face);
  key.push_back(bold ? 'b' : 'r');
  key.push_back(rtl ? '<' : '>');
  // Uses the rounded size, as Open does, so 15.6 and 16 share one entry.
  AppendNumber(key, Pixels(size));
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  const Opened o = Open(face, size, bold);
  float w = 0;
  if (!o.font) {
    // Rough guess of half the pixel size per byte: two bytes at 20 px give 20.
    w = static_cast<float>(utf8.size()) * Pixels(size) * 0.5f;
  } else {
    int iw = 0, ih = 0;
    const std::string text(utf8);
    SetShaping(o.font, text, rtl);
    if (TTF_SizeUTF8(o.font, text.c_str(), &iw, &ih) == 0) w = static_cast<float>(iw) * o.scale;
  }
  if (widths_.size() >= kMaxWidthMemo) widths_.clear();
  // The map stores its own copy of the key, leaving the buffer free for the next call.
  widths_.emplace(key, w);
  return w;
}

// Measures one glyph without shaping, so kerning and joining with neighbours are not included. A
// glyph without metrics counts as 0.
float FontLibrary::Advance(char32_t cp, int face, float size, bool bold) {
  const Opened o = Open(face, size, bold);
  if (!o.font) return Pixels(size) * 0.5f;
  int minx, maxx, miny, maxy, advance = 0;
  if (TTF_GlyphMetrics32(o.font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return 0;
  return static_cast<float>(advance) * o.scale;
}

FontMetrics FontLibrary::Metrics(int face, float size, bool bold) {
  const Opened o = Open(face, size, bold);
  const float px = static_cast<float>(Pixels(size));
  if (!o.font) return {px * 0.9f, px * 0.25f, px * 1.2f};
  // SDL_ttf reports descent as negative below the baseline; the sign is flipped so that
  // FontMetrics holds a positive distance.
  return {static_cast<float>(TTF_FontAscent(o.font)) * o.scale,
          static_cast<float>(-TTF_FontDescent(o.font)) * o.scale,
          static_cast<float>(TTF_FontLineSkip(o.font)) * o.scale};
}

SDL_Surface* FontLibrary::RenderRun(std::string_view utf8, int face, float size, bool bold) {
  TextRun run;
  run.text = std::string(utf8);
  run.face = face;
  run.size = size;
  run.bold = bold;
  return RenderRun(run);
}

SDL_Surface* FontLibrary::RenderRun(const TextRun& run) {
  if (run.text.empty()) return nullptr;
  const Opened o = Open(run.face, run.size, run.bold);
  if (!o.font) return nullptr;
  SetShaping(o.font, run.text, run.rtl);
  SDL_Surface* s = TTF_RenderUTF8_Blended(o.font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) {
    Logf("[text] cannot render a run of {} bytes: {}", run.text.size(), TTF_GetError());
    return nullptr;
  }
  // An exact comparison works because Open leaves scale at the literal 1 unless it computes
  // another.
  if (o.scale == 1) return s;
  // At least one pixel each way, so a tiny run never asks for an empty surface.
  const int w = std::max(1, static_cast<int>(std::lround(s->w * o.scale)));
  const int h = std::max(1, static_cast<int>(std::lround(s->h * o.scale)));
  // The stretch needs source and target in the same 32-bit format.
  SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, s->format->format);
  if (scaled && SDL_SoftStretchLinear(s, nullptr, scaled, nullptr) != 0) {
    Logf("[text] cannot scale a {}x{} run: {}", s->w, s->h, SDL_GetError());
    SDL_FreeSurface(scaled);
    scaled = nullptr;
  }
  // The unscaled surface is released whether or not scaling worked; after a failure the caller
  // gets null.
  SDL_FreeSurface(s);
  return scaled;
}

}  // namespace engine
