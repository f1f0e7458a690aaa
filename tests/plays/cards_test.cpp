// Cards: the countdown line, the My Plays and partner lists, loading pictures on sight.
#include "engine/ui/label.h"
#include "home_fixture.h"
#include "media/image_loader.h"
#include "plays/play_lists.h"

namespace lumora::test {
namespace {

constexpr int64_t kNow = 1'700'000'000;

struct CountdownCase {
  const char* name;
  int64_t ahead;  // seconds from now to the start
  const char* line;
};
const CountdownCase kCountdowns[] = {
    {"Seconds59", 59, "\nОсталось меньше минуты"},
    {"Minutes45", 45 * 60, "\nОсталось 45 мин."},
    {"Minutes60", 60 * 60, "\nОсталось  1 ч. 0 мин."},
    {"Minutes90", 90 * 60, "\nОсталось  1 ч. 30 мин."},
    {"Days2Hours5", (2 * 24 + 5) * 3600 + 59, "\nОсталось 2 д. 5 ч."},
    {"Now", 0, ""},
    {"Past", -3600, ""},
};

class CountdownTest : public HomeFixture, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownTest, LineAfterTheDescription) {
  clock.SetUnix(static_cast<double>(kNow));
  auto& card = BuildListCard(scene->Root(), theme, HomeLayout{});
  auto rec = std::make_shared<PlayStruct>();
  rec->plays_description = "Описание";
  rec->start_time = std::to_string(kNow + GetParam().ahead);
  card.Init(rec, nullptr);
  EXPECT_EQ(card.Desc->GetText(), std::string("Описание") + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Starts, CountdownTest, ::testing::ValuesIn(kCountdowns),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// "Вы участвуете" marks a play still ahead; a play the user won does not say the user takes part.
TEST_F(HomeFixture, TheJoinedMarkIsNotOnAPlayTheUserWon) {
  auto& card = BuildListCard(scene->Root(), theme, HomeLayout{});
  auto rec = std::make_shared<PlayStruct>();
  rec->allow_register = "0";
  rec->winner = "1";
  card.Init(rec, nullptr);
  EXPECT_FALSE(card.Select->ActiveSelf());
  rec->winner = "0";
  card.Init(rec, nullptr);
  EXPECT_TRUE(card.Select->ActiveSelf());
}

TEST(CountdownLineTest, NotANumberGivesNoLine) {
  EXPECT_EQ(HomePagePlay::RemainingMs("soon"), 0);
  EXPECT_EQ(HomePagePlay::CountdownLine(0), "");
}

class ListsTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    auto& node = scene->Root().CreateChild("MyPlays");
    won = &node.CreateChild("Won");
    waiting = &node.CreateChild("Waiting");
    helper = &node.AddComponent<MyPlaysPageHelper>();
    helper->AllPLays = &data->myPlays;
    helper->MainPlaysHolder = &data->allPlays;
    helper->wonContainer = won;
    helper->waitingContainer = waiting;
    helper->cardTemplate = [this](engine::Node& c) -> HomePagePlay& {
      return BuildListCard(c, theme, HomeLayout{});
    };
    helper->OnOpenPlay.Listen([this](const std::string& id) { opened.push_back(id); });
    for (auto* n : {won, waiting})
      n->Rect() = engine::RectTransform{{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 0}};
  }
  static std::vector<float> Tops(const std::vector<HomePagePlay*>& cards) {
    std::vector<float> out;
    for (auto* c : cards) out.push_back(c->GetNode().Rect().anchoredPosition.y);
    return out;
  }
  engine::Node* won = nullptr;
  engine::Node* waiting = nullptr;
  MyPlaysPageHelper* helper = nullptr;
};

TEST_F(ListsTest, MyPlaysWonAndWaiting) {
  clock.SetUnix(static_cast<double>(kNow));
  P mainRecord{"2", "1"};
  mainRecord.startTime = std::to_string(kNow + 90 * 60);
  Json r = Response({mainRecord}, Json::array());
  r["my_plays"] = Plays({P{"1", "1", "1", "0", "0", "0", "", "1"}, P{"2", "1"},
                         P{"3", "1", "1", "0", "0", "0", "", "1"}, P{"4", "1", "0", "0", "0", "0", "", "1"}});
  Reply(r);
  clock.SetUnix(static_cast<double>(kNow));
  helper->Init();
  Frame();
  ASSERT_EQ(helper->wonPlays.size(), 3u);  // 1, 3 and the running 4
  EXPECT_EQ(Tops(helper->wonPlays), (std::vector<float>{0, 200, 400}));
  ASSERT_EQ(helper->waitingPlays.size(), 2u);  // 2 and 4
  // The my-plays record has no start time: the all-plays record supplies it.
  EXPECT_EQ(helper->waitingPlays[0]->Desc->GetText(), "Описание 2\nОсталось  1 ч. 30 мин.");
  EXPECT_FLOAT_EQ(won->Rect().sizeDelta.y, 600);
  helper->waitingPlays[1]->OnClick();
  EXPECT_EQ(opened, (std::vector<std::string>{"4"}));

  // Every run rebuilds both lists; a shorter list leaves the height as it was.
  Reply(Json{{"my_plays", Plays({P{"1", "1", "1", "0", "0", "0", "", "1"}})}});
  helper->Init();
  Frame();
  EXPECT_EQ(helper->wonPlays.size(), 1u);
  EXPECT_TRUE(helper->waitingPlays.empty());
  EXPECT_EQ(won->ChildCount(), 1u);
  EXPECT_FLOAT_EQ(won->Rect().sizeDelta.y, 600);
}

TEST_F(HomeFixture, PartnerPlaysWhateverTheirState) {
  auto& node = scene->Root().CreateChild("Partner");
  auto& container = node.CreateChild("List");
  auto& list = node.AddComponent<PartnersPlaysPage>();
  list.AllPLays = &data->allPlays;
  list.container = &container;
  list.distance = 10;
  list.bottomdist = 40;
  list.cardTemplate = [this](engine::Node& c) -> HomePagePlay& {
    return BuildListCard(c, theme, HomeLayout{});
  };
  P a{"1", "1"}, b{"2", "1", "1"}, c{"3", "1"};
  a.partner = b.partner = "p";
  c.partner = "q";
  Reply(Response({a, b, c}, Json::array()));
  list.Init("p");
  ASSERT_EQ(list.cards.size(), 2u);
  EXPECT_FLOAT_EQ(container.Rect().sizeDelta.y, 40 + 2 * (10 + 200));
  list.Init("q");
  Frame();
  EXPECT_EQ(list.cards.size(), 1u);
  EXPECT_EQ(container.ChildCount(), 1u);
}

// Cards fetch pictures only once they stand still inside the view.
class SightTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    std::vector<P> plays;
    for (int cat = 1; cat <= 6; ++cat)
      for (int i = 0; i < 3; ++i) plays.push_back({std::to_string(cat * 10 + i), std::to_string(cat)});
    Json cats = Json::array();
    for (int cat = 1; cat <= 6; ++cat) cats.push_back(Json{{"id", std::to_string(cat)}, {"title", "C"}});
    Reply(Response(plays, cats));
  }
  // A card far off screen is still bare: it has no picture loader to ask.
  bool Asked(size_t panel, size_t card) const {
    auto* c = home->addedPlayLines.at(panel)->allPlays.at(card);
    return c->Pic && c->Pic->CurUrl() == c->imageUrl;
  }
  engine::Node& Content() { return *page->GetNode().Find("Scroll/Content"); }
};

