// The notifications poll: its rhythm, what each key of a reply stores and shows, the reward claim.
#include "core/app_data.h"
#include "engine/ui/label.h"
#include "messaging/notifications_request.h"
#include "messaging_fixture.h"

namespace lumora::test {
namespace {

class PollTest : public MessagingFixture {
 protected:
  void SetUp() override {
    MessagingFixture::SetUp();
    // The wheel flags start out true, so a reply that resets them makes a visible difference.
    // AppData is static and keeps its values between tests, which is why each one is written
    // afresh here.
    AppData::SetWheelId("5");
    AppData::SetisWheeLocked(true);
    AppData::SetisWheelPopup(true);
    AppData::SetNeedShowRatePopup(false);
    AppData::StreamId.clear();
    auto& node = scene->Root().CreateChild("Poll");
    for (const char* name : {"News", "Top", "Bottom"}) node.CreateChild(name);
    poll = &node.AddComponent<NotificationsRequest>();
    poll->NewsBadge = node.Find("News");
    poll->TopPanelBadge = node.Find("Top");
    poll->BottomPanelBadge = node.Find("Bottom");
    poll->NewsCounterText = &node.CreateChild("NewsText").AddComponent<engine::Label>();
    poll->TopPanelCounterText = &node.CreateChild("TopText").AddComponent<engine::Label>();
    poll->checkWheel = [this] { ++wheelChecks; };
    poll->OnNewMessage.Listen([this] { ++newMessages; });
    poll->OnStream.Listen([this] { ++streams; });
    poll->OnNoStream.Listen([this] { ++noStreams; });
    Frame();
  }
  // The poll's check in flight, answered with `reply` (the two required keys added when missing).
  void Answer(Json reply) {
    // The message count is a string and the reward a number, as in the replies the tests write out
    // themselves. Zero for both keeps the counters and the reward popup out of tests about
    // something else.
    if (!reply.contains("count_new_messages")) reply["count_new_messages"] = "0";
    if (!reply.contains("available_reward")) reply["available_reward"] = 0;
    Ok(Only(), Dump(reply));
  }
  void Check(Json reply) {
    // Calls the check directly and leaves the timer out of it, so these tests need not wait.
    poll->TryCheck();
    Answer(std::move(reply));
  }
  size_t Checks() const {
    size_t n = 0;
    // Counts checks over the whole test, answered ones included, so a test compares it with an
    // earlier value or with a fixed total.
    for (size_t i = 0; i < http.sent.size(); ++i) n += Sent(i, OpCode::get_notifications) ? 1 : 0;
    return n;
  }

