#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/lru_cache.h"
#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class FontLibrary;

struct SdlRendererOptions {
  Vec2 canvas{720, 1280};
  // Windowed: each frame is scaled into the window with bars. Headless: the canvas only.
  bool presentToWindow = true;
  FontLibrary* fonts = nullptr;  // texts are not drawn without one
  // Bounds of the rendered-run cache (a long scrolled list re-uses its lines).
  size_t textCacheEntries = 2048;
  size_t textCacheBytes = size_t{64} << 20;
};

// Everything is drawn into a canvas-sized target texture, so screenshots read the canvas at its
// own resolution whatever the window size, headless or not.
class SdlRenderer : public Renderer {
 public:
  // Takes ownership of `renderer` (also on failure). It must support target textures.
  static std::unique_ptr<SdlRenderer> Create(SDL_Renderer* renderer, const SdlRendererOptions& options,
                                             std::string* error = nullptr);
  ~SdlRenderer() override;

  Vec2 CanvasSize() const override { return canvas_; }
  bool SaveScreenshot(const std::string& path) override;
  bool ReadPixels(DecodedImage& out) override;
  TextureResult CreateTexture(int width, int height, std::span<const uint8_t> rgba) override;
  using Renderer::CreateTexture;
  bool UpdateTexture(TextureId id, std::span<const uint8_t> rgba) override;
  void ReleaseTexture(TextureId id) override;
  std::optional<Vec2> TextureSize(TextureId id) const override;
  size_t LiveTextures() const override { return textures_.size(); }

  size_t TextCacheEntries() const { return textCache_.Size(); }
  void ClearTextCache() { textCache_.Clear(); }
  std::string BackendName() const;
  int MaxTextureSize() const { return maxTexture_; }
  SDL_Renderer* Handle() const { return renderer_; }

 protected:
  void DoBeginFrame(Color clear) override;
  void DoEndFrame() override;
  void DoFillRect(const Rect& r, Color c, float cornerRadius) override;
  void DoStrokeRect(const Rect& r, Color c, float thickness, float cornerRadius) override;
  void DoDrawTexture(TextureId id, const Rect& dst, const TextureDraw& how) override;
  void DoDrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity) override;
  void ApplyClip(const std::optional<Rect>& clip) override;

 private:
  struct Tex {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int texWidth = 0, texHeight = 0;  // a pooled run's texture may be larger than its picture
  };
  SdlRenderer(SDL_Renderer* renderer, const SdlRendererOptions& options);
  bool Init(std::string* error);
  SDL_Texture* CornerMask(float radius, float thickness);
  const Tex* RunTexture(const TextRun& run);
  // A texture for a run's picture, which it may reorder in place: a spare one of about its size
  // when there is one. A grey picture (red equal to blue everywhere) needs no reordering.
  bool RunTextureFor(SDL_Surface* picture, bool grey, Tex& out);
  void Retire(Tex& run);
  void Fill(float x, float y, float w, float h);
  void Corner(SDL_Texture* mask, float x, float y, float r, int flip);

  SDL_Renderer* renderer_;
  SDL_Texture* canvasTexture_ = nullptr;
  Vec2 canvas_;
  bool present_;
  FontLibrary* fonts_;
  int maxTexture_ = 4096;
  std::unordered_map<TextureId, Tex> textures_;
  TextureId nextId_ = 1;
  std::unordered_map<uint64_t, SDL_Texture*> corners_;
  // Textures of runs the cache let go, kept for new runs: a busy feed makes and drops runs every
  // frame, and re-using one costs an upload instead of an allocation.
  std::vector<Tex> spareRuns_;
  LruCache<std::string, Tex> textCache_;
  std::string runKey_;
};

}  // namespace engine
