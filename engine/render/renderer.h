#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/clip_stack.h"
#include "engine/render/image_decode.h"
#include "engine/render/text_layout.h"

namespace engine {

using TextureId = uint32_t;
inline constexpr TextureId kNoTexture = 0;

struct TextureResult {
  TextureId id = kNoTexture;
  int width = 0;
  int height = 0;
  std::string error;  // set when id is kNoTexture
  bool ok() const { return id != kNoTexture; }
};

// The optional parts of a texture draw.
struct TextureDraw {
  Color tint{};             // multiplies the texture's colour and alpha
  float opacity = 1;        // multiplies the alpha once more (opacity groups)
  std::optional<Rect> src;  // in texture pixels; the whole texture when empty
  float rotation = 0;       // degrees, clockwise
  Vec2 pivot{0.5f, 0.5f};   // rotation centre, relative to dst
  bool flipX = false;
  bool flipY = false;
};

// Draws on the reference canvas, in canvas pixels. Draws outside the current clip are
// dropped before they reach the backend. Main thread only.
class Renderer {
 public:
  virtual ~Renderer() = default;

  virtual Vec2 CanvasSize() const = 0;

  void BeginFrame(Color clear);
  // Finishes the frame and shows it (windowed) or leaves it for screenshots (headless).
  void EndFrame();

  void FillRect(const Rect& r, Color c, float cornerRadius = 0);
  void StrokeRect(const Rect& r, Color c, float thickness = 1, float cornerRadius = 0);
  void DrawTexture(TextureId id, const Rect& dst, Color tint = {}, float opacity = 1,
                   std::optional<Rect> src = {});
  void DrawTexture(TextureId id, const Rect& dst, const TextureDraw& how);
  // `origin` is the top-left of the box the text was laid out for.
  void DrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity = 1);

  void PushClip(const Rect& r);
  void PopClip();
  std::optional<Rect> CurrentClip() const { return clip_.Current(); }
  size_t ClipDepth() const { return clip_.Depth(); }

  // Writes the canvas of the last frame as PNG.
  virtual bool SaveScreenshot(const std::string& path) = 0;
  // The canvas of the last frame as RGBA; false when the backend keeps no pixels.
  virtual bool ReadPixels(DecodedImage& out) = 0;

  // rgba: width * height * 4 bytes.
  virtual TextureResult CreateTexture(int width, int height, std::span<const uint8_t> rgba) = 0;
  TextureResult CreateTexture(const DecodedImage& image);
  // PNG, JPEG, WebP...; bad bytes give an error result, large pictures are scaled down.
  TextureResult CreateTextureFromBytes(std::span<const uint8_t> encoded, int maxSide = kMaxDecodedSide);
  // Replaces the pixels of a texture of the same size (video frames).
  virtual bool UpdateTexture(TextureId id, std::span<const uint8_t> rgba) = 0;
  virtual void ReleaseTexture(TextureId id) = 0;
  virtual std::optional<Vec2> TextureSize(TextureId id) const = 0;
  // Textures made by Create* and not yet released (the text cache's own are not counted).
  virtual size_t LiveTextures() const = 0;

  // Backend draw calls issued since BeginFrame (culled draws are not counted).
  size_t DrawCalls() const { return drawCalls_; }

 protected:
  virtual void DoBeginFrame(Color clear) = 0;
  virtual void DoEndFrame() = 0;
  virtual void DoFillRect(const Rect& r, Color c, float cornerRadius) = 0;
  virtual void DoStrokeRect(const Rect& r, Color c, float thickness, float cornerRadius) = 0;
  virtual void DoDrawTexture(TextureId id, const Rect& dst, const TextureDraw& how) = 0;
  virtual void DoDrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity) = 0;
  // The clip changed; Current() may be empty (no clip).
  virtual void ApplyClip(const std::optional<Rect>& clip) = 0;

  const ClipStack& Clips() const { return clip_; }
  void CountDrawCall() { ++drawCalls_; }

 private:
  ClipStack clip_;
  size_t drawCalls_ = 0;
};

// Keeps texture bookkeeping and a list of what was drawn, without pixels: logic tests.
class NullRenderer : public Renderer {
 public:
  struct Command {
    enum class Kind { Fill, Stroke, Texture, Text } kind;
    Rect rect;
    Color color;
    TextureId texture = kNoTexture;
    float opacity = 1;
    std::string text;  // Text: the laid-out text
    std::optional<Rect> clip;
  };

  explicit NullRenderer(Vec2 canvas = {720, 1280}) : canvas_(canvas) {}

  Vec2 CanvasSize() const override { return canvas_; }
  bool SaveScreenshot(const std::string& path) override;
  bool ReadPixels(DecodedImage& out) override;
  TextureResult CreateTexture(int width, int height, std::span<const uint8_t> rgba) override;
  using Renderer::CreateTexture;
  bool UpdateTexture(TextureId id, std::span<const uint8_t> rgba) override;
  void ReleaseTexture(TextureId id) override;
  std::optional<Vec2> TextureSize(TextureId id) const override;
  size_t LiveTextures() const override { return textures_.size(); }

  // Since the last BeginFrame.
  const std::vector<Command>& Commands() const { return commands_; }

 protected:
  void DoBeginFrame(Color clear) override;
  void DoEndFrame() override {}
  void DoFillRect(const Rect& r, Color c, float cornerRadius) override;
  void DoStrokeRect(const Rect& r, Color c, float thickness, float cornerRadius) override;
  void DoDrawTexture(TextureId id, const Rect& dst, const TextureDraw& how) override;
  void DoDrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity) override;
  void ApplyClip(const std::optional<Rect>&) override {}

 private:
  Vec2 canvas_;
  std::map<TextureId, Vec2> textures_;
  TextureId nextId_ = 1;
  std::vector<Command> commands_;
};

}  // namespace engine
