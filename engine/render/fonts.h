#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/text_layout.h"

struct _TTF_Font;
struct SDL_Surface;

namespace engine {

struct FontLibraryOptions {
  // Searched before the system font folders (the app passes its assets/fonts).
  std::vector<std::string> searchDirs;
  bool systemDirs = true;
};

// The fallback chain (Roboto, then DejaVu Sans with Hebrew and Arabic, then a CJK face, outline
// symbols and colour emoji when installed) behind one measurer. SDL_ttf shapes each run with
// HarfBuzz in the run's direction and script. Main thread only, like the rest of SDL_ttf.
class FontLibrary : public TextMeasurer {
 public:
  explicit FontLibrary(FontLibraryOptions options = {});
  ~FontLibrary() override;
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  bool HasFonts() const { return !faces_.empty(); }
  int FaceCount() const { return static_cast<int>(faces_.size()); }
  const std::string& FaceName(int face) const;
  std::string FacePath(int face, bool bold) const;
  // Whether this face itself has the glyph (FaceFor picks the first that does).
  bool Provides(int face, char32_t cp, bool bold);

  int FaceFor(char32_t cp, bool bold) override;
  float Width(std::string_view utf8, int face, float size, bool bold) override;
  float ShapedWidth(std::string_view utf8, int face, float size, bool bold, bool rtl) override;
  float Advance(char32_t cp, int face, float size, bool bold) override;
  FontMetrics Metrics(int face, float size, bool bold) override;
  int EmojiFace() override { return emojiFace_; }
  bool FaceHas(int face, char32_t cp, bool bold) override { return Provides(face, cp, bold); }

  // White antialiased glyphs on transparent (ARGB8888), for colour-modulated drawing; colour
  // emoji in their own colours, scaled to the size. Null when there is nothing to draw or no
  // font; the caller frees the surface.
  SDL_Surface* RenderRun(std::string_view utf8, int face, float size, bool bold);
  SDL_Surface* RenderRun(const TextRun& run);

 private:
  struct FaceFiles {
    std::string name;
    std::string regular, bold;  // bold empty: synthesised from the regular file
    std::shared_ptr<std::vector<uint8_t>> regularData, boldData;
  };
  struct Opened {
    _TTF_Font* font = nullptr;
    // A bitmap face (colour emoji) comes in one size: its glyphs are scaled by this.
    float scale = 1;
  };
  Opened Open(int face, float size, bool bold);
  _TTF_Font* Font(int face, float size, bool bold) { return Open(face, size, bold).font; }
  static int Pixels(float size);

  std::vector<FaceFiles> faces_;
  std::map<uint64_t, Opened> fonts_;
  int emojiFace_ = -1;
  std::unordered_map<uint64_t, int8_t> faceFor_;
  std::unordered_map<std::string, float> widths_;
  std::string widthKey_;
  bool ttfInit_ = false;
};

}  // namespace engine
