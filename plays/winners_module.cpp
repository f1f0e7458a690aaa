// Winners, rewards and delivery of prizes.
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "plays/delivery_request.h"
#include "plays/plays_data.h"
#include "plays/plays_holder.h"
#include "plays/reward_request.h"
#include "plays/win_controller.h"
#include "plays/winners_builders.h"
#include "plays/winners_page.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;

// The signed-in user's won plays above the list; a tile opens the delivery form for its play.
void FillMyWins(const WinnersPageParts& parts, const ui::Theme& theme, const WinnersLayout& layout,
                SceneLinks& links) {
  engine::Node& row = *parts.myWinsRow;
  for (const auto& old : row.Children()) {
    // Tiles whose destruction is still pending remain among the children; an earlier fill has
    // already renamed and hidden them.
    if (old->IsDestroyPending()) continue;
    // The old nodes outlive this call, and a new tile for the same play takes the same name.
    old->SetName("Destroyed");
    old->SetActive(false);
    old->Destroy();
  }
  std::vector<PlayPtr> wins;
  // Without PlaysData the list stays empty, and the whole block is hidden below.
  if (auto* data = PlaysData::Of(row)) wins = data->myPlays.GetWinnedPlays();
  for (const auto& play : wins) {
    auto& tile = BuildWinTile(row, play->plays_id, theme, layout);
    if (tile.Title) tile.Title->SetText(play->plays_title);
    tile.SetPhoto(play->plays_image.empty() ? std::string() : play->plays_image.front());
    tile.onClick = [&links](const std::string& playId) { links.openDelivery(playId); };
  }
  // The page's column moves the list below the wins, or up when there are none.
  parts.myWins->SetActive(!wins.empty());
  parts.myWins->MarkLayoutDirty();
}

}  // namespace

void BuildWinnersScene(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  // Static, so that the OnShow lambda below can use it after this function has returned, without
  // capturing it.
  static const WinnersLayout layout;

  SceneLinks& links = parts.links;
  {
    PageWithSubPages& page = parts.Page(ScreenType::Delivery, "Доставка");
    DeliveryRequest& delivery = BuildDeliveryForm(page.GetNode(), theme);
    UIController* hub = &parts.hub;
    links.Keep(links.initDelivery.Provide(
        delivery.Guard([d = &delivery](const std::string& playId) { d->Init(playId); })));
    // Does what initDelivery does and also opens the page; the form gets its play before the page
    // is shown.
    links.Keep(links.openDelivery.Provide(delivery.Guard([d = &delivery, hub](const std::string& playId) {
      d->Init(playId);
      hub->ShowPage(ScreenType::Delivery, false);
    })));
  }

  {
    PageWithSubPages& page = parts.Page(ScreenType::Winners, "Победители");
    WinnersPageParts winners = BuildWinnersPage(page.GetNode(), theme, layout);
    GetWinners* request = winners.request;
    // Runs at each show of the page, so the wins are rebuilt and the list is requested anew. The
    // parts are captured by value, since the local variable is gone by then.
    page.OnShow.Listen(request->Guard([winners, &theme, request, &links] {
      FillMyWins(winners, theme, layout, links);
      request->Load();
    }));
  }

  auto& reward = parts.services.AddComponent<RewardRequest>();
  reward.needPreloder = false;
}

}  // namespace lumora
