// The wheel popup: loading the sectors, the spin round trip, the landing and the pointer ticks.
#include <cmath>

#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "tests/plays/wheel_fixture.h"

namespace lumora::test {
namespace {

// How long a full spin lasts. Tests wait a little less or a little more than this to look at the
// wheel before and after it stops.
constexpr double kSpinSeconds = WheelOfFortunePopup::kPhase1Seconds + WheelOfFortunePopup::kPhase2Seconds;

// --- Where the wheel comes to rest ---

struct LandingCase {
  std::string name;
  int prizeCount;
  int winner;          // index into the prize list
  int expectedSector;  // the highest sector that carries the winner
};

void PrintTo(const LandingCase& c, std::ostream* os) { *os << c.name; }

// The first twelve cases give each sector its own prize, so the winner's index is also the sector.
// The others repeat prizes, where several sectors carry the winner and the highest one is
// expected.
std::vector<LandingCase> LandingCases() {
  std::vector<LandingCase> cases;
  for (int s = 0; s < wheel::kSectors; ++s)
    cases.push_back({fmt::format("TwelvePrizesSector{}", s), 12, s, s});
  // Fewer prizes than sectors repeat from the start: five fill 0-4, 5-9, then 10 and 11.
  cases.push_back({"FivePrizesSecondLandsOnSector11", 5, 1, 11});
  // Prize 4 of five sits on sectors 4 and 9; its next place would be 14, past the last sector.
  cases.push_back({"FivePrizesFifthLandsOnSector9", 5, 4, 9});
  // Seven prizes fill sectors 0-6, then prizes 0-4 fill 7-11, so prize 3 is on 3 and 10.
  cases.push_back({"SevenPrizesFourthLandsOnSector10", 7, 3, 10});
  // A single prize is on all twelve sectors, so the highest is 11.
  cases.push_back({"OnePrizeLandsOnTheLastSector", 1, 0, 11});
  return cases;
}

class WheelLandingTest : public WheelFixture, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(WheelLandingTest, RestsOnTheHighestSectorOfThePrize) {
  const LandingCase& c = GetParam();
  // An ASSERT inside OpenWith leaves only that helper. This wrapper ends the test as well, so
  // nothing below runs on a popup that never loaded.
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(c.prizeCount)));
  SpinWith(Json{{"answer", "Вы выиграли!"}, {"prize_id", fmt::format("p{}", c.winner)}});
  // A sector is 30 degrees wide and the wheel rests on its middle: sector 0 at 15 degrees, sector
  // 11 at 345.
  const double angle = 15.0 + 30.0 * c.expectedSector;
  EXPECT_FLOAT_EQ(wheel->winAngle, angle);
  EXPECT_EQ(wheel->prize, fmt::format("Приз {}", c.winner));

  // Half a second before the end the wheel must still turn and no result may show. The next wait
  // of one second carries the clock half a second past the end.
  Wait(kSpinSeconds - 0.5);
  EXPECT_TRUE(wheel->IsSpinning());
  EXPECT_FALSE(ShellShowed("Ура!")) << "the result came before the wheel stopped";
  Wait(1);
  EXPECT_FALSE(wheel->IsSpinning());
  // Thirteen full turns and the landing angle, from rest at 0.
  EXPECT_DOUBLE_EQ(wheel->wheel->Turned(), 4680.0 + angle);
  // Turned keeps the whole distance while Z is folded into one turn. 4680 is 13 times 360, so only
  // the landing angle is left, within rounding.
  EXPECT_NEAR(wheel->wheel->Z(), angle, 1e-9);
  EXPECT_EQ(wheel::SectorUnderPointer(wheel->wheel->Z()), c.expectedSector);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Ура!");
  EXPECT_EQ(shell.popups[0].infoText, "Вы выиграли!");
}

