// Winners, rewards and delivery of prizes.
#include "app/scene_parts.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "plays/delivery_request.h"
#include "plays/home_hooks.h"
#include "plays/plays_holder.h"
#include "plays/reward_request.h"
#include "plays/win_controller.h"
#include "plays/win_hooks.h"
#include "plays/winners_builders.h"
#include "plays/winners_page.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;

// The signed-in user's won plays above the list; a tile opens the delivery form for its play.
void FillMyWins(const WinnersPageParts& parts, const ui::Theme& theme, const WinnersLayout& layout,
                float listTop) {
  engine::Node& row = *parts.myWinsRow;
  // A destroyed tile can stay among the children for a while, hence the pending check. Renaming
  // and hiding each old tile first keeps it from showing beside the new ones until it is gone.
  for (const auto& old : row.Children()) {
    if (old->IsDestroyPending()) continue;
    old->SetName("Destroyed");
    old->SetActive(false);
    old->Destroy();
  }
  // With no myPlays list the vector stays empty, which is handled like a user without wins: the
  // section is hidden and the list moves up.
  std::vector<PlayPtr> wins;
  if (auto* mine = HomeHooks::Get().myPlays) wins = mine->GetWinnedPlays();
  for (const auto& play : wins) {
    auto& tile = BuildWinTile(row, play->plays_id, theme, layout);
    if (tile.Title) tile.Title->SetText(play->plays_title);
    tile.SetPhoto(play->plays_image.empty() ? std::string() : play->plays_image.front());
    // The hook is read at the click, not when the tile is built, and an empty hook makes the click
    // do nothing.
    tile.onClick = [](const std::string& playId) {
      if (auto open = WinHooks::Get().openDelivery) open(playId);
    };
  }
  parts.myWins->SetActive(!wins.empty());
  // The list starts below the wins row only when there is one. With listTop 80 and a row height of
  // 200 it starts at 280, or at 80 without wins.
  parts.scroll->Rect() = engine::RectTransform::Fill(0, listTop + (wins.empty() ? 0 : layout.myWinsHeight), 0,
                                                        theme.bottomMenuHeight);
  parts.scroll->MarkLayoutDirty();
}

}  // namespace

void BuildWinnersScene(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  // Static because the OnShow callback below uses it long after this function has returned.
  static const WinnersLayout layout;

  if (auto it = parts.pages.find(ScreenType::Delivery); it != parts.pages.end()) {
    PageWithSubPages& page = *it->second;
    DeliveryRequest& delivery = BuildDeliveryForm(page.GetNode(), theme);
    UIController* hub = &parts.hub;
    WinHooks::Get().initDelivery = delivery.Guard([d = &delivery](const std::string& playId) { d->Init(playId); });
    // Unlike initDelivery, this also switches the page. Init runs first, so the form already has
    // its play when the page is shown.
    WinHooks::Get().openDelivery = delivery.Guard([d = &delivery, hub](const std::string& playId) {
      d->Init(playId);
      hub->ShowPage(ScreenType::Delivery, false);
    });
  }

  if (auto it = parts.pages.find(ScreenType::Winners); it != parts.pages.end()) {
    PageWithSubPages& page = *it->second;
    WinnersPageParts winners = BuildWinnersPage(page.GetNode(), theme, layout);
    GetWinners* request = winners.request;
    const float listTop = theme.titleSize * 2;
    // The tiles are rebuilt on each show, so wins added since the last visit appear. The page
    // parts are copied into the callback, but the theme is held by reference and must outlive the
    // page.
    page.OnShow.Listen(request->Guard([winners, &theme, listTop, request] {
      FillMyWins(winners, theme, layout, listTop);
      request->Load();
    }));
    request->OnOpenProfileEvent.Listen([](const std::string& userId) {
      engine::Logf("[LOG][WINNERS] open the profile of user {}", userId);
    });
  }

  // The component sits on the services node rather than on a page, so it exists even when neither
  // page above was found.
  auto& reward = parts.services.AddComponent<RewardRequest>();
  reward.needPreloder = false;
}

}  // namespace lumora
