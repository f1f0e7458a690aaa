/*
 * Opens an SDL window with its renderer, feeds SDL events to an InputQueue and switches text input
 * on and off. Window::Create brings up video, window and renderer in that order, and the
 * destructor undoes them in reverse. Event and text input positions go through Transform, which
 * relies on the window size that HandleWindowEvent keeps current. Headless mode uses a hidden
 * window and an offscreen or dummy video driver.
 */
#include "engine/render/window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/file_drop.h"

namespace engine {
namespace {

bool InitVideo(bool headless, std::string& why) {
  // SDL counts subsystem starts, so a further one is taken even when video already runs; the
  // destructor's quit then gives back only this window's share.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (headless) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool offscreenLike =
        chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
    // Replaces any driver set in the environment except offscreen and dummy, so a headless run
    // does not open a real display.
    if (!offscreenLike) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  why = SDL_GetError();
  if (!headless) return false;
  // Without EGL the offscreen driver cannot start; the dummy driver still gives software drawing.
  Logf("[window] offscreen video failed ({}), trying the dummy driver", why);
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  why = SDL_GetError();
  return false;
}

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  // Each early return through fail destroys this half-built window, and the destructor releases
  // just what has been set by then.
  std::unique_ptr<Window> w(new Window());
  const auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    Logf("[window] {}", why);
    if (error) *error = why;
    return nullptr;
  };
  w->headless_ = options.headless;
  w->canvas_ = options.canvas;
  std::string why;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Touches arrive as finger events; mouse events are not turned into touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (!InitVideo(options.headless, why)) return fail("video init failed: " + why);
  // Set only after success, so that a failed start is not matched by a quit.
  w->videoInit_ = true;

  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.headless)
    flags |= SDL_WINDOW_HIDDEN;
  else if (options.resizable)
    flags |= SDL_WINDOW_RESIZABLE;
  const int ww = options.width > 0 ? options.width : kDefaultWindowWidth;
  const int wh = options.height > 0 ? options.height : kDefaultWindowHeight;
  w->window_ =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
  if (!w->window_) return fail(fmt::format("cannot create the window: {}", SDL_GetError()));
  if (!options.headless) SDL_SetWindowMinimumSize(w->window_, 180, 320);
  int sw = ww, sh = wh;
  // The system may grant another size than requested, so the real one is read back for the
  // transform.
  SDL_GetWindowSize(w->window_, &sw, &sh);
  w->windowSize_ = Vec2{float(sw), float(sh)};

  Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (options.vsync && !options.headless) rflags |= SDL_RENDERER_PRESENTVSYNC;
  SDL_Renderer* sdl = SDL_CreateRenderer(w->window_, -1, rflags);
  if (!sdl) {
    Logf("[window] no accelerated renderer ({}), using the software one", SDL_GetError());
    sdl = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!sdl) return fail(fmt::format("cannot create a renderer: {}", SDL_GetError()));
  SdlRendererOptions ro;
  ro.canvas = options.canvas;
  ro.presentToWindow = !options.headless;
  ro.fonts = options.fonts;
  w->renderer_ = SdlRenderer::Create(sdl, ro, &why);
  if (!w->renderer_) return fail(why);
  // SDL starts text input with the video subsystem on desktops; fields turn it on when focused.
  SDL_StopTextInput();
  Logf("[window] {} {}x{}, canvas {}x{}, renderer {}", options.headless ? "headless" : "window", sw, sh,
       options.canvas.x, options.canvas.y, w->renderer_->BackendName());
  return w;
}

// The renderer draws into the window and the window needs the video subsystem, hence this order.
Window::~Window() {
  renderer_.reset();
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

CanvasTransform Window::Transform() const {
  // A headless window has no meaningful size on screen; using the canvas for both sides makes the
  // mapping one to one.
  return CanvasTransform{canvas_, headless_ ? canvas_ : windowSize_};
}

void Window::HandleWindowEvent(const SDL_Event& e) {
  // Events of other windows in the same process must not change this one's size.
  if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_)) return;
  if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
    windowSize_ = Vec2{float(e.window.data1), float(e.window.data2)};
}

void Window::PumpEvents(InputQueue& queue) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Runs before translation, so a resize already applies to the pointer events that follow it in
    // the same batch.
    HandleWindowEvent(e);
    if (e.type == SDL_DROPFILE) {
      if (e.drop.file) DeliverDroppedFile(e.drop.file);
      // SDL hands the dropped path over to the receiver, which must free it once it has been
      // delivered.
      SDL_free(e.drop.file);
      continue;
    }
    if (auto in = TranslateSdlEvent(e, Transform())) queue.Push(std::move(*in));
  }
}

void Window::StartTextInput(const Rect& canvasArea) {
  // SDL expects window coordinates here; the system uses the area to place its input method window
  // or on-screen keyboard.
  const Rect r = Transform().CanvasToWindow(canvasArea);
  SDL_Rect sr{int(r.x), int(r.y), int(r.w), int(r.h)};
  SDL_SetTextInputRect(&sr);
  SDL_StartTextInput();
}

void Window::StopTextInput() { SDL_StopTextInput(); }

bool Window::TextInputActive() const { return SDL_IsTextInputActive() == SDL_TRUE; }

bool OpenUrlInBrowser(const std::string& url) {
  // Zero means the request was handed over, not that a page has opened.
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Logf("[ENGINE] the browser did not take the address: {}", SDL_GetError());
  return false;
}

}  // namespace engine