INSTANTIATE_TEST_SUITE_P(Sectors, WheelLandingTest, ::testing::ValuesIn(LandingCases()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// The art and the landing agree: the sector painted under the pointer at the landing angle is the
// sector that was meant.
TEST(WheelArtTest, TheLandingAngleOfEachSectorBringsItsPaintUnderThePointer) {
  const int size = 240;
  engine::DecodedImage disc = wheel::RenderDisc(size);
  for (int s = 0; s < wheel::kSectors; ++s) {
    // Turning the wheel counter-clockwise by the angle brings the point that lay that far
    // clockwise from the top under the pointer.
    const double a = wheel::SectorAngle(s) * 3.14159265358979 / 180.0, r = size * 0.3;
    // Image y grows downwards, so the cosine is subtracted. For sector 0 the angle is 15 degrees
    // and r is 72, which gives the pixel x 138, y 50: right of the centre and near the top.
    const int x = static_cast<int>(size / 2.0 + r * std::sin(a)),
              y = static_cast<int>(size / 2.0 - r * std::cos(a));
    // Pixels lie row by row with four bytes each. Only the first three, the colour, are compared.
    const uint8_t* p = &disc.rgba[(static_cast<size_t>(y) * size + x) * 4];
    const engine::Color want = wheel::SectorColor(s);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{want.r, want.g, want.b}))
        << "sector " << s;
    // SectorAtPoint takes an offset from the disc's centre, not a pixel position, so half the size
    // is taken off both coordinates.
    EXPECT_EQ(wheel::SectorAtPoint({static_cast<float>(x - size / 2.0), static_cast<float>(y - size / 2.0)}),
              s);
    EXPECT_EQ(wheel::SectorUnderPointer(wheel::SectorAngle(s)), s);
  }
  // Angles outside one turn must fold back: 360 is 0 again, 5025 is thirteen turns and 345, and
  // -15 is also 345, which lies in sector 11.
  EXPECT_EQ(wheel::SectorUnderPointer(360.0), 0);
  EXPECT_EQ(wheel::SectorUnderPointer(4680.0 + 345.0), 11);
  EXPECT_EQ(wheel::SectorUnderPointer(-15.0), 11);
}

// --- Loading the sectors ---

class WheelPopupTest : public WheelFixture {};

TEST_F(WheelPopupTest, LoadingAsksForTheStoredWheelAndFillsTitleAndSectors) {
  AppData::SetWheelId("7");
  hub->TryShowWheelOfFortune(false);
  Frame();
  const size_t i = Only();
  EXPECT_TRUE(IsGet(i));
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"wheel_id", "7"}}));
  EXPECT_EQ(LiveIndicators(popup->GetNode()), 0) << "the wheel shows no preloader";
  int loaded = 0;
  // Listening starts while the request is still unanswered, so the count covers exactly the reply
  // given below.
  wheel->OnGetwheel.Listen([&] { ++loaded; });
  Ok(i, Json{{"title", "Колесо удачи"}, {"prizes", Prizes(5, 2)}}.dump());
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(wheel->canWeTurn);
  EXPECT_EQ(wheel->wheelTitle->GetText(), "Колесо удачи");
  EXPECT_EQ(SectorIds(), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4", "p0", "p1", "p2", "p3", "p4",
                                                   "p0", "p1"}));
  for (size_t s = 0; s < wheel->wheelItems.size(); ++s) {
    const auto& item = wheel->wheelItems[s];
    EXPECT_FLOAT_EQ(item.angle, 15.0f + 30.0f * static_cast<float>(s));
    // Prizes 0, 2 and 4 have pictures: their titles make room for them.
    const bool picture = (s % 5) % 2 == 0;
    // Sector 7 repeats prize 2 and shows a picture, while sector 6 repeats prize 1 and shows none.
    // The picture follows the prize, not the sector number.
    EXPECT_EQ(item.ImageHolder->ActiveSelf(), picture) << s;
    EXPECT_EQ(item.Title->GetNode().Rect().sizeDelta.x, picture ? 500 : 700) << s;
    EXPECT_EQ(item.Title->GetNode().Rect().sizeDelta.y, 100) << s;
    if (picture) {
      EXPECT_EQ(item.Image->CurUrl(), fmt::format("http://media/prize{}.png", s % 5)) << s;
    }
  }
}

// Feeds InitContent directly with an empty list, a string, a null and a missing key. None of them
// may clear or change the sectors already filled.
TEST_F(WheelPopupTest, AnEmptyOrBrokenPrizeListLeavesTheSectorsAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(12)));
  const auto before = SectorIds();
  for (const Json& prizes : {Json::array(), Json("not a list"), Json(nullptr)}) {
    wheel->InitContent(Json{{"title", "x"}, {"prizes", prizes}});
    EXPECT_EQ(SectorIds(), before) << prizes.dump();
  }
  wheel->InitContent(Json{{"title", "x"}});
  EXPECT_EQ(SectorIds(), before);
}

