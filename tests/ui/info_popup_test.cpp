/*
 * Drives the info popup and the message popup through the UI fixture and checks what is on screen
 * after a press or a close. A request made while the info popup is open waits in the static
 * PopupsOrder queue, and ending the open one, by button, by Close or through the hub, brings up
 * the next. The open flag and the queue are static, so they outlive a popup instance and are read
 * directly. The message popup tests cover its height as a function of text length and the reply it
 * passes to a static composer hook.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"

namespace lumora::test {
namespace {

class InfoPopupTest : public UiFixture {
 protected:
  // The final true makes a button press close the request as well, so PressMainBtn is enough to
  // advance the queue. The right callback belongs to the main button; the second button gets none.
  InfoPopupData Request(std::string title, bool twoButtons = false, std::function<void()> right = {}) {
    return InfoPopupData(std::move(title), "text", 0, "OK", "Отмена", "", std::move(right), {}, twoButtons,
                         true);
  }
};

TEST_F(InfoPopupTest, RequestsWhileOpenAppearInRequestOrderAfterEachClose) {
  InfoPopup::Show(Request("first"));
  for (const char* t : {"second", "third", "fourth"}) InfoPopup::Show(Request(t));
  EXPECT_EQ(InfoTitle(), "first");
  // The request on screen is not part of the queue: four were made, three wait.
  EXPECT_EQ(InfoPopup::PopupsOrder.size(), 3u);
  for (const char* expected : {"second", "third", "fourth"}) {
    // No frame runs between the press and the checks, so the next request has to be up before
    // PressMainBtn returns.
    info->PressMainBtn();
    ASSERT_TRUE(InfoPopup::isOpened);
    EXPECT_EQ(InfoTitle(), expected);
  }
  info->PressMainBtn();
  EXPECT_FALSE(InfoPopup::isOpened);
  EXPECT_FALSE(info->IsShown());
  EXPECT_TRUE(InfoPopup::PopupsOrder.empty());
}

TEST_F(InfoPopupTest, TwoButtonRequestWaitsLikeAnyOther) {
  InfoPopup::Show(Request("one"));
  InfoPopup::Show(InfoPopupData("two", "t", 0, "Да", "Нет", "", {}, {}, true, true));
  EXPECT_EQ(InfoTitle(), "one");
  // "two" wants a second button but is still waiting; its layout must not leak into the request on
  // screen.
  EXPECT_FALSE(info->SecondBtn->ActiveSelf());
  info->PressMainBtn();
  EXPECT_EQ(InfoTitle(), "two");
  EXPECT_TRUE(info->SecondBtn->ActiveSelf());
  EXPECT_EQ(info->SecondBtnTitle->GetText(), "Нет");
  EXPECT_EQ(info->MainBtnTitle->GetText(), "Да");
}

TEST_F(InfoPopupTest, EmptyTitleShowsInfoAndZeroSizeTheDefaultHeight) {
  InfoPopup::Show("", "body");
  EXPECT_EQ(InfoTitle(), "INFO");
  EXPECT_EQ(InfoText(), "body");
  EXPECT_EQ(info->Body->Rect().sizeDelta.y, 900);
  info->PressMainBtn();
  InfoPopup::Show(InfoPopupData("t", "x", 1300, "OK", "", "", {}, {}, false, true));
  EXPECT_EQ(info->Body->Rect().sizeDelta.y, 1300);
}

TEST_F(InfoPopupTest, WithoutForceCloseAButtonRunsItsCallbackAndTheRequestStays) {
  int right = 0, left = 0;
  InfoPopup::Show(InfoPopupData(
      "stay", "x", 0, "OK", "Отмена", "", [&] { ++right; }, [&] { ++left; }, true, false));
  // Waits behind "stay". If a press below closed the popup, this title would replace "stay" and
  // the title check would fail.
  InfoPopup::Show(Request("next"));
  info->PressMainBtn();
  info->PressSecondBtn();
  EXPECT_EQ(right, 1);
  EXPECT_EQ(left, 1);
  EXPECT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(InfoTitle(), "stay");
  // An explicit Close ends the request whatever its force-close flag says, and the queue moves on.
  info->Close();
  EXPECT_EQ(InfoTitle(), "next");
}

TEST_F(InfoPopupTest, ACallbackThatAsksForAnotherPopupGetsItAfterTheClose) {
  // The inner Show runs during the press on "ask", so the close that belongs to "ask" must not
  // take "answer" down with it.
  InfoPopup::Show(Request("ask", false, [] { InfoPopup::Show("answer", "x"); }));
  info->PressMainBtn();
  EXPECT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(InfoTitle(), "answer");
}

TEST_F(InfoPopupTest, ACallbackThatClosesThePopupItselfDoesNotCloseTheNextRequest) {
  // One press asks for two closes, one from the callback and one from the force-close flag. They
  // must count as one, or "second" would be shown and closed within the same press.
  InfoPopup::Show(Request("first", false, [this] { info->Close(); }));
  InfoPopup::Show(Request("second"));
  info->PressMainBtn();
  EXPECT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(InfoTitle(), "second");
}

TEST_F(InfoPopupTest, ClosingThroughTheHubStillShowsTheNextRequest) {
  InfoPopup::Show(Request("first"));
  InfoPopup::Show(Request("second"));
  hub->ClosePopup(PopupType::Info);
  EXPECT_EQ(InfoTitle(), "second");
  hub->ClosePopup(PopupType::Info);
  EXPECT_FALSE(InfoPopup::isOpened);
  InfoPopup::Show(Request("third"));
  EXPECT_EQ(InfoTitle(), "third");  // not stuck in the queue
}

TEST_F(InfoPopupTest, DestroyingThePopupDropsWaitingRequests) {
  InfoPopup::Show(Request("first"));
  InfoPopup::Show(Request("second"));
  // The static flag and queue outlive the scene, so the popup's destruction has to reset them;
  // otherwise the next test would start with an open popup and a waiting request.
  scene.reset();
  EXPECT_FALSE(InfoPopup::isOpened);
  EXPECT_TRUE(InfoPopup::PopupsOrder.empty());
  EXPECT_FALSE(InfoPopup::Available());
  InfoPopup::Show(Request("nobody"));  // logs, does nothing
}

struct MessageCase {
  const char* name;
  size_t chars;
  float size;
  float height;
};

class MessagePopupHeight : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessagePopupHeight, FollowsTheTextLength) {
  const auto& c = GetParam();
  std::string text;
  for (size_t i = 0; i < c.chars; ++i) text += "ж";  // two bytes, one character
  // The expected heights fit 1200 plus 2 per character, capped at 2400: 125 characters give 1200 +
  // 250 = 1450. Counting bytes would double the length and give 1700. 25 characters must still add
  // 50, so the growth cannot go in whole steps of 125. A given size replaces the result outright,
  // even below 1200.
  EXPECT_FLOAT_EQ(MessagePopup::BodyHeight({"1", "Иван", text, c.size}), c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessagePopupHeight,
                         ::testing::Values(MessageCase{"Empty", 0, 0, 1200},
                                           MessageCase{"Chars125", 125, 0, 1450},
                                           MessageCase{"Chars25Fractional", 25, 0, 1250},
                                           MessageCase{"Chars5000Capped", 5000, 0, 2400},
                                           MessageCase{"SizeGiven", 5000, 700, 700}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(InfoPopupTest, MessagePopupQuotesTheSenderAndClosesOnAnswer) {
  auto& node = scene->Root().Find("UI/Popups")->CreateChild("Message");
  auto& popup = node.AddComponent<MessagePopup>();
  popup.Tittle = &node.CreateChild("T").AddComponent<engine::Label>();
  int closed = 0;
  std::string to, quote;
  // The hook is static and captures locals by reference, so it is cleared below before they go out
  // of scope.
  MessagePopup::OpenComposer = [&](const std::string& id, const std::string&, const std::string& q) {
    to = id;
    quote = q;
  };
  MessagePopup::Show({"42", "", "Привет", 0}, [&] { ++closed; });
  EXPECT_EQ(popup.Tittle->GetText(), "INFO");
  // The sender's name arrives after Show, which has already fallen back to "INFO". Answer
  // therefore has to build the quote from data at the moment of the press.
  popup.data.fio = "Иван";
  popup.Answer();
  MessagePopup::OpenComposer = nullptr;
  EXPECT_EQ(to, "42");
  EXPECT_EQ(quote, "\n\nИван писал(a):\nПривет");
  EXPECT_FALSE(popup.IsShown());
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace lumora::test