  NotificationsRequest* poll = nullptr;
  int wheelChecks = 0, newMessages = 0, streams = 0, noStreams = 0;
};

struct FlagCase {
  std::string name;
  Json reply;
  std::string wheelId;
  bool locked, popup, rateUs;
};
// googletest finds this function by its argument type and prints the name for a failed case.
// Without it the struct would be shown as raw bytes.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class PollFlags : public PollTest, public ::testing::WithParamInterface<FlagCase> {};

// Stored before: wheel "5", locked, auto-show; rate-us off.
TEST_P(PollFlags, EachKeySetsItsStoredValue) {
  const auto& c = GetParam();
  Check(c.reply);
  EXPECT_EQ(AppData::WheelId(), c.wheelId);
  EXPECT_EQ(AppData::isWheeLocked(), c.locked);
  EXPECT_EQ(AppData::isWheelPopup(), c.popup);
  EXPECT_EQ(AppData::NeedShowRatePopup(), c.rateUs);
  EXPECT_EQ(wheelChecks, 1) << "the mini wheel re-checks after every reply";
}

// An id may come as the number 9 and is stored as the string "9". A flag counts as set for "1"
// alone, so "2" and "true" both turn it off. A missing id keeps the stored "5", whereas missing
// flags are cleared.
INSTANTIATE_TEST_SUITE_P(
    Replies, PollFlags,
    ::testing::Values(FlagCase{"AllWheelKeys",
                               Json{{"show_wheel_id", "8"}, {"lock_wheel", "1"}, {"popup_wheel", "1"}}, "8",
                               true, true, false},
                      // A reply without the two flags means "0", not "as before".
                      FlagCase{"NoWheelKeys", Json::object(), "5", false, false, false},
                      FlagCase{"OnlyTheId", Json{{"show_wheel_id", 9}}, "9", false, false, false},
                      FlagCase{"FlagsOtherThanOne", Json{{"lock_wheel", "2"}, {"popup_wheel", "true"}}, "5",
                               false, false, false},
                      FlagCase{"RateUs", Json{{"show_rate_us", "1"}}, "5", false, false, true},
                      FlagCase{"RateUsZeroLeavesIt", Json{{"show_rate_us", "0"}}, "5", false, false, false}),
    [](const auto& p) { return p.param.name; });

TEST_F(PollTest, RateUsStaysSetUntilSomeoneClearsIt) {
  // The case above starts from false and could not tell "left alone" from "cleared". Starting from
  // true shows that a "0" does not take the flag back.
  AppData::SetNeedShowRatePopup(true);
  Check(Json{{"show_rate_us", "0"}});
  EXPECT_TRUE(AppData::NeedShowRatePopup());
}

TEST_F(PollTest, CountersShowNewsAndMessagesOnTheirBadges) {
  // Messages light the bottom badge, while news light both the news and the top badge. A count of
  // zero leaves the text empty instead of showing "0".
  Check(Json{{"count_new_messages", "2"}, {"count_new_news", "0"}});
  EXPECT_TRUE(poll->BottomPanelBadge->ActiveSelf());
  EXPECT_FALSE(poll->NewsBadge->ActiveSelf());
  EXPECT_FALSE(poll->TopPanelBadge->ActiveSelf());
  EXPECT_EQ(poll->NewsCounterText->GetText(), "");
  EXPECT_EQ(poll->TopPanelCounterText->GetText(), "");
  EXPECT_EQ(newMessages, 1);
  EXPECT_EQ(NotificationsRequest::CachedAmount(), 2);

  Check(Json{{"count_new_messages", "2"}, {"count_new_news", "3"}});
  EXPECT_EQ(poll->NewsCounterText->GetText(), "3");
  EXPECT_TRUE(poll->TopPanelBadge->ActiveSelf());
  // The count is 2 as before, and yet the event is raised a second time: an unchanged count above
  // zero is announced again.
  EXPECT_EQ(newMessages, 2);
  // Fewer than stored: stored, but nothing new to announce.
  Check(Json{{"count_new_messages", "0"}});
  EXPECT_FALSE(poll->BottomPanelBadge->ActiveSelf());
  EXPECT_EQ(newMessages, 2);
  EXPECT_EQ(NotificationsRequest::CachedAmount(), 0);
}

TEST_F(PollTest, TheSameStreamIsAnnouncedOnceAndZeroMeansNone) {
  Check(Json{{"live_stream_id", "12"}});
  EXPECT_EQ(AppData::StreamId, "12");
  EXPECT_EQ(Title(), "Прямой эфир");
  CloseInfo();
  Check(Json{{"live_stream_id", "12"}});
  EXPECT_FALSE(InfoPopup::isOpened);
  // The event is raised for both replies, while the popup came just with the first. The id in
  // AppData::StreamId is what marks a stream as already known.
  EXPECT_EQ(streams, 2);
  Check(Json{{"live_stream_id", "0"}});
  EXPECT_EQ(noStreams, 1);
  EXPECT_FALSE(InfoPopup::isOpened);
  // The "0" is stored like an id and replaces "12".
  EXPECT_EQ(AppData::StreamId, "0");
}

TEST_F(PollTest, ForcedUpdatesReloadOnlyTheShownPlay) {
  std::vector<std::string> reloads;
  bool active = true;
  poll->playPageActive = [&] { return active; };
  poll->shownPlayId = [] { return std::string("4"); };
  poll->reloadPlay = [&](const std::string& id) { reloads.push_back(id); };
  // The list may mix strings and numbers. Neither "3" nor 5 is the shown play "4"; in the next
  // reply the number 4 matches it all the same, so ids are compared as text.
  Check(Json{{"plays_force_update", Json::array({"3", 5})}});
  EXPECT_TRUE(reloads.empty());
  Check(Json{{"plays_force_update", Json::array({"3", 4})}});
  EXPECT_EQ(reloads, (std::vector<std::string>{"4"}));
  active = false;
  // The id matches, but the play page is not active, so the number of reloads stays at 1.
  Check(Json{{"plays_force_update", Json::array({"4"})}});
  EXPECT_EQ(reloads.size(), 1u);
}

TEST_F(PollTest, TheRewardPopupWaitsForItsButtonAndOnlyForARegisteredUser) {
  Server::SetIsUserHasFullyRegidtred(false);
  Check(Json{{"available_reward", 10}});
  EXPECT_FALSE(InfoPopup::isOpened);
  Server::SetIsUserHasFullyRegidtred(true);
  Check(Json{{"available_reward", 0}});
  EXPECT_FALSE(InfoPopup::isOpened);
  Check(Json{{"available_reward", 10}});
  EXPECT_EQ(Title(), "Поздравляем!");
  // This flag stays set while the popup waits for its button, and it is what keeps the next reply
  // from queueing another one.
  EXPECT_TRUE(poll->popupRequared);
  // Another reply while it waits queues no second popup.
  Check(Json{{"available_reward", 10}});
  EXPECT_TRUE(InfoPopup::PopupsOrder.empty());
}

TEST_F(PollTest, StartingAgainDoesNotDoubleThePoll) {
  poll->StartGetMesages();
  Wait(0.5);
  // The restart at 0.5 seconds puts the first check at about 1.5, and it is looked for at 1.7. The
  // check of the first start must not come on top of it.
  poll->StartGetMesages();  // the scene restarts it, e.g. after a sign-in
  Wait(1.2);
  EXPECT_EQ(Checks(), 1u);
  Answer(Json::object());
  Wait(60);
  EXPECT_EQ(Checks(), 2u) << "one check a minute";
}

TEST_F(PollTest, NobodySignedInSendsNothing) {
  Server::SetIsUserLogined(false);
  poll->StartGetMesages();
  // Long enough for both the first check and the next one a minute later, had the poll been
  // sending.
  Wait(70);
  EXPECT_EQ(Checks(), 0u);
}

TEST_F(PollTest, AnOutageNeitherStacksChecksNorStopsThePoll) {
  poll->StartGetMesages();
  Wait(1.1);
  ASSERT_EQ(Checks(), 1u);
  // Every try fails: the request's own retries run, no retry popup, and the next tick sends anew.
  for (int round = 0; round < 8 && !Pending().empty(); ++round) {
    Unreachable(Pending().back());
    Wait(1.1);
  }
  EXPECT_FALSE(InfoPopup::isOpened) << "a background check asks nobody to retry";
  EXPECT_TRUE(Pending().empty());
  const size_t before = Checks();
  Wait(60);
  EXPECT_EQ(Checks(), before + 1);
  Answer(Json{{"count_new_messages", "1"}});
  EXPECT_TRUE(poll->BottomPanelBadge->ActiveSelf());
}

TEST_F(PollTest, ATickWhileACheckIsOutSendsNothing) {
  poll->TryCheck();
  // The first check has no answer yet, so the second call returns without sending. This is what
  // keeps checks from piling up when replies are slow.
  poll->TryCheck();
  EXPECT_EQ(Pending().size(), 1u);
  Error(Only(), 4);
  CloseInfo();
  poll->TryCheck();
  EXPECT_EQ(Pending().size(), 1u) << "an error ends the check";
}

struct ClaimCase {
  const char* name;
  int outcome;  // 0 success, 1 error reply, 2 unreachable
};

class RewardClaim : public PollTest, public ::testing::WithParamInterface<ClaimCase> {};

// Whatever the claim's outcome the poll goes on: one failed claim must not end the notifications.
TEST_P(RewardClaim, ThePollRestartsAfterTheClaim) {
  poll->StartGetMesages();
  Wait(1.1);
  Answer(Json{{"available_reward", 10}});
  ASSERT_EQ(Title(), "Поздравляем!");
  info->PressMainBtn();
  Frame();
  const size_t claim = Only();
  // Pressing the popup's button sends the claim and stops the poll, so no check can run while the
  // claim is out. The count taken below therefore holds until the claim has ended.
  ASSERT_TRUE(Sent(claim, OpCode::take_reward));
  EXPECT_FALSE(poll->Polling());
  const size_t before = Checks();
  switch (GetParam().outcome) {
    case 0:
      Ok(claim, R"({"reward":10,"new_coins_value":110})");
      break;
    case 1:
      Error(claim, 11);
      CloseInfo();
      break;
    default:
      // The operation is tested as well as the count: once the last try has failed, the poll
      // starts again and its own check may go out during the wait. That one must be left open and
      // not be failed like a claim.
      for (int round = 0; round < 8 && !Pending().empty() && Sent(Pending().back(), OpCode::take_reward);
           ++round) {
        Unreachable(Pending().back());
        if (!Pending().empty()) break;
        Wait(1.05);
      }
  }
  EXPECT_TRUE(poll->Polling());
  Wait(1.5);
  // Exactly one more: none would mean that the poll had stayed stopped, two that it had been
  // started twice.
  EXPECT_EQ(Checks(), before + 1) << "the first check a second after the claim ended";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, RewardClaim,
                         ::testing::Values(ClaimCase{"Success", 0}, ClaimCase{"ErrorReply", 1},
                                           ClaimCase{"Unreachable", 2}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::test