TEST_F(WheelPopupTest, AnEntryThatIsNotAMapStopsTheFilling) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(12)));
  Json prizes = Prizes(3);
  prizes.push_back("broken");
  wheel->InitContent(Json{{"title", "x"}, {"prizes", prizes}});
  auto ids = SectorIds();
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
            (std::vector<std::string>{"p0", "p1", "p2", "p3"}))
      << "sectors 0-2 refilled, sector 3 left as it was";
  EXPECT_EQ(ids[3], "p3");
  // Sector 11 still has its id from the first load, so filling ends at the broken entry rather
  // than skipping it and repeating the list over the remaining sectors.
  EXPECT_EQ(ids[11], "p11");
}

TEST_F(WheelPopupTest, AWheelReplyPutsTheWheelBackToRest) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(12)));
  wheel->wheel->SetZ(1234);
  wheel->InitContent(Json{{"title", "x"}, {"prizes", Prizes(2)}});
  // Turned is checked rather than Z because whole turns must go too: a landing is counted as 4680
  // degrees plus the sector's angle from 0.
  EXPECT_EQ(wheel->wheel->Turned(), 0);
}

// --- The spin round trip ---

TEST_F(WheelPopupTest, SpinSendsTheLoadedWheelOnceAndClearsTheGrantAtOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(6)));
  // The mini wheel has to be visible first, otherwise its hiding after the spin could not be seen.
  AppData::SetisWheeLocked(false);
  mini->CheckWheel();
  ASSERT_TRUE(mini->GetNode().ActiveSelf());
  AppData::SetWheelId("9");  // a later grant must not change the wheel being spun

  Press("Body/SpinBtn");
  // Only the spin is pending here, since OpenWith has already answered get_wheel. It carries wheel
  // 7, the id the popup was loaded with, although AppData now holds 9.
  const size_t i = Only();
  EXPECT_FALSE(IsGet(i));
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"wheel_id", "7"}}));
  EXPECT_FALSE(wheel->canWeTurn);
  EXPECT_EQ(AppData::WheelId(), "");
  EXPECT_FALSE(mini->GetNode().ActiveSelf()) << "the mini wheel hides once the spin is sent";

  Press("Body/SpinBtn");
  EXPECT_EQ(Pending().size(), 1u) << "a second press before the reply sends nothing";
  Ok(i, Json{{"answer", "Вы выиграли 10 монет!"}, {"prize_id", "p1"}, {"new_coins_value", 110}}.dump());
  EXPECT_TRUE(wheel->IsSpinning());
  Wait(1);
  Press("Body/SpinBtn");
  // The two transfers are get_wheel and the spin. Unlike Pending, http.sent also counts those
  // already answered.
  EXPECT_EQ(http.sent.size(), 2u) << "a press while the wheel turns sends nothing";
  Wait(kSpinSeconds);
  ASSERT_TRUE(ShellShowed("Ура!"));
  // Closing the result closes the wheel.
  shell.Press(shell.popups.size() - 1);
  Frame();
  EXPECT_FALSE(popup->IsShown());
}

// A spin reply that names no sector on the wheel, with the text the user must then see.
struct BadSpinCase {
  std::string name;
  Json reply;
  std::string expectedText;
};

void PrintTo(const BadSpinCase& c, std::ostream* os) { *os << c.name; }

class WheelBadSpinTest : public WheelFixture, public ::testing::WithParamInterface<BadSpinCase> {};

// Turning to some other sector would show a prize that was not won: the user is told instead,
// and the wheel stays usable.
TEST_P(WheelBadSpinTest, APrizeOnNoSectorIsToldAndTheWheelStaysUsable) {
  const BadSpinCase& c = GetParam();
  // Five prizes give the ids p0 to p4, which repeat over the sectors, so p99 is on none of them.
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(5)));
  SpinWith(c.reply);
  EXPECT_FALSE(wheel->IsSpinning());
  // This reply gives the right to turn back, unlike a spin that ends in an error, after which
  // canWeTurn stays false.
  EXPECT_TRUE(wheel->canWeTurn);
  EXPECT_EQ(wheel->wheel->Turned(), 0);
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Колесо фортуны");
  EXPECT_EQ(shell.popups[0].infoText, c.expectedText);
  EXPECT_TRUE(popup->IsShown());
  // Waits longer than a whole spin, so a result popup that was merely delayed would be caught as
  // well.
  Wait(kSpinSeconds + 1);
  EXPECT_FALSE(ShellShowed("Ура!"));
  // Usable: the button sends again.
  Press("Body/SpinBtn");
  EXPECT_EQ(Pending().size(), 1u);
}

