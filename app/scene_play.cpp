// The play page: details, registration flow, teams and progress.
#include "app/scene_parts.h"

#include "community/comments_page.h"
#include "core/premium_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "plays/agreement_request.h"
#include "plays/home_hooks.h"
#include "plays/play_info_builders.h"
#include "plays/play_info_hooks.h"
#include "plays/play_info_request.h"
#include "plays/plays_data.h"
#include "ui/ui_controller.h"

namespace lumora {

// Everything here hangs on the PlayInfo page being in the map and the shell having a popup layer;
// without either one, the function logs and leaves the hub and hooks untouched. The request and
// agreement objects come from BuildPlayInfoPage, and the later steps only connect them to data,
// events and callbacks.
void BuildPlayScene(SceneParts& parts) {
  auto it = parts.pages.find(PageBase::ScreenType::PlayInfo);
  if (it == parts.pages.end() || !parts.shell.popups) {
    engine::Log("[LOG][PLAY] no play page to build");
    return;
  }
  PageWithSubPages& page = *it->second;
  PlayInfoPageParts built = BuildPlayInfoPage(page.GetNode(), *parts.shell.popups, parts.theme);
  GetPlayInfoRequest& request = *built.request;
  // The request keeps pointers to the play lists, not copies, so their owner must outlive it. A
  // PlaysData component on the services node wins; otherwise the pointers held by HomeHooks at
  // this moment are taken.
  if (auto* data = parts.services.GetComponent<PlaysData>()) {
    request.AllPlays = &data->allPlays;
    request.MyPlays = &data->myPlays;
  } else {
    request.AllPlays = HomeHooks::Get().allPlays;
    request.MyPlays = HomeHooks::Get().myPlays;
  }
  request.comments = page.GetNode().GetComponent<CommentsPageController>();

  BindOutcomes(built);
  request.OnSizeUpdate.Listen(request.Guard([&page] { page.GetNode().MarkLayoutDirty(); }));
  // The hook is looked up when the event fires, so an openProfile installed after this function
  // still takes over from the page switch below.
  request.OnOpenProfileEvent.Listen([](const std::string& userId) {
    if (auto& open = PlayInfoHooks::Get().openProfile) {
      open(userId);
      return;
    }
    engine::Logf("[LOG][PLAY] open profile {}", userId);
    if (UIController::instance) UIController::instance->ShowPage(PageBase::ScreenType::Profile, false);
  });

  UIController& hub = parts.hub;
  GetPlayInfoRequest* r = &request;
  hub.reloadPlay = request.Guard([r](const std::string& playId) { r->RequestInfo(playId); });
  hub.clearWaitingPlay = [] { GetPlayInfoRequest::waitingForOpenPlayID.clear(); };
  hub.openPlayToAnswer = request.Guard([r](const std::string& playId, const std::string& commentId) {
    r->RequestInfo(playId);
    r->SetCommentId(commentId);
  });

  auto& hooks = PlayInfoHooks::Get();
  UIController* hubPtr = &hub;
  // A share hook that is already set is kept. The default ignores its third argument and adds the
  // team only when there is one: play 42 with team code 7 ends in "42?team=7", and without a code
  // in just "42".
  if (!hooks.sharePlay)
    hooks.sharePlay = [hubPtr](const std::string& playId, const std::string& title, const std::string&,
                               const std::string& teamCode) {
      std::string text = title + "\nlumora://play/" + playId;
      if (!teamCode.empty()) text += "?team=" + teamCode;
      hubPtr->Share(text);
    };
  if (!hooks.tutorialHint)
    hooks.tutorialHint = [](const std::string& hint) { engine::Log("[LOG][TUTORIAL] hint " + hint); };

  GetAgreementListRequest* agreement = built.agreement;
  page.OnShow.Listen(agreement->Guard([agreement] {
    agreement->GetLink();
    // Whether the user's registrations skip the advert is read afresh for each play.
    if (auto* premium = PremiumController::Get()) premium->GetPremiumUntil();
  }));
}

}  // namespace lumora
