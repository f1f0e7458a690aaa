// The avatar frame follows the premium status the status request reads: the premium ring only
// for a premium user, and a reply it cannot read changes nothing.
#include <gtest/gtest.h>

#include "core/premium_controller.h"
#include "core/storage.h"
#include "engine/ui/graphic.h"
#include "photos/photo_frame.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

const engine::Color kPremium{232, 176, 40, 255};
const engine::Color kPlain{200, 200, 200, 255};

// Two frames under separate avatars, because a status reaches frames through the static SetFrames
// and has to change all of them, not just one.
class WallPhotoFrameTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    premium = &Add<PremiumController>("Premium");
    premium->needPreloder = false;
    premium->frame = [](bool on) { PhotoFrame::SetFrames(on); };
    // A reference to the pointer, so the assignment below fills the array and not a copy.
    for (auto*& f : frames) {
      auto& node = scene->Root().CreateChild("Avatar").CreateChild("Frame");
      node.AddComponent<engine::Image>();
      f = &node.AddComponent<PhotoFrame>();
      f->frames = {{kPremium, 8}, {kPlain, 2}};
    }
    Frame();
  }
  // The status reply with premium until `until` (Unix seconds as text).
  void Status(const std::string& until, bool complete = true) {
    premium->GetPremiumUntil();
    Frame();
    // The closing brace is added only when answering, so the optional fields can follow: an
    // incomplete "0" goes out as {"premium_until":"0"}.
    std::string body = R"({"premium_until":")" + until + R"(")";
    if (complete)
      body += R"(,"reward_for_friend":10,"reward_for_friend_premium":20,"daily_reward":1,)"
              R"("daily_reward_premium":2,"free_regs":"0")";
    Ok(Only(), body + "}");
  }

  PremiumController* premium = nullptr;
  PhotoFrame* frames[2] = {};
};

TEST_F(WallPhotoFrameTest, OnlyAPremiumUserWearsThePremiumRing) {
  struct Case {
    const char* what;
    std::string until;
    bool premium;
  };
  const int64_t now = static_cast<int64_t>(Storage::UnixNow());
  // The same frames go through all cases, so the ring must switch both ways. Premium is restored
  // before "not a time", which proves that an unreadable date takes the ring off and does not
  // merely leave a plain one.
  const Case cases[] = {
      {"premium for a month", std::to_string(now + 30 * 86400), true},
      {"premium ended", std::to_string(now - 3 * 86400), false},
      {"premium again", std::to_string(now + 86400), true},
      {"never premium", "0", false},
      {"premium again", std::to_string(now + 86400), true},
      {"not a time", "soon", false},
  };
  for (const Case& c : cases) {
    Status(c.until);
    for (auto* f : frames) {
      EXPECT_EQ(f->ShowsPremium(), c.premium) << c.what;
    }
  }
}

TEST_F(WallPhotoFrameTest, AReplyThatCannotBeReadLeavesTheRing) {
  const int64_t now = static_cast<int64_t>(Storage::UnixNow());
  Status(std::to_string(now + 86400));
  // The ring must be on first: the "0" in the next reply would take it off if that reply were
  // used.
  ASSERT_TRUE(frames[0]->ShowsPremium());
  Status("0", false);  // no reward amounts, no free registrations: the reply is dropped
  EXPECT_TRUE(frames[0]->ShowsPremium());
}

TEST_F(WallPhotoFrameTest, AFrameMadeAfterTheStatusWearsItAtOnce) {
  const int64_t now = static_cast<int64_t>(Storage::UnixNow());
  Status(std::to_string(now + 86400));
  // Created after the only status reply, so the frame has to pick up the remembered state by
  // itself.
  auto& node = scene->Root().CreateChild("Later").CreateChild("Frame");
  node.AddComponent<engine::Image>();
  auto& later = node.AddComponent<PhotoFrame>();
  later.frames = {{kPremium, 8}, {kPlain, 2}};
  Frame();
  EXPECT_TRUE(later.ShowsPremium()) << "the profile opened after the poll shows the plain ring";
}

}  // namespace
}  // namespace lumora::test