TEST_F(SightTest, VisibleStillCardsLoadAndOthersWait) {
  Frame();
  Frame();
  EXPECT_TRUE(Asked(0, 0));
  EXPECT_TRUE(Asked(0, 1));   // the next card peeks in at the right
  EXPECT_FALSE(Asked(5, 0));  // far below the view
  EXPECT_FALSE(Asked(0, 2));  // beyond the right edge
}

TEST_F(SightTest, NothingLoadsWhileTheListMoves) {
  auto* scroll = page->GetNode().Find("Scroll")->GetComponent<engine::ScrollRect>();
  scroll->SetInertia(false);
  // Scroll the fourth panel into view, moving every frame.
  for (int i = 1; i <= 20; ++i) {
    Content().Rect().anchoredPosition.y = -100.0f * i;
    Content().MarkLayoutDirty();
    Frame();
  }
  EXPECT_FALSE(Asked(3, 0));
  Frame();
  Frame();
  EXPECT_TRUE(Asked(3, 0));
}

TEST_F(SightTest, AnUnarrivedPictureHoldsTheBackgroundWalk) {
  // No transport: no picture ever arrives, so the walk stays at the first card it asks.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(Asked(5, 0));
  EXPECT_FALSE(home->addedPlayLines[0]->AllImagesLoaded);
}

