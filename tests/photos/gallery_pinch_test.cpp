// The two-finger pinch: the step is the change of the fingers' distance over the screen height,
// with twitches and a lone finger giving none.
#include <gtest/gtest.h>

#include "photos/pinch.h"

namespace lumora::test {
namespace {

TEST(GalleryPinch, StepsFollowTheDistanceOfTheFirstTwoTouches) {
  struct Case {
    const char* name;
    int fingers;
    int64_t moved;
    engine::Vec2 to;
    float step;
  };
  // Two fingers start 100 apart on a 1000-high screen: finger 1 at (0,0), finger 2 at (100,0).
  for (const Case& c : {Case{"Spread", 2, 2, {300, 0}, 0.2f}, Case{"Pinch", 2, 1, {50, 0}, -0.05f},
                        Case{"Twitch", 2, 2, {100.1f, 0}, 0}, Case{"LoneFinger", 1, 1, {300, 0}, 0},
                        Case{"ThirdFinger", 3, 3, {900, 0}, 0}, Case{"Unknown", 2, 9, {900, 0}, 0}}) {
    PinchDetector pinch;
    pinch.screenHeight = 1000;
    pinch.Down(1, {0, 0});
    if (c.fingers >= 2) pinch.Down(2, {100, 0});
    if (c.fingers >= 3) pinch.Down(3, {500, 0});
    EXPECT_NEAR(pinch.Move(c.moved, c.to), c.step, 1e-5) << c.name;
  }
}

TEST(GalleryPinch, ALiftedFingerEndsThePinchAndTheFirstTouchLeads) {
  PinchDetector pinch;
  pinch.screenHeight = 1000;
  pinch.Down(1, {0, 0});
  pinch.Down(2, {100, 0});
  EXPECT_EQ(pinch.FirstTouch(), 1);
  pinch.Up(1);
  EXPECT_EQ(pinch.Touches(), 1u);
  EXPECT_EQ(pinch.FirstTouch(), 2);
  EXPECT_EQ(pinch.Move(2, {400, 0}), 0);
  // Pressed again: the distance is measured from the new touch.
  pinch.Down(1, {500, 0});
  EXPECT_NEAR(pinch.Move(1, {600, 0}), 0.1f, 1e-5);
}

}  // namespace
}  // namespace lumora::test
