#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/canvas.h"

union SDL_Event;

namespace engine {

enum class InputType {
  PointerDown,
  PointerUp,
  PointerMove,
  Wheel,
  Text,  // UTF-8 typed text (after the input method)
  Key,   // an editing key, see Key
  Back,  // Escape on a desktop, the back button on Android
  Quit,
  Pause,  // focus lost or sent to the background
  Resume,
};

enum class Key {
  Unknown,
  Backspace,
  Delete,
  Enter,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Copy,
  Cut,
  Paste,
  SelectAll,
  F12
};

struct InputEvent {
  InputType type = InputType::PointerMove;
  Vec2 position;           // canvas pixels, for pointer and wheel events
  int64_t pointerId = 0;   // 0 the mouse; a touch is its finger id + 1
  int button = 1;          // 1 primary, 2 middle, 3 secondary
  bool pressed = false;    // PointerMove: a button or finger is down (a drag)
  Vec2 wheel;              // steps; y > 0 scrolls away from the user
  std::string text;        // Text
  Key key = Key::Unknown;  // Key
  bool shift = false;      // Key: selection-extending
  uint32_t timestampMs = 0;

  static InputEvent Down(Vec2 p, int64_t pointer = 0);
  static InputEvent Up(Vec2 p, int64_t pointer = 0);
  static InputEvent Move(Vec2 p, bool pressed, int64_t pointer = 0);
  static InputEvent Scroll(Vec2 p, Vec2 steps);
  static InputEvent TextTyped(std::string utf8);
  static InputEvent KeyPressed(Key k, bool shift = false);
  static InputEvent Of(InputType t);
};

// Filled by the platform (and by the UI driver), drained once per frame by the frame loop.
class InputQueue {
 public:
  void Push(InputEvent e);
  std::vector<InputEvent> Drain();
  size_t Size() const;
  bool Empty() const { return Size() == 0; }

 private:
  mutable std::mutex mu_;
  std::vector<InputEvent> events_;
};

// Maps an SDL event to ours, with pointer coordinates taken from window to canvas.
// Nothing for events the engine does not use, mouse events SDL synthesises from touches
// (the touch itself is delivered) and auto-repeated back keys.
std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& e, const CanvasTransform& t);

}  // namespace engine