// Pull to refresh: only a release past maxDist reloads.
struct PullCase {
  const char* name;
  float pull;  // how far the list is pulled down
  bool reload;
  float opacity;
};
const PullCase kPulls[] = {
    {"Released100", 100, false, 100.0f / 200},
    {"Released350", 350, false, 1},
    {"Released450", 450, true, 1},
    {"Small50", 50, false, 0},
};

class PullTest : public HomeFixture, public ::testing::WithParamInterface<PullCase> {};

TEST_P(PullTest, ReleaseDecides) {
  bool down = true;
  parts.reloader->pointerDown = [&down] { return down; };
  home->OnInit();
  Ok(0, Dump(Response({P{"1", "1"}}, Json::array({Json{{"id", "1"}, {"title", "A"}}}))));
  auto* scroll = page->GetNode().Find("Scroll")->GetComponent<engine::ScrollRect>();
  scroll->OnBeginDrag(*std::make_unique<engine::PointerEventData>());
  auto& content = *scroll->Content();
  for (float y = 10; y <= GetParam().pull; y += 10) {
    content.Rect().anchoredPosition.y = y;
    content.MarkLayoutDirty();
    Frame();
  }
  EXPECT_NEAR(parts.reloader->indicator->Opacity(), GetParam().opacity, 0.03f);
  EXPECT_EQ(parts.reloader->animation->Spinning(), GetParam().pull > 400);
  down = false;
  scroll->OnEndDrag(*std::make_unique<engine::PointerEventData>());
  Frame();
  Frame();
  EXPECT_EQ(http.sent.size(), GetParam().reload ? 2u : 1u);
  EXPECT_FALSE(parts.reloader->needCheckReload);
  if (GetParam().reload) {
    // The reload is seen being waited for, until its reply.
    EXPECT_FLOAT_EQ(parts.reloader->indicator->Opacity(), 1);
    EXPECT_TRUE(parts.reloader->animation->Spinning());
    EXPECT_FALSE(home->PreloaderShown());  // one indicator, not a second over the page
    EXPECT_TRUE(home->needPreloder);
    Frame();
    EXPECT_FLOAT_EQ(parts.reloader->indicator->Opacity(), 1);
    Ok(1, Dump(Response({P{"1", "1"}}, Json::array({Json{{"id", "1"}, {"title", "A"}}}))));
    Frame();
    EXPECT_FALSE(parts.reloader->Reloading());
  }
  EXPECT_FLOAT_EQ(parts.reloader->indicator->Opacity(), 0);
  EXPECT_FALSE(parts.reloader->animation->Spinning());
}

INSTANTIATE_TEST_SUITE_P(Pulls, PullTest, ::testing::ValuesIn(kPulls),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace lumora::test
