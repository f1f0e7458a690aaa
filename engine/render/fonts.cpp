#include "engine/render/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"

namespace engine {
namespace {

struct FaceSpec {
  const char* name;
  std::vector<const char*> regular;
  std::vector<const char*> bold;
};

const std::vector<FaceSpec>& Chain() {
  static const std::vector<FaceSpec> chain{
      {"Roboto", {"Roboto-Regular.ttf"}, {"Roboto-Bold.ttf"}},
      // Icons live in the private use area; ahead of DejaVu, whose own glyphs there would win.
      {"Material Design Icons", {"materialdesignicons-webfont.ttf"}, {}},
      {"DejaVu Sans", {"DejaVuSans.ttf"}, {"DejaVuSans-Bold.ttf"}},
      {"Droid Sans Fallback", {"DroidSansFallbackFull.ttf", "DroidSansFallback.ttf"}, {}},
      // Outline emoji and symbols: SDL_ttf draws them in the text colour like any glyph.
      {"Symbola", {"Symbola_hint.ttf", "Symbola.ttf"}, {}},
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

// Glyph coverage does not depend on size; one small instance answers for all.
constexpr float kProbeSize = 16;
constexpr size_t kMaxWidthMemo = 50000;

}  // namespace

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
      if (!f.boldData) f.bold.clear();
    }
    faces_.push_back(std::move(f));
  }
  if (faces_.empty()) Log("[text] no usable font: texts are measured roughly and not drawn");
}

FontLibrary::~FontLibrary() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  fonts_.clear();
  if (ttfInit_) TTF_Quit();
}

const std::string& FontLibrary::FaceName(int face) const {
  static const std::string none;
  return face >= 0 && face < FaceCount() ? faces_[face].name : none;
}

std::string FontLibrary::FacePath(int face, bool bold) const {
  if (face < 0 || face >= FaceCount()) return {};
  const auto& f = faces_[face];
  return bold && !f.bold.empty() ? f.bold : f.regular;
}

int FontLibrary::Pixels(float size) {
  if (!std::isfinite(size)) return 28;
  return std::clamp(static_cast<int>(std::lround(size)), 1, 400);
}

TTF_Font* FontLibrary::Font(int face, float size, bool bold) {
  if (faces_.empty()) return nullptr;
  if (face < 0 || face >= FaceCount()) face = 0;
  const int px = Pixels(size);
  const uint64_t key = (uint64_t(face) << 32) | (uint64_t(bold) << 16) | uint64_t(px);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  const FaceFiles& f = faces_[face];
  const bool ownBold = bold && f.boldData;
  const auto& data = ownBold ? f.boldData : f.regularData;
  // The bytes stay owned by the library; the stream only reads them.
  SDL_RWops* rw = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
  TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
  if (!font) {
    Logf("[text] cannot open {} at {}px: {}", f.name, px, TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  TTF_SetFontKerning(font, 1);
  if (bold && !ownBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  fonts_[key] = font;
  return font;
}

bool FontLibrary::Provides(int face, char32_t cp, bool bold) {
  TTF_Font* font = face >= 0 && face < FaceCount() ? Font(face, kProbeSize, bold) : nullptr;
  return font && TTF_GlyphIsProvided32(font, cp) != 0;
}

int FontLibrary::FaceFor(char32_t cp, bool bold) {
  if (cp >= 0x20 && cp < 0x7F) return 0;
  const uint64_t key = (uint64_t(cp) << 1) | uint64_t(bold);
  if (auto it = faceFor_.find(key); it != faceFor_.end()) return it->second;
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
  if (utf8.empty()) return 0;
  std::string key(utf8);
  key.push_back('\0');
  key += std::to_string(face) + (bold ? "b" : "r") + std::to_string(Pixels(size));
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  TTF_Font* font = Font(face, size, bold);
  float w = 0;
  if (!font) {
    w = static_cast<float>(utf8.size()) * Pixels(size) * 0.5f;
  } else {
    int iw = 0, ih = 0;
    const std::string text(utf8);
    if (TTF_SizeUTF8(font, text.c_str(), &iw, &ih) == 0) w = static_cast<float>(iw);
  }
  if (widths_.size() >= kMaxWidthMemo) widths_.clear();
  widths_.emplace(std::move(key), w);
  return w;
}

float FontLibrary::Advance(char32_t cp, int face, float size, bool bold) {
  TTF_Font* font = Font(face, size, bold);
  if (!font) return Pixels(size) * 0.5f;
  int minx, maxx, miny, maxy, advance = 0;
  if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return 0;
  return static_cast<float>(advance);
}

FontMetrics FontLibrary::Metrics(int face, float size, bool bold) {
  TTF_Font* font = Font(face, size, bold);
  const float px = static_cast<float>(Pixels(size));
  if (!font) return {px * 0.9f, px * 0.25f, px * 1.2f};
  return {static_cast<float>(TTF_FontAscent(font)), static_cast<float>(-TTF_FontDescent(font)),
          static_cast<float>(TTF_FontLineSkip(font))};
}

SDL_Surface* FontLibrary::RenderRun(std::string_view utf8, int face, float size, bool bold) {
  if (utf8.empty()) return nullptr;
  TTF_Font* font = Font(face, size, bold);
  if (!font) return nullptr;
  const std::string text(utf8);
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!s) Logf("[text] cannot render a run of {} bytes: {}", utf8.size(), TTF_GetError());
  return s;
}

}  // namespace engine