const std::string kNoSector = "Не удалось показать выигрыш на колесе: такого приза нет среди секторов.";

// The server's answer follows the fixed sentence on a new line, and without an answer the sentence
// stands alone. In PrizeIdAsListNoAnswer the id p1 does exist on the wheel, but inside a list it
// does not count as a prize id.
INSTANTIATE_TEST_SUITE_P(
    Replies, WheelBadSpinTest,
    ::testing::Values(
        BadSpinCase{"UnknownPrize", Json{{"answer", "Вы выиграли 3 монеты!"}, {"prize_id", "p99"}},
                    kNoSector + "\nВы выиграли 3 монеты!"},
        BadSpinCase{"NoPrizeId", Json{{"answer", "Приз"}}, kNoSector + "\nПриз"},
        BadSpinCase{"PrizeIdAsListNoAnswer", Json{{"prize_id", Json::array({"p1"})}}, kNoSector},
        BadSpinCase{"EmptyReply", Json::object(), kNoSector}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

// Sending the spin has already cleared the grant and canWeTurn, and the error restores neither.
// The spin button therefore stays dead, and the close button must still work.
TEST_F(WheelPopupTest, AFailedSpinLeavesTheWheelClosableOnly) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(5)));
  Press("Body/SpinBtn");
  Error(Only(), 11);
  EXPECT_FALSE(wheel->canWeTurn);
  EXPECT_FALSE(wheel->IsSpinning());
  EXPECT_EQ(AppData::WheelId(), "");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, Server::GetErrorDescription(11));
  Press("Body/SpinBtn");
  EXPECT_EQ(http.sent.size(), 2u);
  Press("Body/CloseBtn");
  EXPECT_FALSE(popup->IsShown());
}

// The first reply has fields that would fill sectors or start a spin, but belongs to another
// operation. The second has the right operation and no body. Neither may change anything or show a
// message.
TEST_F(WheelPopupTest, RepliesOfOtherOperationsAreIgnored) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(5)));
  const auto before = SectorIds();
  auto reply = std::make_shared<const Json>(Json{{"prizes", Prizes(2)}, {"prize_id", "p0"}, {"answer", "x"}});
  wheel->Respond({OpCode::get_notifications, reply});
  wheel->Respond({OpCode::get_wheel, nullptr});
  EXPECT_EQ(SectorIds(), before);
  EXPECT_FALSE(wheel->IsSpinning());
  EXPECT_TRUE(shell.popups.empty());
}

// --- The card ---

TEST_F(WheelPopupTest, ALongTitlePushesTheWheelAndTheButtonsDownAndTheCardHoldsThemAll) {
  engine::SetUiCanvasSize({720, 1280});
  scene->Root().Rect() = engine::RectTransform::Fill();
  engine::Node& body = *popup->GetNode().Find("Body");
  // Returns the rectangles in a fixed order that the checks below index by number: title, wheel,
  // spin button, close button, card, pointer. The popup is activated directly, so no wheel is
  // requested, and the layout is rebuilt after each title change before anything is measured.
  auto laidOut = [&](const std::string& title) {
    wheel->wheelTitle->SetText(title);
    popup->GetNode().SetActive(true);
    engine::UiLayout::Rebuild(popup->GetNode());
    std::vector<engine::Rect> r;
    for (const char* path : {"Title", "Wheel", "SpinBtn", "CloseBtn"})
      r.push_back(engine::WorldRect(*body.Find(path)));
    r.push_back(engine::WorldRect(body));
    r.push_back(engine::WorldRect(*body.Find("Wheel/Pointer")));
    return r;
  };
  const auto shortTitle = laidOut("Колесо фортуны");
  const auto longTitle =
      laidOut("Колесо фортуны: крутите каждый день и выигрывайте монеты, призы и ещё одну попытку");
  for (const auto& r : {shortTitle, longTitle}) {
    const engine::Rect &title = r[0], &disc = r[1], &spin = r[2], &close = r[3], &card = r[4],
                       &pointer = r[5];
    EXPECT_FLOAT_EQ(disc.w, disc.h) << "the disc stays round";
    EXPECT_LE(title.y + title.h, pointer.y) << "the pointer's head clears the title";
    EXPECT_LT(pointer.y, disc.y) << "the pointer stands over the rim";
    EXPECT_LE(disc.y + disc.h, spin.y);
    EXPECT_LE(spin.y + spin.h, close.y);
    EXPECT_GE(card.y, 0);
    EXPECT_LE(close.y + close.h, card.y + card.h);
  }
  // Index 0 is the title and 4 the card. The first check makes sure that the long title really
  // takes more height, without which the card's growth would prove nothing.
  EXPECT_GT(longTitle[0].h, shortTitle[0].h);
  EXPECT_GT(longTitle[4].h - shortTitle[4].h, 0) << "the card grew with its title";
}

