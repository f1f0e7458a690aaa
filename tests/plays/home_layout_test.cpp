// How the home page and the play lists lay out: long texts push what follows down, cards of a
// row share a height, the end of the page stays clear of the mini wheel, and cards far off
// screen are built only when they come near.
#include "engine/ui/label.h"
#include "home_fixture.h"
#include "media/image_loader.h"
#include "plays/mini_wheel_control.h"
#include "plays/play_lists.h"
#include "plays/wheel_builders.h"

namespace lumora::test {
namespace {

constexpr int64_t kNow = 1'700'000'000;
const char* const kLongTitle =
    "Очень длинное название розыгрыша, которое не помещается ни в одну, ни в две строки карточки и "
    "должно переноситься дальше";

using engine::Rect;
using engine::WorldRect;

float Bottom(const Rect& r) { return r.y + r.h; }
Rect At(const engine::Node& n) { return WorldRect(n); }
Rect At(const engine::Component& c) { return WorldRect(c.GetNode()); }

// The reply with the given titles for the plays, in order.
Json Titled(Json reply, const std::vector<const char*>& titles) {
  for (size_t i = 0; i < titles.size(); ++i)
    if (titles[i]) reply["plays"][i]["title"] = titles[i];
  return reply;
}

// Title, then description with its countdown, inside the card, and nothing overlapping.
void ExpectStacked(const HomePagePlay& card) {
  const Rect box = At(card), pic = At(*card.Pic), title = At(*card.Title), desc = At(*card.Desc);
  EXPECT_LE(Bottom(pic), title.y);
  EXPECT_LE(Bottom(title), desc.y);
  EXPECT_LE(Bottom(desc), Bottom(box)) << "the description runs out of its card";
  EXPECT_GE(desc.h, card.Desc->PreferredHeight(desc.w)) << "the description is cut";
  EXPECT_GE(title.h, card.Title->PreferredHeight(title.w)) << "the title is cut";
}

struct TitleCase {
  const char* name;
  const char* first;  // the first card's title; the second keeps a short one
  bool grows;         // the row (and its panel) outgrows the least height
};
const TitleCase kTitles[] = {
    {"Short", nullptr, false},
    {"Long", kLongTitle, true},
};

class CardTitleTest : public HomeFixture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(CardTitleTest, TextsStackAndTheRowSharesOneHeight) {
  clock.SetUnix(static_cast<double>(kNow));
  P first{"1", "1"}, second{"2", "1"}, below{"3", "2"};
  first.startTime = std::to_string(kNow + 90 * 60);
  Json cats = Json::array({Json{{"id", "1"}, {"title", "A"}}, Json{{"id", "2"}, {"title", "B"}}});
  Reply(Titled(Response({first, second, below}, cats), {GetParam().first}));
  ASSERT_EQ(home->addedPlayLines.size(), 2u);
  PlaysPanel& top = *home->addedPlayLines[0];
  PlaysPanel& next = *home->addedPlayLines[1];
  const HomePagePlay& a = *top.allPlays.at(0);
  const HomePagePlay& b = *top.allPlays.at(1);
  ASSERT_FALSE(a.IsBare());
  ASSERT_FALSE(b.IsBare());
  EXPECT_EQ(a.Desc->GetText(), "Описание 1\nОсталось  1 ч. 30 мин.");
  ExpectStacked(a);
  ExpectStacked(b);

