// The catalogue: panels per category, adverts between the cards, the finished panel.
#include "engine/ui/label.h"
#include "home_fixture.h"

namespace lumora::test {
namespace {

struct CatalogueCase {
  const char* name;
  std::vector<P> plays;
  Json categories;
  int ads;
  const char* layout;  // what the page shows, see HomeFixture::Layout
  int visiblePanels;
};

std::vector<P> Running(const char* category, int from, int count) {
  std::vector<P> out;
  for (int i = from; i < from + count; ++i) out.push_back({std::to_string(i), category});
  return out;
}

std::vector<P> Join(std::vector<P> a, const std::vector<P>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Json TwoCats() { return Json::array({Json{{"id", "1"}, {"title", "A"}}, Json{{"id", "2"}, {"title", "B"}}}); }

const CatalogueCase kCatalogueCases[] = {
    // distance (5 + 1) / 2 = 3: after the third card; the sixth never comes.
    {"TwoAdvertsFivePlays", Running("1", 1, 5), TwoCats(), 2, "A:1,2,3,ad,4,5", 1},
    // distance (2 + 1) / 4 = 0: no advert at all.
    {"MoreAdvertsThanPlays", Running("1", 1, 2), TwoCats(), 4, "A:1,2", 1},
    // The interleave runs on across panels.
    {"AdvertsAcrossPanels", Join(Running("1", 1, 2), Running("2", 3, 3)), TwoCats(), 2, "A:1,2 | B:3,ad,4,5",
     2},
    // Finished plays count in the distance ((5 + 1 + 1) / 3 = 2) but never advance the index.
    {"FinishedCountInDistanceOnly", Join(Running("1", 1, 5), {P{"9", "1", "1", "0", "100"}}), TwoCats(), 3,
     "A:1,2,ad,3,4,ad,5 | Завершившиеся:9", 2},
    // A category of finished plays only: its panel is hidden, its plays go to the finished panel.
    {"FinishedOnlyCategory", Join(Running("1", 1, 1), {P{"7", "2", "1"}, P{"8", "2", "1"}}), TwoCats(), 0,
     "A:1 | Завершившиеся:7,8", 2},
    // Finish times compare as text, latest first: "9..." before "1...".
    {"FinishTimesAsText",
     {P{"1", "1", "1", "0", "1000000000"}, P{"2", "1", "1", "0", "999999999"},
      P{"3", "1", "1", "0", "1500000000"}},
     TwoCats(),
     0,
     "Завершившиеся:2,3,1",
     1},
    // Other finished values, unknown categories and empty categories show nowhere.
    {"NowhereToShow", {P{"1", "1", "2"}, P{"2", "5"}, P{"3", "1"}}, TwoCats(), 0, "A:3", 1},
    {"NoPlays", {}, TwoCats(), 2, "", 0},
};

class CatalogueTest : public HomeFixture, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueTest, PanelsCardsAndAdverts) {
  const auto& c = GetParam();
  Reply(Response(c.plays, c.categories, c.ads));
  EXPECT_EQ(Layout(), c.layout);
  ASSERT_EQ(home->addedPlayLines.size(), static_cast<size_t>(c.visiblePanels));
  // The height counts the visible panels only; hidden ones leave the page.
  EXPECT_FLOAT_EQ(parts.catalogue->Rect().sizeDelta.y,
                  (home->PlayPanelDistance + home->PanelHeight) * c.visiblePanels);
  EXPECT_EQ(parts.catalogue->ChildCount(), static_cast<size_t>(c.visiblePanels));
  for (auto* panel : home->addedPlayLines) {
    const float n = static_cast<float>(panel->plays.size());
    EXPECT_FLOAT_EQ(panel->PlayConteiner->Rect().sizeDelta.x,
                    (panel->PlayWidth + panel->Distance) * n - panel->Distance);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CatalogueTest, ::testing::ValuesIn(kCatalogueCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(HomeFixture, FinishedPanelIsDimmedAndPlainCards) {
  Json cats = Json::array({Json{{"id", "1"}, {"title", "A"}, {"highlight", "1"}}});
  Reply(Response(
      {P{"1", "1"}, P{"2", "1", "1", std::to_string(static_cast<int64_t>(clock.UnixNow()) + 3600)}}, cats));
  ASSERT_EQ(home->addedPlayLines.size(), 2u);
  auto* running = home->addedPlayLines[0]->allPlays[0];
  auto* finished = home->addedPlayLines[1]->allPlays[0];
  EXPECT_FLOAT_EQ(home->addedPlayLines[0]->PlayConteiner->Opacity(), 1.0f);
  EXPECT_FLOAT_EQ(home->addedPlayLines[1]->PlayConteiner->Opacity(), 0.4f);
  // The highlighted category's cards wear the violet frame; the finished copies do not.
  EXPECT_TRUE(running->FrameViolet->ActiveSelf());
  EXPECT_FALSE(running->FrameFirst->ActiveSelf());
  EXPECT_FALSE(finished->FrameViolet->ActiveSelf());
  // No countdown on a finished card, even with a start ahead.
  EXPECT_EQ(finished->Desc->GetText(), "Описание 2");
  EXPECT_EQ(finished->info->start_time, "");
}

TEST_F(HomeFixture, CardCountdownComesFromTheHolderRecord) {
  clock.SetUnix(1'700'000'000);
  P p{"1", "1"};
  p.startTime = std::to_string(1'700'000'000 + 90 * 60);
  Reply(Response({p}, TwoCats()));
  auto* card = home->addedPlayLines.at(0)->allPlays.at(0);
  EXPECT_EQ(card->info->start_time, "");  // the copy holds none
  EXPECT_EQ(card->Desc->GetText(), "Описание 1\nОсталось  1 ч. 30 мин.");
}

TEST_F(HomeFixture, TappingACardOpensItsPlay) {
  Reply(Response({P{"4", "1"}, P{"5", "2", "1"}}, TwoCats()));
  home->addedPlayLines.at(0)->allPlays.at(0)->OnClick();
  home->addedPlayLines.at(1)->allPlays.at(0)->OnClick();
  EXPECT_EQ(opened, (std::vector<std::string>{"4", "5"}));
}

TEST_F(HomeFixture, AdvertCellsGoThroughTheHook) {
  std::vector<std::string> seen;
  links->Keep(links->decorateAdCell.Provide([&](engine::Node& cell, const Json& ad) {
    seen.push_back(cell.Name() + ":" + AsTextAt(ad, "video").value_or(""));
  }));
  Reply(Response(Running("1", 1, 5), TwoCats(), 2));
  EXPECT_EQ(seen, (std::vector<std::string>{"Ad:http://media/ad1.jpg"}));
}

TEST_F(HomeFixture, ReloadClearsThePageBeforeTheRequest) {
  Reply(Response(Running("1", 1, 3), TwoCats()));
  ASSERT_EQ(home->addedPlayLines.size(), 1u);
  home->ForceReload();
  EXPECT_TRUE(home->addedPlayLines.empty());
  Frame();
  EXPECT_EQ(parts.catalogue->ChildCount(), 0u);
  EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(HomeFixture, UpdateAllawRegisterFollowsTheHolder) {
  Reply(Response({P{"1", "1"}}, TwoCats()));
  auto* card = home->addedPlayLines.at(0)->allPlays.at(0);
  EXPECT_FALSE(card->Select->ActiveSelf());
  data->allPlays.GetById("1")->allow_register = "0";
  home->UpdateAllawRegister();
  EXPECT_TRUE(card->Select->ActiveSelf());
  EXPECT_EQ(card->info->allow_register, "0");
}

}  // namespace
}  // namespace lumora::test
