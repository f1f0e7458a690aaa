#pragma once
#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "media/media_builders.h"
#include "media/media_hub.h"
#include "plays/winners_builders.h"
#include "plays/winners_page.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"

namespace lumora::test {

// One winner entry as the back end sends it.
inline Json WinnerEntry(int k, bool photo = true) {
  return Json{{"user_fio", fmt::format("Иванов {}", k)},
              {"city", "Казань"},
              {"play_date", "1709596800"},
              {"prize_title", fmt::format("Приз {}", k)},
              {"user_id", std::to_string(1000 + k)},
              {"photo", photo ? fmt::format("http://media/avatar{}.png", k) : std::string()}};
}
inline Json WinnersReply(int n) {
  Json list = Json::array();
  for (int k = 0; k < n; ++k) list.push_back(WinnerEntry(k));
  return Json{{"winners", list}};
}

// The real winners page over a fake transport; its view holds exactly five lines.
class WinnersFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    engine::SetUiCanvasSize({720, 1280});
    scene->Root().Rect() = engine::RectTransform::Fill();
    scene->AddLateHook([this] { engine::UiLayout::Run(scene->Root()); });
    MediaHub& hub = MediaHub::Get();
    hub = MediaHub{};
    hub.renderer = &renderer;
    hub.http = &http;
    InstallMediaTemplates(hub, theme);
    page = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::Winners, "Победители", theme);
    parts = BuildWinnersPage(page->GetNode(), theme, layout);
    page->GetNode().SetActive(true);
    winners = parts.request;
    Frame();
  }
  void TearDown() override {
    scene.reset();
    ImageLoader::ClearCache();
    MediaHub::Get() = MediaHub{};
    RequestFixture::TearDown();
  }

  void Reply(const Json& response) {
    winners->Respond(response);
    Frame();
  }
  // Releases a drag that pulled the list to `y` (below 0: past the bottom; above 1: past the top).
  void Pull(float y) {
    winners->Refresh({0, y});
    winners->StopDrag();
    Frame();
  }
  // Winner indexes of the current page's lines, in order.
  std::vector<int> PageIndexes() const {
    std::vector<int> out;
    for (auto* line : winners->addeditems) out.push_back(winners->winersIndexes.at(line));
    return out;
  }
  // Picture downloads started so far, by URL.
  std::vector<std::string> PictureRequests() const {
    std::vector<std::string> out;
    for (auto& s : http.sent)
      if (s.request.url.find("/avatar") != std::string::npos) out.push_back(s.request.url);
    return out;
  }

  engine::NullRenderer renderer;
  ui::Theme theme;
  // 1208 px of view / (226 + 10) = 5 lines.
  WinnersLayout layout{.itemHeight = 226, .dist = 10};
  PageWithSubPages* page = nullptr;
  WinnersPageParts parts;
  GetWinners* winners = nullptr;
};

}  // namespace lumora::test