  EXPECT_FLOAT_EQ(At(a).h, At(b).h);
  const HomeLayout layout;
  EXPECT_EQ(At(a).h > layout.cardHeight, GetParam().grows);
  EXPECT_EQ(At(top).h > home->PanelHeight, GetParam().grows);
  // The row shows its cards whole, and the next panel starts below this one.
  EXPECT_LE(Bottom(At(a)), Bottom(At(*top.PlayConteiner->Parent())));
  EXPECT_LE(Bottom(At(a)), Bottom(At(top)));
  EXPECT_GE(At(next).y, Bottom(At(top)) + home->PlayPanelDistance);
  EXPECT_GE(Bottom(At(*parts.catalogue)), Bottom(At(next)));
}

INSTANTIATE_TEST_SUITE_P(Titles, CardTitleTest, ::testing::ValuesIn(kTitles),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HomeFixture, ALongCategoryTitleWrapsAboveItsRow) {
  Json cats = Json::array({Json{{"id", "1"}, {"title", kLongTitle}}});
  Reply(Response({P{"1", "1"}}, cats));
  PlaysPanel& panel = *home->addedPlayLines.at(0);
  const Rect title = At(*panel.CategoryName);
  EXPECT_GT(title.h, HomeLayout{}.panelTitleHeight);
  EXPECT_LE(Bottom(title), At(*panel.PlayConteiner).y);
}

TEST_F(HomeFixture, StoryTitlesWrapUnderTheirPictures) {
  Json r = Response({P{"1", "1"}}, Json::array({Json{{"id", "1"}, {"title", "A"}}}));
  r["stories_groups"] = Json::array({Json{{"group_id", "1"}, {"title", kLongTitle}, {"image", ""}},
                                     Json{{"group_id", "2"}, {"title", "Коротко"}, {"image", ""}}});
  Reply(r);
  engine::Node* tile = parts.stories->Find("Row/Story1");
  engine::Node* other = parts.stories->Find("Row/Story2");
  ASSERT_TRUE(tile && other);
  const Rect pic = At(*tile->Find("Pic")), title = At(*tile->Find("Title"));
  EXPECT_LE(Bottom(pic), title.y);
  EXPECT_LE(Bottom(title), Bottom(At(*tile)));
  EXPECT_FLOAT_EQ(At(*tile).h, At(*other).h);
  EXPECT_LE(Bottom(At(*parts.stories)), At(*parts.catalogue).y);
}

TEST_F(HomeFixture, TheMiniWheelSitsAboveTheListAndTheListEndsAtThePageBottom) {
  MiniWheelControl& wheel = BuildMiniWheel(page->GetNode(), theme);
  wheel.GetNode().SetActive(true);
  std::vector<P> plays;
  Json cats = Json::array();
  for (int c = 1; c <= 4; ++c) {
    cats.push_back(Json{{"id", std::to_string(c)}, {"title", "C"}});
    plays.push_back({std::to_string(c), std::to_string(c)});
  }
  Reply(Response(plays, cats));
  auto* scroll = page->GetNode().Find("Scroll")->GetComponent<engine::ScrollRect>();
  scroll->SetVerticalNormalizedPosition(0);  // the end of the list
  Frame();
  Frame();
  const HomePagePlay& last = *home->addedPlayLines.back()->allPlays.at(0);
  ASSERT_FALSE(last.IsBare());
  // The wheel is over the title band, never over a card, wherever the list is scrolled.
  EXPECT_LE(Bottom(At(wheel)), At(*scroll).y);
  EXPECT_GT(At(wheel).h, 0);
  EXPECT_LE(Bottom(At(last)), Bottom(At(*scroll)));
}

// A catalogue larger than the screen: only what lies near it gets widgets.
class BareCardsTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    std::vector<P> plays;
    Json cats = Json::array();
    for (int cat = 1; cat <= 8; ++cat) {
      cats.push_back(Json{{"id", std::to_string(cat)}, {"title", "C" + std::to_string(cat)}});
      for (int i = 0; i < 8; ++i) plays.push_back({std::to_string(cat * 100 + i), std::to_string(cat)});
    }
    Reply(Response(plays, cats));
  }
  std::vector<bool> Built(size_t panel) const {
    std::vector<bool> out;
    for (auto* card : home->addedPlayLines.at(panel)->allPlays) out.push_back(!card->IsBare());
    return out;
  }
  engine::Node& Row(size_t panel) { return *home->addedPlayLines.at(panel)->PlayConteiner; }
};

TEST_F(BareCardsTest, OnlyCardsNearTheScreenAreBuilt) {
  // A card is 520 wide with 24 between: the third still lies within a card of the right edge.
  EXPECT_EQ(Built(0), (std::vector<bool>{true, true, true, false, false, false, false, false}));
  EXPECT_EQ(Built(7), std::vector<bool>(8, false));
  // Bare cards still hold their plays, in order.
  EXPECT_EQ(home->addedPlayLines[7]->allPlays[5]->info->plays_id, "805");
  EXPECT_EQ(home->addedPlayLines[7]->allPlays[5]->Title, nullptr);
}

