/*
 * Builds one complete play page per test and records what it does: scene link callbacks, outcome
 * events and the clipboard hook write into plain members that the tests compare. A typical test
 * prepares static state, for example with MakeMine(), then calls Open(), which sends the info
 * request, answers it with JSON usually made by Reply() and lets some time pass. SetUp() wires
 * services, page, ads and listeners before it activates the page. Several statics outlive a test,
 * so they are reset both before and after it.
 */
#pragma once
// The real play page (details, popups, progress and team blocks) over a fake transport.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "coins/ad_controller.h"
#include "coins/ads_settings.h"
#include "coins/yandex_ad_controller.h"
#include "core/premium_controller.h"
#include "core/scene_links.h"
#include "core/user_data.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "media/media_popup.h"
#include "plays/home_page_request.h"
#include "plays/instagram_popup.h"
#include "plays/play_advert_flow.h"
#include "plays/play_helpers.h"
#include "plays/play_info_builders.h"
#include "plays/play_info_request.h"
#include "plays/play_info_view.h"
#include "plays/play_quiz_flow.h"
#include "plays/play_registration_flow.h"
#include "plays/play_team_flow.h"
#include "plays/plays_holder.h"
#include "plays/progress_block.h"
#include "tests/coins/fake_ad_network.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"
#include "ui/pickers.h"
#include "ui/popup_base.h"

namespace lumora::test {

// The signed-in user of the page tests.
inline constexpr const char* kMe = "77";

// The raw pointers refer to nodes and components inside the scene tree, so they are valid from
// SetUp() until TearDown() resets the scene.
class PlayPageFixture : public RequestFixture {
 protected:
  void SetUp() override {
    // Runs first because the scene, http and clock used here come from the base fixture.
    RequestFixture::SetUp();
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();
    // Layout runs as a late hook, after the frame's other work, so changed texts and visibility
    // reach the rectangles only once a frame has passed.
    scene->AddLateHook([this] { engine::UiLayout::Run(scene->Root()); });
    MediaHub& hub = MediaHub::Get();
    // The hub is a singleton, so it is replaced by a fresh one before it is pointed at this
    // fixture's renderer and transport.
    hub = MediaHub{};
    hub.renderer = &renderer;
    hub.http = &http;
    InstallMediaTemplates(hub, theme);
    links = &scene->Root().CreateChild("Services").AddComponent<SceneLinks>();
    // Records the address instead of opening it, and returns true so that the caller sees a
    // successful opening.
    links->Keep(links->openUrl.Provide([this](const std::string& url) {
      opened.push_back(url);
      return true;
    }));
    links->Keep(links->tutorialHint.Provide([this](const std::string& hint) { hints.push_back(hint); }));
    HomePageRequest::MyPlaysChache.clear();
    GetPlayInfoRequest::waitingForOpenPlayID.clear();
    Server::IsNeedReloadHomeContent = false;
    Server::SetUserId(kMe);
    Server::SetIsUserHasFullyRegidtred(true);
    UserData::SetUserBalance(100);

    events = std::make_unique<engine::EventSystem>(*scene, &scene->Root());
    events->setClipboard = [this](const std::string& text) { clipboard = text; };
    popups = &scene->Root().CreateChild("Popups");
    popups->Rect() = engine::RectTransform::Fill();
    page = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::PlayInfo, "Розыгрыш", theme);
    parts = BuildPlayInfoPage(page->GetNode(), *popups, theme);
    BuildMediaPopup(*popups, theme);
    auto& adsNode = scene->Root().CreateChild("Ads");
    // The ad controllers run for real over a fake network with default settings; the links below
    // lead the page's ad calls to them.
    yandex = &adsNode.AddComponent<YandexAdController>(&network, AdsSettings{});
    ads = &adsNode.AddComponent<AdController>();
    ads->yandex = yandex;
    links->Keep(links->isAdReady.Provide(
        [this](const std::string& id, bool donate) { return ads->IsAdReady(id, donate); }));
    links->Keep(links->showRewardedVideo.Provide([this](std::function<void(bool)> done, const std::string& id,
                                                        bool donate, std::function<void()> onError) {
      ads->ShowRewardedVideo(std::move(done), id, donate, std::move(onError));
    }));
    request = parts.request;
    view = parts.view;
    registration = parts.registration;
    team = parts.team;
    advert = parts.advert;
    quiz = parts.quiz;
    request->AllPlays = &allPlays;
    request->MyPlays = &myPlays;
    // The page's own outcome handling is bound before the recorders, which are added as further
    // listeners and do not replace it.
    BindOutcomes(parts);
    // Makes a listener that appends a fixed name. Only the pointer is captured, which is fine for
    // the string literals passed here.
    auto note = [this](const char* name) { return [this, name] { outcomes.push_back(name); }; };
    request->OnOpen.Listen(note("Open"));
    request->OnStarted.Listen(note("Started"));
    request->OnFinished.Listen(note("Finished"));
    request->OnWaitForResults.Listen(note("WaitForResults"));
    request->OnWin.Listen(note("Win"));
    request->OnDeliveryOrdered.Listen(note("DeliveryOrdered"));
    request->OnTeamWin.Listen(note("TeamWin"));
    request->OnLose.Listen(note("Lose"));
    request->OnWinConsolationPrize.Listen([this](const std::string& text) {
      outcomes.push_back("Consolation");
      consolation = text;
    });
    // Activated last, when request, flows and listeners are all connected; the frame then gives
    // the page its first layout.
    page->GetNode().SetActive(true);
    Frame();
  }
  void TearDown() override {
    // Users go before what they use: the event system was built on the scene, and the scene's
    // components may use the image cache and the hub, which points at members of this fixture.
    events.reset();
    scene.reset();
    ImageLoader::ClearCache();
    MediaHub::Get() = MediaHub{};
    HomePageRequest::MyPlaysChache.clear();
    GetPlayInfoRequest::waitingForOpenPlayID.clear();
    Server::IsNeedReloadHomeContent = false;
    RequestFixture::TearDown();
  }

