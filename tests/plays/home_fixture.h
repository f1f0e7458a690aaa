/*
 * Sets up a working home page for tests and turns short play descriptions into back-end replies. A
 * test lists P values, Response wraps them with categories and adverts, and Reply hands the result
 * straight to the page's request component and runs a frame. Layout then reads the built panels
 * back as one line of text to compare. Tests of loading itself skip Reply and answer the requests
 * on the fake transport.
 */
#pragma once
#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/scene_links.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_context.h"
#include "media/media_hub.h"
#include "plays/home_builders.h"
#include "plays/home_page_play.h"
#include "plays/home_page_request.h"
#include "plays/home_reloader.h"
#include "plays/plays_data.h"
#include "plays/plays_panel.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"

namespace lumora::test {

// One play entry as the back end sends it.
struct P {
  // Tests fill this by position, so the order of the members matters: P{"9", "1", "1", "0", "100"}
  // is play 9 in category 1, finished, with start time 0 and finish time 100. A new member belongs
  // at the end.
  std::string id, category, finished = "0";
  std::string startTime = "0", finishTime = "0", allow = "1", partner = "", winner = "0";
  // Title, description and picture are derived from the id, so tests can expect texts such as
  // "Розыгрыш 105" for play 105. Every value but the picture list is sent as a string.
  Json ToJson() const {
    return Json{{"id", id},
                {"title", "Розыгрыш " + id},
                {"description", "Описание " + id},
                {"images", Json::array({"http://media/play" + id + ".jpg"})},
                {"rules", "Правила"},
                {"category_id", category},
                {"finished", finished},
                {"winner", winner},
                {"partner_id", partner},
                {"finish_time", finishTime},
                {"start_time", startTime},
                {"allow_register", allow}};
  }
};

inline Json Plays(const std::vector<P>& plays) {
  Json list = Json::array();
  for (const auto& p : plays) list.push_back(p.ToJson());
  return list;
}

inline Json Ads(int n) {
  Json list = Json::array();
  for (int i = 1; i <= n; ++i)
    list.push_back(
        Json{{"video", fmt::format("http://media/ad{}.jpg", i)}, {"link", "l"}, {"description", "d"}});
  return list;
}

// The real home page (templates included) on a titled page, over a fake transport.
class HomeFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();  // the canvas, as the app's hub makes it
    scene->AddLateHook([this] { engine::UiLayout::Run(scene->Root()); });
    // These two flags are static and outlive a test. Left over from an earlier one, they could
    // change whether OnInit sends a request.
    HomePageRequest::IsLoaded = false;
    Server::IsNeedReloadHomeContent = false;
    data = &Add<PlaysData>("Services");
    links = &data->GetNode().AddComponent<SceneLinks>();
    page = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::MeinMenu, "Розыгрыши", theme);
    // The page is built on the holders inside data, so data has to exist first.
    parts = BuildHomePage(page->GetNode(), data->allPlays, data->myPlays, data->categories, theme);
    page->GetNode().SetActive(true);  // pages start hidden
    home = parts.request;
    ASSERT_NE(home, nullptr);
    home->OnOpenPlay.Listen([this](const std::string& id) { opened.push_back(id); });
    Frame();
  }
  void TearDown() override { RequestFixture::TearDown(); }

  // Handles a reply as the component would, then lets layout run.
  void Reply(const Json& response) {
    home->ProcessReply(response);
    Frame();
  }
  static Json Response(const std::vector<P>& plays, const Json& categories, int ads = 0) {
    return Json{{"play_videos", Ads(ads)}, {"play_categories", categories}, {"plays", Plays(plays)}};
  }
  static Json Cats(std::initializer_list<std::pair<const char*, const char*>> cats) {
    Json list = Json::array();
    for (auto& [id, title] : cats) list.push_back(Json{{"id", id}, {"title", title}, {"highlight", "0"}});
    return list;
  }

  // "Title:1,2,ad,3 | Title:..." for the panels on the page, in order.
  std::string Layout() const {
    std::string out;
    for (auto* panel : home->addedPlayLines) {
      if (!out.empty()) out += " | ";
      out += (panel->CategoryName ? panel->CategoryName->GetText() : "?") + ":";
      bool first = true;
      for (auto* node : panel->plays) {
        if (!first) out += ",";
        first = false;
        // Adverts share the row with the cards but have no HomePagePlay, which is how they are
        // told apart. The id comes from info, so cards whose widgets are not built yet are listed
        // too.
        auto* card = node->GetComponent<HomePagePlay>();
        out += card ? card->info->plays_id : "ad";
      }
    }
    return out;
  }

  ui::Theme theme;
  PlaysData* data = nullptr;
  SceneLinks* links = nullptr;
  PageWithSubPages* page = nullptr;
  HomePageParts parts;
  HomePageRequest* home = nullptr;
  std::vector<std::string> opened;
};

}  // namespace lumora::test