// --- Pointer ticks ---

TEST_F(WheelPopupTest, TicksAreRateLimitedAndALateChangeIsTickedOnALaterStep) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(12)));
  auto* rotor = wheel->wheel;
  const double t0 = clock.Now();
  // Puts the last tick a full second back, so the rate limit cannot hold up the first change of
  // sector.
  wheel->lastWheelTick = t0 - 1;
  rotor->SetZ(45);  // sector 1
  wheel->OnWheelUpdate();
  ASSERT_EQ(wheel->pickerSound->PlayCount(), 1);
  EXPECT_EQ(wheel->prevSector, 1);
  EXPECT_EQ(haptics.size(), 1u);

  clock.Advance(0.05);
  rotor->SetZ(75);  // sector 2, inside the window
  wheel->OnWheelUpdate();
  EXPECT_EQ(wheel->pickerSound->PlayCount(), 1);
  // cursector follows the wheel at once, while prevSector moves only with a tick. The difference
  // between them keeps the missed change waiting for a later step.
  EXPECT_EQ(wheel->cursector, 2);
  EXPECT_EQ(wheel->prevSector, 1);

  clock.Advance(0.07);  // 0.12 s after the tick, still sector 2
  wheel->OnWheelUpdate();
  EXPECT_EQ(wheel->pickerSound->PlayCount(), 2);
  EXPECT_EQ(wheel->prevSector, 2);
  EXPECT_DOUBLE_EQ(wheel->lastWheelTick, clock.Now());

  // The window is long past here, so time alone does not cause a tick; the sector must differ as
  // well.
  clock.Advance(0.5);
  wheel->OnWheelUpdate();  // the same sector: no tick
  EXPECT_EQ(wheel->pickerSound->PlayCount(), 2);
}

TEST_F(WheelPopupTest, TheSpinTicksThePointerAtMostOncePerInterval) {
  ASSERT_NO_FATAL_FAILURE(OpenWith(Prizes(12)));
  SpinWith(Json{{"answer", "a"}, {"prize_id", "p4"}});
  float swing = 0;
  // Steps frame by frame instead of using one Wait, because the pointer swings out and back within
  // the spin and its lowest angle has to be caught on the way.
  for (double until = clock.Now() + kSpinSeconds + 0.5; clock.Now() < until;) {
    Frame();
    swing = std::min(swing, wheel->picker->angle);
  }
  // Makes sure there are enough ticks for the loop below to compare; with none or one it would
  // pass without checking anything.
  ASSERT_GT(haptics.size(), 20u);
  for (size_t k = 1; k < haptics.size(); ++k)
    EXPECT_GT(haptics[k] - haptics[k - 1], WheelOfFortunePopup::kTickInterval) << "tick " << k;
  // Sound and haptic belong to the same tick, so their counts must match over the whole spin.
  EXPECT_EQ(wheel->pickerSound->PlayCount(), static_cast<int>(haptics.size()));
  EXPECT_LT(swing, -30) << "the pointer swings on a tick";
  Wait(0.5);
  EXPECT_EQ(wheel->picker->angle, 0) << "and comes back";
}

}  // namespace
}  // namespace lumora::test
