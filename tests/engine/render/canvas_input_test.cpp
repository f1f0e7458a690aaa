/*
 * Checks how window pixels map to canvas coordinates and how SDL events become the engine's input
 * events. The transform is tested in both directions first; hand-built SDL events are then
 * translated through one fixed wide-window transform, so expected positions can be worked out by
 * hand. The last tests cover the queue and the path through a headless window, from SDL's event
 * queue through PumpEvents to Drain. That window is shared, so tests must clear leftover events
 * and restore the state they change.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/canvas.h"
#include "engine/render/input.h"
#include "engine/render/window.h"
#include "tests/engine/render/render_test_util.h"

namespace engine {
namespace {

// A window size and the viewport expected in it, in window pixels. For 405 x 1000 the scale is the
// smaller of 405/720 and 1000/1280, so 0.5625; the picture is 720 high and (1000 - 720) / 2 = 140
// is left above it.
struct MapCase {
  const char* name;
  Vec2 window;
  Rect viewport;
};

class CanvasMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(CanvasMapping, LetterboxesAndMapsBothWays) {
  const MapCase& c = GetParam();
  const CanvasTransform t{kReferenceCanvas, c.window};
  const Rect v = t.Viewport();
  EXPECT_NEAR(v.x, c.viewport.x, 1e-3);
  EXPECT_NEAR(v.y, c.viewport.y, 1e-3);
  EXPECT_NEAR(v.w, c.viewport.w, 1e-3);
  EXPECT_NEAR(v.h, c.viewport.h, 1e-3);
  // The canvas corners land on the viewport corners, and back.
  const Vec2 br = t.CanvasToWindow(Vec2{720, 1280});
  EXPECT_NEAR(br.x, v.x + v.w, 1e-3);
  EXPECT_NEAR(br.y, v.y + v.h, 1e-3);
  // Corner, centre, near the far corner and a fractional point: mapping to the window and back
  // must return the start, which catches an offset or scale applied in just one direction.
  for (Vec2 p : {Vec2{0, 0}, Vec2{360, 640}, Vec2{719, 1279}, Vec2{12.5f, 1000}}) {
    const Vec2 back = t.WindowToCanvas(t.CanvasToWindow(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
  }
  // Bars are outside the canvas.
  if (v.x > 1) {
    // One pixel left of the viewport at mid-height. The guard skips windows without side bars,
    // where that point would lie outside the window itself.
    EXPECT_FALSE(t.InsideCanvas({v.x - 1, c.window.y / 2}));
  }
  if (v.y > 1) {
    EXPECT_FALSE(t.InsideCanvas({c.window.x / 2, v.y - 1}));
  }
  EXPECT_TRUE(t.InsideCanvas({c.window.x / 2, c.window.y / 2}));
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasMapping,
                         ::testing::Values(MapCase{"PhoneShaped", {405, 720}, {0, 0, 405, 720}},
                                           MapCase{"WideGetsSideBars", {1000, 720}, {297.5f, 0, 405, 720}},
                                           MapCase{"TallGetsTopBars", {405, 1000}, {0, 140, 405, 720}},
                                           MapCase{"LargerThanCanvas", {1440, 2560}, {0, 0, 1440, 2560}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A window of size zero gives a scale of zero, and dividing by it would yield infinity or NaN. The
// test asks only for finite results, not for a particular position.
TEST(CanvasMapping, DegenerateWindowDoesNotDivideByZero) {
  const CanvasTransform t{kReferenceCanvas, {0, 0}};
  const Vec2 p = t.WindowToCanvas({10, 10});
  EXPECT_TRUE(std::isfinite(p.x));
  EXPECT_TRUE(std::isfinite(p.y));
}

// A wide window: canvas scale 0.5625, side bars of 297.5 px.
const CanvasTransform kWide{kReferenceCanvas, {1000, 720}};

// Value-initialising the event zeroes the fields not set here. `which` is the device id: the
// default 0 stands for an ordinary mouse, and SDL_TOUCH_MOUSEID marks events that SDL derives from
// touches.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  return e;
}

TEST(InputTranslate, MousePressMapsToCanvas) {
  const auto down = TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 360), kWide);
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->type, InputType::PointerDown);
  // (500 - 297.5) / 0.5625 = 360, and 360 / 0.5625 = 640 for y, so the centre of the window lands
  // on the centre of the canvas.
  EXPECT_NEAR(down->position.x, (500 - 297.5f) / 0.5625f, 1e-3);
  EXPECT_NEAR(down->position.y, 640, 1e-3);
  EXPECT_EQ(down->pointerId, 0);
  const auto up = TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 297, 0), kWide);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->type, InputType::PointerUp);
  // Pixel 297 is half a pixel left of the viewport: -0.5 / 0.5625 is about -0.89. The release is
  // still delivered with that position, not dropped or clamped.
  EXPECT_LT(up->position.x, 0);  // on the bar: outside the canvas, hits nothing
}

TEST(InputTranslate, TouchSynthesisedMouseIsDroppedFingerIsKept) {
  // SDL can report one touch both as a finger and as a mouse event. Dropping the mouse copy keeps
  // a tap from counting twice.
  EXPECT_FALSE(TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 500, 360, SDL_TOUCH_MOUSEID), kWide));
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 7;
  // Finger positions are fractions of the window, not pixels: 0.5 of 1000 x 720 is (500, 360),
  // which maps to (360, 640) on the canvas.
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.5f;
  const auto e = TranslateSdlEvent(f, kWide);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, InputType::PointerDown);
  // Finger 7 becomes pointer 8; the shift by one keeps finger 0 apart from the mouse, which is
  // pointer 0.
  EXPECT_EQ(e->pointerId, 8);
  EXPECT_NEAR(e->position.x, 360, 1e-3);
  EXPECT_NEAR(e->position.y, 640, 1e-3);
  f.type = SDL_FINGERMOTION;
  const auto drag = TranslateSdlEvent(f, kWide);
  ASSERT_TRUE(drag.has_value());
  EXPECT_EQ(drag->type, InputType::PointerMove);
  // A finger event has no button state, so a moving finger must count as pressed by itself.
  EXPECT_TRUE(drag->pressed);
}

TEST(InputTranslate, MotionCarriesDragState) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 500;
  m.motion.y = 360;
  // No button bits are set in the motion state, so this is plain hovering; the left-button mask
  // below turns the same motion into a drag.
  EXPECT_FALSE(TranslateSdlEvent(m, kWide)->pressed);
  m.motion.state = SDL_BUTTON_LMASK;
  EXPECT_TRUE(TranslateSdlEvent(m, kWide)->pressed);
}

TEST(InputTranslate, WheelHonoursFlippedDirection) {
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.preciseY = 1.5f;
  w.wheel.mouseX = 500;
  w.wheel.mouseY = 360;
  auto e = TranslateSdlEvent(w, kWide);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, InputType::Wheel);
  EXPECT_FLOAT_EQ(e->wheel.y, 1.5f);
  EXPECT_NEAR(e->position.y, 640, 1e-3);
  // With the flipped flag SDL reports scroll values with the opposite sign, so translation must
  // negate them: 1.5 becomes -1.5.
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_FLOAT_EQ(TranslateSdlEvent(w, kWide)->wheel.y, -1.5f);
}

// One key press and its expected result. An empty `type` means that the press must produce no
// event, and `key` is then not compared.
struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  Uint16 mod;
  Uint8 repeat;
  std::optional<InputType> type;
  Key key;
};

class KeyTranslate : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslate, MapsKey) {
  const KeyCase& c = GetParam();
  const auto e = TranslateSdlEvent(KeyDown(c.sym, c.mod, c.repeat), kWide);
  ASSERT_EQ(e.has_value(), c.type.has_value());
  // For a press that is meant to be dropped, the assertion above was the whole check, and there is
  // no event to read.
  if (!e) return;
  EXPECT_EQ(e->type, *c.type);
  EXPECT_EQ(e->key, c.key);
}

// The repeat rows differ on purpose: a held Escape must not go back several times, while a held
// Backspace keeps deleting. V counts as a key only with Ctrl; alone it gives no key event, since
// typed characters arrive as SDL_TEXTINPUT.
INSTANTIATE_TEST_SUITE_P(
    Input, KeyTranslate,
    ::testing::Values(KeyCase{"Escape", SDLK_ESCAPE, 0, 0, InputType::Back, Key::Unknown},
                      KeyCase{"AndroidBack", SDLK_AC_BACK, 0, 0, InputType::Back, Key::Unknown},
                      KeyCase{"HeldBackIsOnePress", SDLK_ESCAPE, 0, 1, std::nullopt, Key::Unknown},
                      KeyCase{"Backspace", SDLK_BACKSPACE, 0, 0, InputType::Key, Key::Backspace},
                      KeyCase{"HeldBackspaceRepeats", SDLK_BACKSPACE, 0, 1, InputType::Key, Key::Backspace},
                      KeyCase{"Enter", SDLK_RETURN, 0, 0, InputType::Key, Key::Enter},
                      KeyCase{"CtrlV", SDLK_v, KMOD_LCTRL, 0, InputType::Key, Key::Paste},
                      KeyCase{"PlainVIsTextNotKey", SDLK_v, 0, 0, std::nullopt, Key::Unknown},
                      KeyCase{"UnusedKey", SDLK_F5, 0, 0, std::nullopt, Key::Unknown}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(InputTranslate, TextInputIsValidUtf8) {
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  // Byte 0xFF cannot occur in valid UTF-8, so it must come out as the replacement character U+FFFD
  // while the letter before it is kept.
  std::strcpy(t.text.text, "ж\xFF");
  const auto e = TranslateSdlEvent(t, kWide);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, InputType::Text);
  EXPECT_EQ(e->text, "ж\uFFFD");
  // A zero first byte makes the text empty, and empty text must give no event.
  t.text.text[0] = 0;
  EXPECT_FALSE(TranslateSdlEvent(t, kWide).has_value());
}

TEST(InputTranslate, QuitAndFocus) {
  SDL_Event q{};
  q.type = SDL_QUIT;
  EXPECT_EQ(TranslateSdlEvent(q, kWide)->type, InputType::Quit);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_EQ(TranslateSdlEvent(w, kWide)->type, InputType::Pause);
  // Only some window events matter: losing focus pauses, while moving the window yields nothing.
  w.window.event = SDL_WINDOWEVENT_MOVED;
  EXPECT_FALSE(TranslateSdlEvent(w, kWide).has_value());
}

TEST(InputQueue, DrainsInOrderAndEmpties) {
  InputQueue q;
  q.Push(InputEvent::Down({1, 2}));
  q.Push(InputEvent::TextTyped("a"));
  q.Push(InputEvent::Of(InputType::Back));
  const auto events = q.Drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, InputType::PointerDown);
  EXPECT_EQ(events[1].text, "a");
  EXPECT_EQ(events[2].type, InputType::Back);
  EXPECT_TRUE(q.Empty());
  // A second Drain proves that the first removed the events and did not just copy them.
  EXPECT_TRUE(q.Drain().empty());
}

TEST(WindowEvents, PumpDeliversSdlEventsInCanvasCoordinates) {
  auto& h = rendertest::SharedHeadless();
  ASSERT_NE(h.window, nullptr);
  InputQueue q;
  // Pumps and discards whatever earlier tests or window creation left in SDL's queue, so only the
  // two events pushed below are of interest.
  h.window->PumpEvents(q);
  q.Drain();
  SDL_Event e = MouseButton(SDL_MOUSEBUTTONDOWN, 100, 200);
  e.button.windowID = SDL_GetWindowID(h.window->Handle());
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  SDL_Event back = KeyDown(SDLK_ESCAPE);
  ASSERT_EQ(SDL_PushEvent(&back), 1);
  h.window->PumpEvents(q);
  std::vector<InputEvent> got;
  // The pump may also deliver other events, such as a focus change, so only the two kinds pushed
  // here are kept before counting.
  for (auto& ev : q.Drain())
    if (ev.type == InputType::PointerDown || ev.type == InputType::Back) got.push_back(ev);
  ASSERT_EQ(got.size(), 2u);
  // Headless input comes from the UI driver in canvas pixels already.
  EXPECT_EQ(got[0].position, (Vec2{100, 200}));
  EXPECT_EQ(got[1].type, InputType::Back);
}

TEST(WindowEvents, TextInputStartsAndStops) {
  auto& h = rendertest::SharedHeadless();
  ASSERT_NE(h.window, nullptr);
  // Relies on other users of the shared window leaving text input off, and this test stops it
  // again for the same reason.
  EXPECT_FALSE(h.window->TextInputActive());
  h.window->StartTextInput({0, 0, 720, 80});
  EXPECT_TRUE(h.window->TextInputActive());
  h.window->StopTextInput();
  EXPECT_FALSE(h.window->TextInputActive());
}

}  // namespace
}  // namespace engine
