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

// The fallback chain (Roboto, then DejaVu Sans, then a CJK face when installed) behind one
// measurer. Main thread only, like the rest of SDL_ttf.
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
  float Advance(char32_t cp, int face, float size, bool bold) override;
  FontMetrics Metrics(int face, float size, bool bold) override;

  // White antialiased glyphs on transparent (ARGB8888), for colour-modulated drawing.
  // Null when there is nothing to draw or no font; the caller frees the surface.
  SDL_Surface* RenderRun(std::string_view utf8, int face, float size, bool bold);

 private:
  struct FaceFiles {
    std::string name;
    std::string regular, bold;  // bold empty: synthesised from the regular file
    std::shared_ptr<std::vector<uint8_t>> regularData, boldData;
  };
  _TTF_Font* Font(int face, float size, bool bold);
  static int Pixels(float size);

  std::vector<FaceFiles> faces_;
  std::map<uint64_t, _TTF_Font*> fonts_;
  std::unordered_map<uint64_t, int8_t> faceFor_;
  std::unordered_map<std::string, float> widths_;
  bool ttfInit_ = false;
};

}  // namespace engine
