/*
 * Turns SDL events into the engine's own input events and queues them between producers and the
 * frame loop. TranslateSdlEvent picks the fields that matter, maps pointer positions to canvas
 * coordinates and builds the result through the InputEvent factories; an empty optional means
 * there is nothing to deliver. It does not queue anything itself: the caller pushes the result.
 * InputQueue guards its list with a mutex, so Push and Drain may run on different threads.
 */
#include "engine/render/input.h"

#include <SDL.h>

#include <cstring>

#include "engine/render/utf8.h"

namespace engine {

// Leaves pressed false: that flag is for moves, and the event type already tells a press from a
// release.
InputEvent InputEvent::Down(Vec2 p, int64_t pointer) {
  InputEvent e;
  e.type = InputType::PointerDown;
  e.position = p;
  e.pointerId = pointer;
  return e;
}

InputEvent InputEvent::Up(Vec2 p, int64_t pointer) {
  // Built on Down so that position and pointer id are filled in one place; only the type differs.
  InputEvent e = Down(p, pointer);
  e.type = InputType::PointerUp;
  return e;
}

InputEvent InputEvent::Move(Vec2 p, bool pressed, int64_t pointer) {
  InputEvent e = Down(p, pointer);
  e.type = InputType::PointerMove;
  e.pressed = pressed;
  return e;
}

InputEvent InputEvent::Scroll(Vec2 p, Vec2 steps) {
  InputEvent e;
  e.type = InputType::Wheel;
  e.position = p;
  e.wheel = steps;
  return e;
}

InputEvent InputEvent::TextTyped(std::string utf8) {
  InputEvent e;
  e.type = InputType::Text;
  e.text = std::move(utf8);
  return e;
}

InputEvent InputEvent::KeyPressed(Key k, bool shift) {
  InputEvent e;
  e.type = InputType::Key;
  e.key = k;
  e.shift = shift;
  return e;
}

InputEvent InputEvent::Of(InputType t) {
  InputEvent e;
  e.type = t;
  return e;
}

void InputQueue::Push(InputEvent e) {
  std::lock_guard lock(mu_);
  events_.push_back(std::move(e));
}

// Swaps the whole list out under the lock, so the caller handles events without holding it. Order
// of arrival is kept, and anything pushed meanwhile waits for the next Drain.
std::vector<InputEvent> InputQueue::Drain() {
  std::lock_guard lock(mu_);
  std::vector<InputEvent> out;
  out.swap(events_);
  return out;
}

// A snapshot: another thread may push or drain as soon as the lock is released.
size_t InputQueue::Size() const {
  std::lock_guard lock(mu_);
  return events_.size();
}

namespace {

Key MapKey(const SDL_KeyboardEvent& k) {
  // Ctrl or the GUI key (Command on a Mac) turns the letters below into shortcuts. Without it they
  // give Unknown and are dropped here, because the typed character arrives separately as
  // SDL_TEXTINPUT.
  const bool command = (k.keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  switch (k.keysym.sym) {
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_DELETE:
      return Key::Delete;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_END:
      return Key::End;
    case SDLK_c:
      return command ? Key::Copy : Key::Unknown;
    case SDLK_x:
      return command ? Key::Cut : Key::Unknown;
    case SDLK_v:
      return command ? Key::Paste : Key::Unknown;
    case SDLK_a:
      return command ? Key::SelectAll : Key::Unknown;
    case SDLK_PASTE:
      return Key::Paste;
    case SDLK_COPY:
      return Key::Copy;
    case SDLK_CUT:
      return Key::Cut;
    case SDLK_F12:
      return Key::F12;
    default:
      return Key::Unknown;
  }
}

// SDL hands over bytes from the input method; keep them valid UTF-8 for every consumer.
std::string CleanUtf8(const char* s) {
  std::string out;
  // The length is capped at the size of SDL's text field, so a missing terminator cannot make the
  // read run on.
  const std::string_view in(s, strnlen(s, SDL_TEXTINPUTEVENT_TEXT_SIZE));
  // DecodeUtf8 moves pos forward, which is what ends the loop; encoding the code point again gives
  // the cleaned bytes.
  for (size_t pos = 0; pos < in.size();) AppendUtf8(out, DecodeUtf8(in, pos));
  return out;
}

}  // namespace

std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& e, const CanvasTransform& t) {
  const auto at = [&](float x, float y) { return t.WindowToCanvas(Vec2{x, y}); };
  std::optional<InputEvent> out;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      const Vec2 p = at(float(e.button.x), float(e.button.y));
      out = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Down(p) : InputEvent::Up(p);
      // SDL numbers left, middle and right 1, 2 and 3, matching InputEvent::button. Touches keep
      // the default of 1, so they act as the primary button.
      out->button = e.button.button;
      out->timestampMs = e.button.timestamp;
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      // state is a mask of the buttons held during the motion, so nonzero means a drag.
      out = InputEvent::Move(at(float(e.motion.x), float(e.motion.y)), e.motion.state != 0);
      out->timestampMs = e.motion.timestamp;
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return std::nullopt;
      // The precise values keep the fractions of a step that trackpads and smooth wheels report.
      Vec2 steps{e.wheel.preciseX, e.wheel.preciseY};
      // With natural scrolling SDL reports reversed signs; undoing that keeps positive y meaning
      // away from the user.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = steps * -1.0f;
      out = InputEvent::Scroll(at(float(e.wheel.mouseX), float(e.wheel.mouseY)), steps);
      out->timestampMs = e.wheel.timestamp;
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      // Finger positions are normalised to the window.
      const Vec2 p = at(e.tfinger.x * t.window.x, e.tfinger.y * t.window.y);
      // Shifted by one because id 0 belongs to the mouse: finger 0 becomes pointer 1.
      const int64_t id = static_cast<int64_t>(e.tfinger.fingerId) + 1;
      if (e.type == SDL_FINGERDOWN) out = InputEvent::Down(p, id);
      if (e.type == SDL_FINGERUP) out = InputEvent::Up(p, id);
      // A finger only reports motion while it touches, so it is always a drag.
      if (e.type == SDL_FINGERMOTION) out = InputEvent::Move(p, true, id);
      out->timestampMs = e.tfinger.timestamp;
      break;
    }
    case SDL_TEXTINPUT: {
      std::string text = CleanUtf8(e.text.text);
      if (text.empty()) return std::nullopt;
      out = InputEvent::TextTyped(std::move(text));
      out->timestampMs = e.text.timestamp;
      break;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode sym = e.key.keysym.sym;
      if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
        // Holding the key must not leave several screens at once. The editing keys below do
        // repeat, so a held Backspace goes on deleting.
        if (e.key.repeat) return std::nullopt;
        out = InputEvent::Of(InputType::Back);
      } else {
        const Key k = MapKey(e.key);
        if (k == Key::Unknown) return std::nullopt;
        out = InputEvent::KeyPressed(k, (e.key.keysym.mod & KMOD_SHIFT) != 0);
      }
      out->timestampMs = e.key.timestamp;
      break;
    }
    case SDL_QUIT:
      // Quit, Pause and Resume carry no SDL timestamp; theirs stays 0.
      out = InputEvent::Of(InputType::Quit);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      out = InputEvent::Of(InputType::Pause);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      out = InputEvent::Of(InputType::Resume);
      break;
    case SDL_WINDOWEVENT:
      // Losing focus and going to the background both give Pause, so consumers may get two in a
      // row and must cope with that. Other window events leave the result empty.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out = InputEvent::Of(InputType::Pause);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out = InputEvent::Of(InputType::Resume);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace engine
