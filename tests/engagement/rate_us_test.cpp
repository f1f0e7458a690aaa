// The rate-us popup: which ratings report at once, which ask for feedback, and the stars shown.
#include "engagement/rate_us.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "tests/engagement/engagement_fixture.h"
#include "ui/popup_base.h"

namespace lumora::test {
namespace {

class RateUsTest : public EngagementFixture {
 protected:
  // Wires the popup by hand before Init: RateUsPopup gets its PopupBase, five star nodes, an input
  // field with its own text label, and a listener that counts feedback requests. The tests begin
  // one second after the popup was shown.
  void SetUp() override {
    EngagementFixture::SetUp();
    auto& node = scene->Root().CreateChild("RateUs");
    popup = &node.AddComponent<PopupBase>(PopupBase::PopupType::RateUs);
    rate = &node.AddComponent<RateUsPopup>();
    rate->popup = popup;
    for (int i = 0; i < 5; ++i)
      rate->allStars[static_cast<size_t>(i)] = &node.CreateChild("Star" + std::to_string(i));
    auto& field = node.CreateChild("Field");
    rate->TextMessage = &field.AddComponent<engine::InputField>();
    rate->TextMessage->SetTextComponent(&field.CreateChild("Text").AddComponent<engine::Label>());
    rate->OnShowFeedback.Listen([this] { ++feedbackShown; });
    popup->Show();
    rate->Init();
    Wait(1);
  }
  // Opacities in star order. The tests compare them as exact floats, so read them only after a
  // wait long enough for the fades to land on 0 or 1.
  std::vector<float> Lit() const {
    std::vector<float> out;
    for (auto* s : rate->allStars) out.push_back(s->Opacity());
    return out;
  }
  using Data = std::vector<std::pair<std::string, std::string>>;

  PopupBase* popup = nullptr;
  RateUsPopup* rate = nullptr;
  int feedbackShown = 0;
};

TEST_F(RateUsTest, ThreeStarsOpenTheFeedbackAndSendItWithTheRating) {
  // Star indices count from zero: index 2 is the third star and goes out as rate "3".
  rate->OnStarClicked(2);
  rate->OnRateUsClicked();
  EXPECT_EQ(feedbackShown, 1);
  // A low rating only raises OnShowFeedback; no request is pending until SendFeedback is called.
  EXPECT_TRUE(Pending().empty());
  rate->TextMessage->SetText("Мало призов & долго");
  rate->SendFeedback();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::rate_us));
  EXPECT_FALSE(IsGet(i));
  // The text travels as percent-encoded UTF-8: "М" becomes %D0%9C, a space %20 and "&" %26, so the
  // ampersand can't split the form fields.
  EXPECT_EQ(DataOf(i), (Data{{"rate", "3"},
                             {"text",
                              "%D0%9C%D0%B0%D0%BB%D0%BE%20%D0%BF%D1%80%D0%B8%D0%B7%D0%BE%D0%B2%20%"
                              "26%20%D0%B4%D0%BE%D0%BB%D0%B3%D0%BE"}}));
  Ok(i);
  EXPECT_EQ(rate->TextMessage->GetText(), "");
  EXPECT_FALSE(popup->IsShown());
  ASSERT_TRUE(PopupOpen());
  EXPECT_EQ(Popup().title, "Спасибо!");
  EXPECT_EQ(Popup().infoText, "Спасибо за ваш отзыв!");
}

TEST_F(RateUsTest, FourOrFiveStarsReportAtOnce) {
  for (int index : {3, 4}) {
    SCOPED_TRACE(index);
    rate->OnStarClicked(index);
    rate->OnRateUsClicked();
    size_t i = Only();
    // Indices 3 and 4 give the rates 4 and 5, each with an empty text field.
    EXPECT_EQ(DataOf(i), (Data{{"rate", std::to_string(index + 1)}, {"text", ""}}));
    Ok(i);
  }
  EXPECT_EQ(feedbackShown, 0);
}

TEST_F(RateUsTest, ClosingReportsNothing) {
  rate->OnStarClicked(0);
  rate->OnCloseClicked();
  Wait(1);
  EXPECT_TRUE(http.sent.empty());
  EXPECT_FALSE(popup->IsShown());
}

TEST_F(RateUsTest, StarsUpToTheTappedOneAreLit) {
  EXPECT_EQ(Lit(), (std::vector<float>{1, 1, 1, 1, 1}));
  rate->OnStarClicked(1);
  Wait(1);
  EXPECT_EQ(Lit(), (std::vector<float>{1, 1, 0, 0, 0}));
  // Rising again while the fall still runs ends lit as tapped.
  rate->OnStarClicked(0);
  Wait(0.05);
  // Before the tap on star 0 the row was 1 1 0 0 0, so only star 1 is falling now. This tap has to
  // turn it round and raise stars 2 and 3, while star 4 stays dark.
  rate->OnStarClicked(3);
  Wait(1);
  EXPECT_EQ(Lit(), (std::vector<float>{1, 1, 1, 1, 0}));
  EXPECT_EQ(rate->curIndex, 3);
}

}  // namespace
}  // namespace lumora::test
