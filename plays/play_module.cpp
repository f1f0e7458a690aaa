// The play page: details, registration flow, teams and progress.
#include "core/object_comments.h"
#include "core/premium_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "plays/agreement_request.h"
#include "plays/play_helpers.h"
#include "plays/play_info_builders.h"
#include "plays/play_info_request.h"
#include "plays/plays_data.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {

// Builds the play page and offers its request to the rest of the scene through SceneLinks, so
// other pages can open or reload a play without knowing the page. The handlers refer to links and
// the hub, which therefore must outlive them.
void BuildPlayScene(SceneParts& parts) {
  PageWithSubPages& page = parts.Page(PageBase::ScreenType::PlayInfo, "Розыгрыш");
  SceneLinks& links = parts.links;
  PlayInfoPageParts built = BuildPlayInfoPage(page.GetNode(), *parts.shell.popups, parts.theme);
  GetPlayInfoRequest& request = *built.request;
  // The request only borrows these lists from PlaysData; without that component its pointers stay
  // as they were built.
  if (auto* data = parts.services.GetComponent<PlaysData>()) {
    request.AllPlays = &data->allPlays;
    request.MyPlays = &data->myPlays;
  }
  request.comments = links.attachComments(page.GetNode(), "play");

  BindOutcomes(built);
  request.OnSizeUpdate.Listen(request.Guard([&page] { page.GetNode().MarkLayoutDirty(); }));
  request.OnOpenProfileEvent.Listen(
      request.Guard([&links](const std::string& userId) { links.openProfile(userId); }));

  GetPlayInfoRequest* r = &request;
  links.Keep(
      links.reloadPlay.Provide(request.Guard([r](const std::string& playId) { r->RequestInfo(playId); })));
  // This one has to return a value, so it checks the life token itself and answers with an empty
  // id once the request is gone.
  links.Keep(links.shownPlayId.Provide(
      [r, life = request.Life()] { return life.expired() ? std::string() : r->playId; }));
  links.Keep(links.reloadPlayComments.Provide(request.Guard([r] {
    if (r->comments) r->comments->GetComments(0, 1000);
  })));
  // The waiting id is static, so these two handlers need neither the request nor a guard.
  links.Keep(links.clearWaitingPlay.Provide([] { GetPlayInfoRequest::waitingForOpenPlayID.clear(); }));
  links.Keep(links.waitingPlay.Provide([] { return GetPlayInfoRequest::waitingForOpenPlayID; }));
  links.Keep(links.openPlayToAnswer.Provide(
      request.Guard([r](const std::string& playId, const std::string& commentId) {
        r->RequestInfo(playId);
        r->SetCommentId(commentId);
      })));
  // Unlike reloadPlay, this also brings the page up after asking for the play's info.
  links.Keep(links.openPlay.Provide(request.Guard([r, hub = &parts.hub](const std::string& playId) {
    r->RequestInfo(playId);
    hub->ShowPlayInfoPage(false);
  })));
  // Play links are made and shared by the app services (sharePlay).
  links.Keep(
      links.setPlayTeamCode.Provide(request.Guard([r](const std::string& code) { r->SetTeamCode(code); })));

  GetAgreementListRequest* agreement = built.agreement;
  // The agreement link is asked for at each showing, not once at building.
  page.OnShow.Listen(agreement->Guard([agreement] {
    agreement->GetLink();
    // Whether the user's registrations skip the advert is read afresh for each play.
    if (auto* premium = PremiumController::Get()) premium->GetPremiumUntil();
  }));
}

}  // namespace lumora