  int64_t Now() const { return static_cast<int64_t>(clock.UnixNow()); }
  // A simple play that starts in a day, open to the user.
  Json Reply(Json extra = Json::object()) const {
    Json r{{"title", "Смартфон"}, {"description", "Описание"}, {"rules", "Правила"},
           {"play_type", ""},     {"need_command", "0"},       {"start_date", std::to_string(Now() + 86400)},
           {"finished", "0"},     {"show_ads", "1"},           {"ad_video", ""},
           {"need_coins", "0"},   {"winners", Json::array()}};
    // Extra keys replace defaults or are added to them, but cannot remove one. A test for missing
    // keys passes its own object to Open().
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  }
  // Opens play 5 with the reply; the info request is the only one in flight.
  void Open(const Json& reply, const std::string& id = "5") {
    request->RequestInfo(id);
    Ok(Only(), reply.dump());
    // Gives work that is delayed after the reply time to finish before the test looks at the page.
    Wait(0.2);
  }
  // Adds to allPlays a record in which only the id and the title vary.
  void AddRecord(const std::string& id) {
    allPlays.AddPlay(id, "Игра " + id, "", {}, "", "1", "0", "0", "", "0", "", "0", "1", false);
  }
  // Has to be called before Open() to influence the outcome. The entry stays until the cache is
  // cleared in TearDown().
  void MakeMine(const std::string& id) { HomePageRequest::MyPlaysChache.push_back(id); }

  // Premium status as the back end reports it.
  PremiumController& Premium(bool premium, bool freeRegs) {
    auto& p = Add<PremiumController>("Premium");
    p.needPreloder = false;
    p.GetPremiumUntil();
    // The status is an end time in Unix seconds, sent as text: thirty days ahead for premium, "0"
    // for none. Only() needs this to be the single request in flight, so no other may be pending
    // when the helper is called.
    const std::string until = premium ? std::to_string(Now() + 30 * 86400) : "0";
    Ok(Only(),
       R"({"premium_until":")" + until + R"(","free_regs":")" + (freeRegs ? "2" : "0") +
           R"(","reward_for_friend":"1","reward_for_friend_premium":"2","daily_reward":"1","daily_reward_premium":"2"})");
    return p;
  }

  // The transfers of one operation, by index.
  std::vector<size_t> SentOf(OpCode op) const {
    // Looks through everything sent so far, answered or not, in sending order. The indices can be
    // passed to DataValue().
    std::vector<size_t> out;
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (Wire(i) == OpCodeIndex(op)) out.push_back(i);
    return out;
  }
  // Returns the first match. The marker for an absent key keeps it apart from a key sent with an
  // empty value.
  std::string DataValue(size_t i, const std::string& key) const {
    for (auto& [k, v] : DataOf(i))
      if (k == key) return v;
    return "<none>";
  }
  // Dereferences the instance without a check, so MediaShown() is the one to ask when the popup
  // may not exist.
  MediaPopup& Media() const { return *MediaPopup::Instance(); }
  bool MediaShown() const { return MediaPopup::Instance() && MediaPopup::Instance()->IsShown(); }
  // Needs at least one popup, since back() on an empty list is undefined.
  const InfoPopupData& LastPopup() const { return shell.popups.back(); }
  void Confirm() {
    // A failed ASSERT leaves this helper only; the calling test records the failure and carries
    // on.
    ASSERT_FALSE(shell.popups.empty());
    shell.Press(shell.popups.size() - 1);
    Frame();
  }

  engine::NullRenderer renderer;
  ui::Theme theme;
  std::unique_ptr<engine::EventSystem> events;
  engine::Node* popups = nullptr;
  PageWithSubPages* page = nullptr;
  PlayInfoPageParts parts;
  GetPlayInfoRequest* request = nullptr;
  // The page's view and flows, for what moved out of the request.
  PlayInfoView* view = nullptr;
  PlayRegistrationFlow* registration = nullptr;
  PlayTeamFlow* team = nullptr;
  PlayAdvertFlow* advert = nullptr;
  PlayQuizFlow* quiz = nullptr;
  // The request gets the addresses of these two lists in SetUp(), so a record added later is seen
  // by the page as well.
  PlaysHolder allPlays{"AllPlays"}, myPlays{"MyPlays"};
  FakeAdNetwork network;
  YandexAdController* yandex = nullptr;
  AdController* ads = nullptr;
  SceneLinks* links = nullptr;
  std::vector<std::string> outcomes, opened, hints;
  std::string consolation, clipboard;
};

}  // namespace lumora::test
