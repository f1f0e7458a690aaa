#pragma once
#include <memory>
#include <string>

#include "engine/render/canvas.h"
#include "engine/render/input.h"
#include "engine/render/sdl_renderer.h"

struct SDL_Window;

namespace engine {

class FontLibrary;

struct WindowOptions {
  // Headless: SDL's offscreen video driver (or the dummy one when that fails), nothing on
  // screen, screenshots still work.
  bool headless = false;
  int width = kDefaultWindowWidth;
  int height = kDefaultWindowHeight;
  std::string title;  // the application names its window
  bool resizable = true;
  bool vsync = true;
  Vec2 canvas = kReferenceCanvas;
  FontLibrary* fonts = nullptr;
};

// SDL video bring-up: the window, its renderer and the mapping of pointer input to the canvas.
class Window {
 public:
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SdlRenderer& GetRenderer() { return *renderer_; }
  bool Headless() const { return headless_; }
  // Window coordinates (as SDL reports pointers) to canvas; identity when headless.
  CanvasTransform Transform() const;

  // Moves pending SDL events into `queue`; keeps the transform current on resizes.
  void PumpEvents(InputQueue& queue);
  // Shows the on-screen keyboard / input method near `canvasArea` and delivers Text events.
  void StartTextInput(const Rect& canvasArea);
  void StopTextInput();
  bool TextInputActive() const;

  SDL_Window* Handle() const { return window_; }

 private:
  Window() = default;
  void HandleWindowEvent(const union SDL_Event& e);

  SDL_Window* window_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  bool headless_ = false;
  bool videoInit_ = false;
  Vec2 canvas_ = kReferenceCanvas;
  Vec2 windowSize_;
};

// Hands an address to the desktop's browser; false when the desktop refused it.
bool OpenUrlInBrowser(const std::string& url);

}  // namespace engine