TEST_F(BareCardsTest, ScrollingTheRowBuildsTheCardsItBrings) {
  Row(0).Rect().anchoredPosition.x = -2500;  // as a drag to the left moves it
  Frame();
  EXPECT_EQ(Built(0), (std::vector<bool>{true, true, true, true, true, true, true, false}));
  HomePagePlay& late = *home->addedPlayLines[0]->allPlays[5];
  EXPECT_EQ(late.Title->GetText(), "Розыгрыш 105");
  late.OnClick();
  EXPECT_EQ(opened, (std::vector<std::string>{"105"}));
}

TEST_F(BareCardsTest, ScrollingThePageBuildsThePanelsItBrings) {
  auto* scroll = page->GetNode().Find("Scroll")->GetComponent<engine::ScrollRect>();
  scroll->SetVerticalNormalizedPosition(0);
  Frame();
  EXPECT_EQ(Built(7), (std::vector<bool>{true, true, true, false, false, false, false, false}));
  EXPECT_EQ(Built(7), Built(0));
  // What was built stays built.
  scroll->SetVerticalNormalizedPosition(1);
  Frame();
  EXPECT_EQ(Built(7)[0], true);
}

// The My Plays lists on the page they live on.
class ListLayoutTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    myPage = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::MyPlays, "Мои розыгрыши", theme);
    myPage->GetNode().SetActive(true);
    engine::Node& content = *myPage->GetNode().Find("Scroll/Content");
    helper = &myPage->GetNode().AddComponent<MyPlaysPageHelper>();
    helper->AllPLays = &data->myPlays;
    helper->MainPlaysHolder = &data->allPlays;
    helper->wonContainer = &BuildPlayList(content, "Won", "Мои победы", theme);
    helper->waitingContainer = &BuildPlayList(content, "Waiting", "Жду розыгрыша", theme);
    helper->cardTemplate = [this](engine::Node& c) -> HomePagePlay& {
      return BuildListCard(c, theme, HomeLayout{});
    };
  }
  PageWithSubPages* myPage = nullptr;
  MyPlaysPageHelper* helper = nullptr;
};

TEST_F(ListLayoutTest, ALongTitleMakesItsLineTallerAndPushesTheNextDown) {
  clock.SetUnix(static_cast<double>(kNow));
  P waiting{"1", "1"}, other{"2", "1"}, won{"3", "1", "1"};
  waiting.startTime = std::to_string(kNow + 45 * 60);
  waiting.allow = other.allow = "0";
  won.winner = "1";
  Json r = Response({}, Json::array());
  r["my_plays"] = Titled(Json{{"plays", Plays({waiting, other, won})}}, {kLongTitle})["plays"];
  Reply(r);
  helper->Init();
  Frame();
  ASSERT_EQ(helper->waitingPlays.size(), 2u);
  const HomePagePlay& tall = *helper->waitingPlays[0];
  const HomePagePlay& plain = *helper->waitingPlays[1];
  const float line = HomeLayout{}.listLineHeight;
  EXPECT_GT(At(tall).h, line);
  EXPECT_FLOAT_EQ(At(plain).h, line);
  EXPECT_GE(At(plain).y, Bottom(At(tall)));
  for (const HomePagePlay* card : {&tall, &plain}) {
    const Rect title = At(*card->Title), desc = At(*card->Desc), mark = At(*card->Select);
    ASSERT_TRUE(card->Select->ActiveInHierarchy());
    EXPECT_LE(Bottom(title), desc.y);
    EXPECT_LE(Bottom(desc), mark.y) << "the mark covers the countdown";
    EXPECT_LE(Bottom(mark), Bottom(At(*card)));
    EXPECT_LE(At(*card->Pic).x + At(*card->Pic).w, title.x);
  }
  // The lists follow each other down the page.
  engine::Node& content = *myPage->GetNode().Find("Scroll/Content");
  EXPECT_GE(At(*content.Find("WaitingTitle")).y, Bottom(At(*content.Find("WonView"))));
  EXPECT_GE(Bottom(At(*content.Find("WaitingView"))), Bottom(At(plain)));
}

}  // namespace
}  // namespace lumora::test
