/*
 * Draws a fixed-size canvas with SDL2 and, when presenting is on, scales that canvas into the
 * window at the end of the frame. Fills and strokes use plain rectangles plus antialiased corner
 * masks that are built once and cached. Text is drawn run by run: a rendered run is looked up in
 * the text cache, and on a miss it is rendered, uploaded and stored. Textures the cache lets go
 * pass through Retire into a pool of spares, from which RunTextureFor serves new runs. The canvas
 * stays the render target between frames, so drawing and reading pixels both act on it.
 */
#include "engine/render/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/canvas.h"
#include "engine/render/fonts.h"

namespace engine {
namespace {

// When this many masks are cached, the next new one empties the whole cache first.
constexpr size_t kMaxCornerMasks = 64;
constexpr size_t kMaxSpareRuns = 64;
// Run textures are made in steps, so a spare one fits the next run of about the same length.
constexpr int kRunWidthStep = 64;
constexpr int kRunHeightStep = 8;

// Rounds up to a multiple of step, for v above zero: with step 64, 64 stays 64 and 65 becomes 128.
int RoundUp(int v, int step) { return (v + step - 1) / step * step; }

// ARGB8888 pixels become ABGR8888 in place.
void SwapRedBlue(SDL_Surface& s) {
  // Rows are found through the pitch, since a surface may have padding after its last pixel in a
  // row.
  for (int y = 0; y < s.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s.pixels) + size_t(y) * s.pitch);
    for (int x = 0; x < s.w; ++x) {
      const uint32_t p = row[x];
      // Alpha and green stay in place while red and blue trade ends: 0x80112233 becomes
      // 0x80332211.
      row[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
}

// Clamps before the cast, so 300 gives 255 and -5 gives 0 instead of wrapping around; 127.5 rounds
// to 128.
Uint8 Alpha(float a) { return static_cast<Uint8>(std::lround(std::clamp(a, 0.0f, 255.0f))); }

// True when the text holds nothing but spaces and no-break spaces, so there is nothing to draw. An
// empty string counts as blank; a tab does not.
bool Blank(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ') continue;
    // U+00A0 is the two bytes C2 A0 in UTF-8. The length check keeps a lone C2 at the end from
    // reading past the string.
    if (static_cast<unsigned char>(s[i]) == 0xC2 && i + 1 < s.size() &&
        static_cast<unsigned char>(s[i + 1]) == 0xA0) {
      ++i;  // no-break space
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

// Only stores the settings; the SDL calls that can fail are in Init. The cache callback captures
// this, so run textures dropped by the cache go to Retire instead of leaking.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const SdlRendererOptions& options)
    : renderer_(renderer),
      canvas_(options.canvas),
      present_(options.presentToWindow),
      fonts_(options.fonts),
      textCache_(options.textCacheEntries, options.textCacheBytes,
                 [this](const std::string&, Tex& t) { Retire(t); }) {}

std::unique_ptr<SdlRenderer> SdlRenderer::Create(SDL_Renderer* renderer, const SdlRendererOptions& options,
                                                 std::string* error) {
  if (!renderer) {
    if (error) *error = "no SDL renderer";
    return nullptr;
  }
  std::unique_ptr<SdlRenderer> r(new SdlRenderer(renderer, options));
  // The half-built object already owns the SDL renderer, so returning here destroys it too. A
  // caller must not destroy the renderer itself after a failure.
  if (!r->Init(error)) return nullptr;
  return r;
}

bool SdlRenderer::Init(std::string* error) {
  const auto fail = [&](const std::string& why) {
    Logf("[render] {}", why);
    if (error) *error = why;
    return false;
  };
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // A limit reported as 0 becomes 4096, and the smaller side then serves for both directions:
    // 8192 by 0 gives 4096. If the query fails, the member's default stays.
    maxTexture_ = std::min(info.max_texture_width > 0 ? info.max_texture_width : 4096,
                           info.max_texture_height > 0 ? info.max_texture_height : 4096);
  }
  if (!SDL_RenderTargetSupported(renderer_)) return fail("renderer has no target textures");
  // Fractions of the canvas size are cut off, as in ReadPixels, so the two agree on the number of
  // pixels.
  const int w = static_cast<int>(canvas_.x), h = static_cast<int>(canvas_.y);
  if (w <= 0 || h <= 0 || w > maxTexture_ || h > maxTexture_) return fail("canvas size out of range");
  canvasTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!canvasTexture_) return fail(fmt::format("cannot create the canvas: {}", SDL_GetError()));
  // Copying the canvas to the window must replace what is there. With blending on, leftover alpha
  // in the canvas would let the black background through.
  SDL_SetTextureBlendMode(canvasTexture_, SDL_BLENDMODE_NONE);
  if (SDL_SetRenderTarget(renderer_, canvasTexture_) != 0)
    return fail(fmt::format("cannot draw into the canvas: {}", SDL_GetError()));
  // Blending is the resting state of the draw colour. Code that turns it off for an opaque fill
  // turns it back on before returning.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  return true;
}

SdlRenderer::~SdlRenderer() {
  // Clearing the cache comes first because Retire may move its textures into spareRuns_, which the
  // next loop destroys. The SDL renderer goes last, since destroying it invalidates the textures
  // made from it.
  textCache_.Clear();
  for (auto& t : spareRuns_) SDL_DestroyTexture(t.texture);
  for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : corners_) SDL_DestroyTexture(t);
  if (canvasTexture_) SDL_DestroyTexture(canvasTexture_);
  SDL_DestroyRenderer(renderer_);
}

std::string SdlRenderer::BackendName() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
  return info.name;
}

void SdlRenderer::DoBeginFrame(Color clear) {
  // Sets target, clip and blend mode afresh, so a frame doesn't depend on the state the last one
  // left behind.
  SDL_SetRenderTarget(renderer_, canvasTexture_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::DoEndFrame() {
  if (!present_) {
    // Without a window nothing is presented, so the queued commands are pushed out here.
    SDL_RenderFlush(renderer_);
    return;
  }
  // From here on drawing goes to the window. It is cleared to black first, which gives the bars
  // around the scaled canvas their colour.
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  CanvasTransform t{canvas_, Vec2{float(ow), float(oh)}};
  const Rect v = t.Viewport();
  // Whole pixels keep the edges of the picture from falling between two window pixels.
  const SDL_FRect dst{std::round(v.x), std::round(v.y), std::round(v.w), std::round(v.h)};
  SDL_RenderCopyF(renderer_, canvasTexture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
  // Makes the canvas the target again, so that whatever is drawn next doesn't land in the window.
  SDL_SetRenderTarget(renderer_, canvasTexture_);
}

void SdlRenderer::ApplyClip(const std::optional<Rect>& clip) {
  if (!clip || IsEmpty(*clip)) {
    // An empty clip is enforced by the base class dropping every draw.
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Edges are rounded, not the width, so clips that share an edge still meet. A clip at 10.4 with
  // width 5.3 ends at 15.7 and covers 10 to 16, six pixels; rounding the width alone would give
  // five.
  const int x0 = static_cast<int>(std::lround(clip->x));
  const int y0 = static_cast<int>(std::lround(clip->y));
  const int x1 = static_cast<int>(std::lround(clip->x + clip->w));
  const int y1 = static_cast<int>(std::lround(clip->y + clip->h));
  // A clip thinner than a pixel keeps one: from 10.1 to 10.3 both edges round to 10, and the width
  // becomes 1.
  const SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
  SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::Fill(float x, float y, float w, float h) {
  // Callers pass whatever is left between corners, which may be nothing: a rectangle 10 wide with
  // radius 5 leaves a middle part of width 0.
  if (w <= 0 || h <= 0) return;
  const SDL_FRect r{x, y, w, h};
  SDL_RenderFillRectF(renderer_, &r);
}

// A quarter disc (thickness 0) or quarter ring for the top-left corner, white with
// antialiased alpha; the other corners draw it flipped.
SDL_Texture* SdlRenderer::CornerMask(float radius, float thickness) {
  // The mask has a whole number of texels per side and is stretched to the exact radius when
  // drawn, so radii 7.6 and 8.2 share the 8 texel mask.
  const int rr = std::max(1, static_cast<int>(std::lround(radius)));
  const int tq = static_cast<int>(std::lround(thickness * 4));
  // Radius in the upper half, thickness in quarter pixels in the lower: thickness 1.5 gives 6, and
  // so does 1.6, which therefore re-uses the same mask.
  const uint64_t key = (uint64_t(rr) << 32) | uint32_t(tq);
  if (auto it = corners_.find(key); it != corners_.end()) return it->second;
  // Destroys masks that earlier calls returned, so a mask pointer must not be kept beyond the draw
  // that asked for it.
  if (corners_.size() >= kMaxCornerMasks) {
    for (auto& [k, t] : corners_) SDL_DestroyTexture(t);
    corners_.clear();
  }
  std::vector<uint32_t> px(size_t(rr) * rr);
  // Radius of the hole, with the thickness scaled the way the mask will be stretched: radius 7.6
  // and thickness 2 give 8 - 2 * 8 / 7.6, about 5.9. A negative value means no hole: -1 for a
  // fill, or a stroke thicker than its radius.
  const float inner = thickness > 0 ? rr - thickness * (rr / std::max(radius, 1.0f)) : -1;
  for (int y = 0; y < rr; ++y) {
    for (int x = 0; x < rr; ++x) {
      // The circle's centre is the bottom-right corner of the mask, and distances are taken from
      // texel centres. With rr 4, texel (1, 0) is 4.30 away, so its coverage is 4 - 4.30 + 0.5,
      // about 0.2, and its alpha 51.
      const float dx = rr - (x + 0.5f), dy = rr - (y + 0.5f);
      const float d = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp(rr - d + 0.5f, 0.0f, 1.0f);
      // Taking away the coverage of the inner disc leaves the ring, with its inner edge
      // antialiased as well.
      if (inner >= 0) a -= std::clamp(inner - d + 0.5f, 0.0f, 1.0f);
      const uint32_t alpha = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
      // White texels take on any colour by modulation, so one mask serves all colours.
      px[size_t(y) * rr + x] = (alpha << 24) | 0xFFFFFF;
    }
  }
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, rr, rr);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, px.data(), rr * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  corners_[key] = t;
  return t;
}

void SdlRenderer::Corner(SDL_Texture* mask, float x, float y, float r, int flip) {
  const SDL_FRect dst{x, y, r, r};
  SDL_RenderCopyExF(renderer_, mask, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::DoFillRect(const Rect& q, Color c, float cornerRadius) {
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  // At most half of the shorter side, so opposite corners can't overlap: 100 by 20 with radius 50
  // gets radius 10 and round ends.
  const float r = std::min({cornerRadius, q.w * 0.5f, q.h * 0.5f});
  // Below half a pixel rounding wouldn't show. A mask that can't be created also ends in the plain
  // path, with square corners.
  SDL_Texture* mask = r >= 0.5f ? CornerMask(r, 0) : nullptr;
  if (!mask) {
    // An opaque fill replaces what is under it: without blending the rasteriser need not read it.
    if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    Fill(q.x, q.y, q.w, q.h);
    if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return;
  }
  // Must round as CornerMask does, since the texel position below depends on the mask's real size.
  const int rr = std::max(1, static_cast<int>(std::lround(r)));
  if (rr >= 2) {
    // One textured mesh: corners from the mask, the rest from its innermost texel (opaque from
    // two pixels up). A draw call costs far more than the blending it saves.
    const SDL_Color vc{c.r, c.g, c.b, c.a};
    // Centre of the last texel, used for both coordinates: with rr 4 it is 3.5 / 4 = 0.875.
    // Sampling there gives full alpha without mixing in a neighbour.
    const float in = (rr - 0.5f) / rr;
    // Room for seven quads of two triangles, 7 * 6 = 42 vertices. Another quad needs a larger
    // array.
    SDL_Vertex v[42];
    int n = 0;
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
      // Leaves out strips with no area, as when the radius is half of the width or height; n then
      // counts fewer vertices.
      if (x1 <= x0 || y1 <= y0) return;
      const SDL_Vertex a{{x0, y0}, vc, {u0, v0}}, b{{x1, y0}, vc, {u1, v0}}, d{{x1, y1}, vc, {u1, v1}},
          e{{x0, y1}, vc, {u0, v1}};
      for (const SDL_Vertex& p : {a, b, d, a, d, e}) v[n++] = p;
    };
    const float x1 = q.x + q.w, y1 = q.y + q.h;
    quad(q.x, q.y, q.x + r, q.y + r, 0, 0, 1, 1);
    // Swapped texture coordinates mirror the top-left mask for the other corners, so a single
    // texture covers the whole mesh.
    quad(x1 - r, q.y, x1, q.y + r, 1, 0, 0, 1);
    quad(q.x, y1 - r, q.x + r, y1, 0, 1, 1, 0);
    quad(x1 - r, y1 - r, x1, y1, 1, 1, 0, 0);
    // The three body quads keep clear of the corners and of each other, so a translucent colour is
    // blended just once per pixel.
    quad(q.x + r, q.y, x1 - r, q.y + r, in, in, in, in);
    quad(q.x, q.y + r, x1, y1 - r, in, in, in, in);
    quad(q.x + r, y1 - r, x1 - r, y1, in, in, in, in);
    // The colour travels in the vertices, so the texture's own modulation is left neutral.
    SDL_SetTextureColorMod(mask, 255, 255, 255);
    SDL_SetTextureAlphaMod(mask, 255);
    SDL_RenderGeometry(renderer_, mask, v, n, nullptr, 0);
    return;
  }
  // Reached with a mask of one texel. Its centre is 0.71 from the circle's centre, giving alpha
  // 202, so it can't stand in for the solid body as above; that is filled without a texture.
  SDL_SetTextureColorMod(mask, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(mask, c.a);
  Corner(mask, q.x, q.y, r, SDL_FLIP_NONE);
  Corner(mask, q.x + q.w - r, q.y, r, SDL_FLIP_HORIZONTAL);
  Corner(mask, q.x, q.y + q.h - r, r, SDL_FLIP_VERTICAL);
  Corner(mask, q.x + q.w - r, q.y + q.h - r, r, SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL);
  // Only the corners need blending.
  if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  Fill(q.x + r, q.y, q.w - 2 * r, r);
  Fill(q.x, q.y + r, q.w, q.h - 2 * r);
  Fill(q.x + r, q.y + q.h - r, q.w - 2 * r, r);
  if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::DoStrokeRect(const Rect& q, Color c, float thickness, float cornerRadius) {
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  // Capped at half the shorter side, so a stroke too thick for its box fills it: 20 by 6 with
  // thickness 5 becomes 3, and the top and bottom bars meet.
  const float t = std::min({thickness, q.w * 0.5f, q.h * 0.5f});
  const float r = std::min({cornerRadius, q.w * 0.5f, q.h * 0.5f});
  SDL_Texture* mask = r >= 0.5f ? CornerMask(r, t) : nullptr;
  if (!mask) {
    Fill(q.x, q.y, q.w, t);
    Fill(q.x, q.y + q.h - t, q.w, t);
    // The side bars start and end one thickness in, because the top and bottom bars already cover
    // the corners. Overlap would show as darker corners in a translucent colour.
    Fill(q.x, q.y + t, t, q.h - 2 * t);
    Fill(q.x + q.w - t, q.y + t, t, q.h - 2 * t);
    return;
  }
  SDL_SetTextureColorMod(mask, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(mask, c.a);
  Corner(mask, q.x, q.y, r, SDL_FLIP_NONE);
  Corner(mask, q.x + q.w - r, q.y, r, SDL_FLIP_HORIZONTAL);
  Corner(mask, q.x, q.y + q.h - r, r, SDL_FLIP_VERTICAL);
  Corner(mask, q.x + q.w - r, q.y + q.h - r, r, SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL);
  // The bars run between the corner pieces, whose ring has the same thickness t.
  Fill(q.x + r, q.y, q.w - 2 * r, t);
  Fill(q.x + r, q.y + q.h - t, q.w - 2 * r, t);
  Fill(q.x, q.y + r, t, q.h - 2 * r);
  Fill(q.x + q.w - t, q.y + r, t, q.h - 2 * r);
}

void SdlRenderer::DoDrawTexture(TextureId id, const Rect& dst, const TextureDraw& how) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return;
  SDL_Texture* t = it->second.texture;
  // Modulation stays on the texture between draws, so it is set anew every time; otherwise the
  // last tint would carry over.
  SDL_SetTextureColorMod(t, how.tint.r, how.tint.g, how.tint.b);
  // Opacity above 1 can't raise the tint's alpha: 200 at 0.5 gives 100, and at 3 it stays 200.
  SDL_SetTextureAlphaMod(t, Alpha(how.tint.a * std::min(how.opacity, 1.0f)));
  SDL_Rect src{};
  const SDL_Rect* srcp = nullptr;
  if (how.src) {
    src = {static_cast<int>(std::lround(how.src->x)), static_cast<int>(std::lround(how.src->y)),
           static_cast<int>(std::lround(how.src->w)), static_cast<int>(std::lround(how.src->h))};
    // A source part that rounds to no pixels, such as 0.4 wide, draws nothing.
    if (src.w <= 0 || src.h <= 0) return;
    srcp = &src;
  }
  const SDL_FRect d{dst.x, dst.y, dst.w, dst.h};
  int flip = SDL_FLIP_NONE;
  if (how.flipX) flip |= SDL_FLIP_HORIZONTAL;
  if (how.flipY) flip |= SDL_FLIP_VERTICAL;
  if (how.rotation == 0 && flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(renderer_, t, srcp, &d);
    return;
  }
  // SDL wants the centre in pixels from the top-left of dst, so a pivot of 0.5 on a width of 200
  // becomes 100.
  const SDL_FPoint centre{dst.w * how.pivot.x, dst.h * how.pivot.y};
  SDL_RenderCopyExF(renderer_, t, srcp, &d, how.rotation, &centre, static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::Retire(Tex& run) {
  // texWidth is set for run textures only; CreateTexture leaves it 0. When the pool is full the
  // texture is destroyed.
  if (spareRuns_.size() < kMaxSpareRuns && run.texWidth > 0) {
    spareRuns_.push_back(run);
    return;
  }
  SDL_DestroyTexture(run.texture);
}

// The caller has checked that the picture fits maxTexture_. On success out owns the texture; on
// failure out is untouched.
bool SdlRenderer::RunTextureFor(SDL_Surface* picture, bool grey, Tex& out) {
  const int w = picture->w, h = picture->h;
  // A 130 by 21 picture asks for 192 by 24. The cap can only cut the rounding, not the picture.
  const int tw = std::min(RoundUp(w, kRunWidthStep), maxTexture_);
  const int th = std::min(RoundUp(h, kRunHeightStep), maxTexture_);
  // The smallest spare that holds the picture and is not much larger (memory for nothing).
  size_t best = spareRuns_.size();
  for (size_t i = 0; i < spareRuns_.size(); ++i) {
    const Tex& s = spareRuns_[i];
    // For that picture a spare may be 130 to 384 wide and 21 to 24 high.
    if (s.texWidth < w || s.texHeight < h || s.texWidth > 2 * tw || s.texHeight > th) continue;
    if (best == spareRuns_.size() || s.texWidth < spareRuns_[best].texWidth) best = i;
  }
  Tex t;
  if (best < spareRuns_.size()) {
    t = spareRuns_[best];
    // The last spare fills the gap, as the order of the pool doesn't matter. The texture must
    // leave the pool, or two runs could share it.
    spareRuns_[best] = spareRuns_.back();
    spareRuns_.pop_back();
  } else {
    t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, tw, th);
    if (!t.texture) return false;
    t.texWidth = tw;
    t.texHeight = th;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    // Drawn pixel for pixel: the texels past the picture are never sampled.
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeNearest);
  }
  // Runs are stored in the GL's own byte order: uploading ARGB makes the driver convert every
  // texel (several times the cost of the copy). Text is rendered white, so only colour glyphs
  // need their red and blue swapped.
  SDL_Surface* rgba = picture;
  // The pixels are touched directly, which is allowed only when the surface needs no lock. Other
  // formats go through a converted copy, freed after the upload.
  if (picture->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(picture)) {
    if (!grey) SwapRedBlue(*picture);
  } else {
    rgba = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_ABGR8888, 0);
  }
  // Only the picture's area is written. A re-used texture still holds an older run's texels beyond
  // it, so drawing must stay within width and height.
  const SDL_Rect area{0, 0, w, h};
  const bool ok = rgba && SDL_UpdateTexture(t.texture, &area, rgba->pixels, rgba->pitch) == 0;
  if (rgba && rgba != picture) SDL_FreeSurface(rgba);
  if (!ok) {
    // A spare has already left the pool at this point, so nobody else would destroy it.
    SDL_DestroyTexture(t.texture);
    return false;
  }
  t.width = w;
  t.height = h;
  out = t;
  return true;
}

// The result belongs to the cache. A later Put may evict it and hand its texture to another run,
// so draw with it at once and don't store it.
const SdlRenderer::Tex* SdlRenderer::RunTexture(const TextRun& run) {
  // Every visible run is looked up every frame: the key is built in a kept buffer.
  std::string& key = runKey_;
  // The key holds what tells pictures apart: text, face, weight, direction and rounded size, so
  // sizes 23.6 and 24.2 share an entry. Colour is left out because it is applied when drawing.
  key.assign(run.text);
  key.push_back('\0');
  fmt::format_to(std::back_inserter(key), "{}{}{}{}", run.face, run.bold ? 'b' : 'r', run.rtl ? '<' : '>',
                 std::lround(run.size));
  if (Tex* hit = textCache_.Find(key)) return hit;
  SDL_Surface* s = fonts_->RenderRun(run);
  if (!s) return nullptr;
  Tex t;
  const bool made = s->w <= maxTexture_ && s->h <= maxTexture_ && RunTextureFor(s, !run.colorGlyphs, t);
  // Read before the surface is freed, for the log line.
  const int w = s->w, h = s->h;
  SDL_FreeSurface(s);
  if (!made) {
    Logf("[text] cannot make a texture for a {}x{} run", w, h);
    return nullptr;
  }
  // The cost is that of the whole texture, not the picture: 192 by 24 counts as 18432 bytes.
  return &textCache_.Put(key, t, size_t(t.texWidth) * t.texHeight * 4);
}

void SdlRenderer::DoDrawText(const LaidOutText& text, Vec2 origin, Color color, float opacity) {
  if (!fonts_ || !fonts_->HasFonts()) return;
  const std::optional<Rect> clip = CurrentClip();
  const Rect canvas{0, 0, canvas_.x, canvas_.y};
  // Text outside the canvas is skipped even without a clip, which saves rendering and caching the
  // unseen lines of a long text.
  const Rect visible = clip ? Intersect(*clip, canvas) : canvas;
  for (const auto& line : text.lines) {
    const float lx = origin.x + line.x;
    const float ly = origin.y + line.y;
    // Generous bounds: glyphs may reach a little outside their line box.
    const Rect bounds{lx - line.height, ly - line.height * 0.5f, line.width + 2 * line.height,
                      line.height * 2};
    if (!Overlaps(bounds, visible)) continue;
    for (const auto& run : line.runs) {
      if (run.text.empty() || Blank(run.text)) continue;
      const Rect runBounds{lx + run.x - line.height, bounds.y, run.width + 2 * line.height, bounds.h};
      if (!Overlaps(runBounds, visible)) continue;
      const Tex* t = RunTexture(run);
      if (!t) continue;
      const Color c = run.color.value_or(color);
      // A run's own colour still fades with the text's: run alpha 200 under text alpha 128 gives
      // about 100.
      const float a = run.color ? c.a * (color.a / 255.0f) : c.a;
      // Colour emoji keep their colours; only the opacity applies.
      if (run.colorGlyphs)
        SDL_SetTextureColorMod(t->texture, 255, 255, 255);
      else
        SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(t->texture, Alpha(a * opacity));
      // Whole pixels keep glyphs as sharp as they were rendered.
      const SDL_FRect d{std::round(lx + run.x), std::round(ly + line.ascent - run.ascent), float(t->width),
                        float(t->height)};
      // The pooled texture may be larger than the picture, so the source must be limited to the
      // picture.
      const SDL_Rect src{0, 0, t->width, t->height};
      SDL_RenderCopyF(renderer_, t->texture, &src, &d);
    }
  }
}

TextureResult SdlRenderer::CreateTexture(int width, int height, std::span<const uint8_t> rgba) {
  TextureResult r;
  // The length must match exactly: 2 by 2 needs 16 bytes. Widening to size_t first keeps the
  // product from overflowing int.
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * height * 4) {
    r.error = "pixel data does not match the size";
  } else if (width > maxTexture_ || height > maxTexture_) {
    r.error = fmt::format("{}x{} is larger than the renderer allows ({})", width, height, maxTexture_);
  }
  if (!r.error.empty()) {
    Logf("[render] texture not created: {}", r.error);
    return r;
  }
  // RGBA32 means the bytes lie in the order red, green, blue, alpha on any machine, matching the
  // input.
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t || SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4) != 0) {
    r.error = fmt::format("texture upload failed: {}", SDL_GetError());
    Logf("[render] {}", r.error);
    if (t) SDL_DestroyTexture(t);
    return r;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  // The counter may wrap around, so the loop skips kNoTexture and ids still in use.
  TextureId id = nextId_++;
  while (id == kNoTexture || textures_.count(id)) id = nextId_++;
  textures_[id] = Tex{t, width, height};
  r.id = id;
  r.width = width;
  r.height = height;
  return r;
}

bool SdlRenderer::UpdateTexture(TextureId id, std::span<const uint8_t> rgba) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return false;
  const Tex& t = it->second;
  // The size is fixed at creation; a frame of any other length is turned down and the old pixels
  // stay.
  if (rgba.size() != size_t(t.width) * t.height * 4) return false;
  return SDL_UpdateTexture(t.texture, nullptr, rgba.data(), t.width * 4) == 0;
}

void SdlRenderer::ReleaseTexture(TextureId id) {
  auto it = textures_.find(id);
  if (it == textures_.end()) return;
  SDL_DestroyTexture(it->second.texture);
  textures_.erase(it);
}

std::optional<Vec2> SdlRenderer::TextureSize(TextureId id) const {
  auto it = textures_.find(id);
  if (it == textures_.end()) return std::nullopt;
  return Vec2{float(it->second.width), float(it->second.height)};
}

bool SdlRenderer::ReadPixels(DecodedImage& out) {
  const int w = static_cast<int>(canvas_.x), h = static_cast<int>(canvas_.y);
  out.width = w;
  out.height = h;
  out.rgba.assign(size_t(w) * h * 4, 0);
  // SDL reads from the current target, so the canvas is selected first.
  SDL_SetRenderTarget(renderer_, canvasTexture_);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) != 0) {
    Logf("[render] cannot read the canvas: {}", SDL_GetError());
    out = {};
    return false;
  }
  // The canvas is opaque; blending leaves traces in its alpha that a viewer would show.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  return true;
}

bool SdlRenderer::SaveScreenshot(const std::string& path) {
  DecodedImage img;
  if (!ReadPixels(img)) return false;
  // The surface borrows the pixels of img without copying, so img must outlive it.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(img.rgba.data(), img.width, img.height, 32,
                                                      img.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    Logf("[render] screenshot failed: {}", SDL_GetError());
    return false;
  }
  const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) Logf("[render] cannot write the screenshot {}: {}", path, IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace engine
