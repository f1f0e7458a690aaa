/*
 * Takes the user from the join button to a registered play, and out again. TryRegisster checks the
 * account and the coins, then the steps run as a chain of callbacks set in Bind: team, advert,
 * quiz, RegisterToPlay. HandleRegistration brings the shared play lists, the home page cache and
 * the play's state in line with the reply, and Optout undoes the list changes. The flags
 * registering_ and loading_ guard against a second attempt while one is under way.
 */
#include "plays/play_registration_flow.h"

#include <algorithm>

#include "core/scene_links.h"
#include "core/shell.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "plays/home_page_request.h"
#include "plays/instagram_popup.h"
#include "plays/play_advert_flow.h"
#include "plays/play_helpers.h"
#include "plays/play_info_request.h"
#include "plays/play_quiz_flow.h"
#include "plays/play_state.h"
#include "plays/play_team_flow.h"
#include "plays/plays_holder.h"
#include "services/localization_model.h"
#include "ui/popup_base.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }
std::string Form(const Json& reply, std::string_view key) { return TextFormAt(reply, key).value_or(""); }

void ShowTwoButtons(const std::string& title, const std::string& text, const std::string& yes,
                    const std::string& no, std::function<void()> onYes) {
  auto* shell = Shell::Instance();
  // Without a shell onYes does not run: a question that can't be shown counts as not confirmed.
  if (!shell) {
    engine::Log("[LOG][PLAY] no shell for the popup " + title);
    return;
  }
  shell->ShowInfoPopup(InfoPopupData(title, text, 0, yes, no, "", std::move(onYes), {}, true, true));
}

}  // namespace

PlayRegistrationFlow::PlayRegistrationFlow() {
  opCode = OpCode::register_to_play;
  requestType = RequestType::POST;
  needPreloder = true;
}

void PlayRegistrationFlow::Awake() {
  // No reply will come in this case, and a registering_ left on would make Busy turn down each
  // further try.
  SceneEventsGroup.ServerUnreacheble.Listen(Guard([this] { SetRegistering(false); }));
}

void PlayRegistrationFlow::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::register_to_play) return;  // opting out answers through its own callback
    // A reply that is no object becomes an empty one, which HandleRegistration treats as a failed
    // registration.
    HandleRegistration(r.data && r.data->is_object() ? *r.data : Json::object());
  };
  // A refused registration leaves the flow free for another try, unless the silent sign-in is
  // about to repeat it.
  OnServerError = [this](OpCode op, const Json& error) {
    if (op != OpCode::register_to_play) return;
    if (!SilentSignInWillRepeat(error)) SetRegistering(false);
  };
}

// Links the steps: a chosen team leads to the advert, a watched advert to the quiz, an answered
// quiz to the request. Any of the three may be null; the Step methods then go on to the next one.
void PlayRegistrationFlow::Bind(PlayTeamFlow* team, PlayAdvertFlow* advert, PlayQuizFlow* quiz) {
  team_ = team;
  advert_ = advert;
  quiz_ = quiz;
  if (team_) {
    team_->onChosen = Guard([this] { StepAdvert(); });
    // This callback returns a value, so it checks the life token itself, and before it reads
    // registering_; once the flow is gone the answer is false.
    team_->busyElsewhere = [this, life = Life()] { return !life.expired() && registering_; };
  }
  if (advert_) {
    advert_->onWatched = Guard([this] { StepQuiz(); });
    advert_->onRefused = Guard([this](const std::string& text) { ShowErrorPopup(text, {}); });
  }
  if (quiz_) quiz_->onAnswered = Guard([this] { RegisterToPlay(); });
}

// A missing step is skipped, so a page built without one still registers.
void PlayRegistrationFlow::StepTeam() {
  if (team_)
    team_->CheckTeamContest();
  else
    StepAdvert();
}

void PlayRegistrationFlow::StepAdvert() {
  if (advert_)
    advert_->TryShowAd_1();
  else
    StepQuiz();
}

void PlayRegistrationFlow::StepQuiz() {
  if (quiz_)
    quiz_->CheckQuiz();
  else
    RegisterToPlay();
}

bool PlayRegistrationFlow::Busy() const { return loading_ || registering_ || (team_ && team_->Checking()); }

void PlayRegistrationFlow::SetRegistering(bool on) {
  registering_ = on;
  // Derived from both flags, so the end of a registration can't enable the button while the play
  // is still loading.
  if (registerBtn) registerBtn->SetInteractable(!registering_ && !loading_);
}

void PlayRegistrationFlow::SetLoading(bool on) {
  loading_ = on;
  // Passes the flag unchanged, just to work out the button's state again.
  SetRegistering(registering_);
}

void PlayRegistrationFlow::TryRegisster(bool needShowInstaPopup) {
  if (Busy() || !play) return;
  if (needShowInstaPopup) {
    if (auto* popup = InstagramPopupController::Instance()) {
      // The attempt ends here once the popup is up; the checks below wait for a call with
      // needShowInstaPopup false.
      popup->ShowPopup(instagramInput ? instagramInput->GetText() : "", play->instaList);
      return;
    }
    engine::Log("[LOG][PLAY] no Instagram popup; registering without it");
  }
  if (!Server::IsUserHasFullyRegidtred()) {
    // Remembered before the sign-up starts, so the play can be found again afterwards through the
    // waitingPlay link.
    GetPlayInfoRequest::waitingForOpenPlayID = play->playId;
    if (auto* hub = UIController::instance)
      hub->CheckRegistration();
    else
      engine::Log("[LOG][PLAY] no hub to complete the sign-up");
    return;
  }
  const int64_t needCoins = play->needCoins;
  if (needCoins <= 0) {
    StepTeam();
    return;
  }
  // An unknown balance counts as 0. With a price of 50, a balance of 30 is refused and exactly 50
  // is enough.
  const int64_t coins = UserData::UserBalance().value_or(0);
  if (coins < needCoins) {
    ShowPlayPopup(L("Недостаточно монет"),
                  L("У Вас не хватает монет для участия в этом конкурсе. Необходимо монет: ") +
                      std::to_string(needCoins) + L(". Текущий баланс: ") + std::to_string(coins),
                  1000);
    return;
  }
  // Nothing is deducted here; agreeing only starts the steps, and the registration request is sent
  // at their end.
  ShowTwoButtons(L("Важная информация"),
                 L("Стоимость участия ") + std::to_string(needCoins) +
                     L(" монет. Монеты будут списаны с вашего баланса после регистрации."),
                 L("Продолжить"), L("Отмена"), Guard([this] { StepTeam(); }));
}

void PlayRegistrationFlow::RegisterToPlay() {
  // Checked again because the steps before this take time: the play may be gone, or a second
  // callback may arrive while a request is running.
  if (registering_ || !play) return;
  // Comes before any AddData, since it resets the data. It also restores the operation, which
  // Optout switches to unregister_from_play.
  SetRequestTypeAndResetData(RequestType::POST, OpCode::register_to_play);
  const bool teamPlay = play->IsTeamPlay();
  // A team play sends create_command and the team code, any other play the Instagram name; play_id
  // and quiz_result go with both.
  if (teamPlay) AddData("create_command", team_ && team_->IsNewTeam ? "1" : "0");
  AddData("play_id", play->playId);
  if (teamPlay)
    AddData("command_title", team_ ? team_->EnteredCode() : "");
  else
    AddData("instagram", instagramInput ? instagramInput->GetText() : "");
  AddData("quiz_result", quiz_ ? quiz_->ResultJson() : "[]");
  // Raised before the request, so that an error reported from within MakeRequest can still lower
  // it.
  SetRegistering(true);
  MakeRequest();
}

void PlayRegistrationFlow::HandleRegistration(const Json& reply) {
  SetRegistering(false);
  // From here to the quiz's closing the steps also run for a failed registration; the answers are
  // wiped, so the next try begins the quiz again.
  if (advert_) advert_->ApplyAdSettings(reply);
  if (auto* links = SceneLinks::Of(*this)) links->tutorialHint("registered_play");
  if (quiz_) quiz_->Close();
  if (!play) return;

  if (Form(reply, "registered") != "1") {
    ShowPlayPopup(L("Ошибка регистрации"), L("Попробуйте еще раз."));
    return;
  }
  const std::string id = play->playId;
  // Null when the full list doesn't hold the play; the record's updates are then skipped, but the
  // home page cache still gets the id.
  PlayPtr record = play->AllPlays && play->AllPlays->Has(id) ? play->AllPlays->GetById(id) : nullptr;
  if (record && play->MyPlays) play->MyPlays->AddPlay(record);
  auto& cache = HomePageRequest::MyPlaysChache;
  // Keeps the id in the cache once, since a multi-registration play can come through here
  // repeatedly.
  if (std::find(cache.begin(), cache.end(), id) == cache.end()) cache.push_back(id);
  Server::IsNeedReloadHomeContent = true;

  if (play->IsTeamPlay()) {
    const Json* members = Find(reply, "command");
    if (team_) team_->ShowRegisteredTeam(members && members->is_array() ? *members : Json::array());
    // The creator of a new team is its owner from now on.
    if (team_ && team_->IsNewTeam && play->command_creator_user_id.empty())
      play->command_creator_user_id = Server::UserId();
  }

  if (record) {
    if (!play->isDonation && !play->isMultyRegister) {
      // A plain play takes one registration, so joining is closed at once.
      record->allow_register = "0";
    } else {
      const std::string after = Form(reply, "allow_register_after");
      auto seconds = ParseInt64(after);
      // A wait of up to 10 counts as open: an empty text, "0" and "10" give "1", while "11" or a
      // text that is no number gives "0".
      const bool soon = after.empty() || after == "0" || (seconds && *seconds <= 10);
      record->allow_register = soon ? "1" : "0";
    }
  }
  // Read before OnRegistered, whose listeners may change the play or destroy this flow; the life
  // token is taken first for the same reason.
  const bool donation = play->isDonation;
  auto life = Life();
  OnRegistered(reply);
  if (life.expired()) return;
  ShowPlayPopup(L("Отлично!"), donation ? L("Спасибо за ваш вклад!") : L("Вы успешно зарегистрированы!"));
}

void PlayRegistrationFlow::Optout() {
  if (!play) return;
  // The empty check keeps a play without a creator from matching an empty user id.
  if (!play->command_creator_user_id.empty() && play->command_creator_user_id == Server::UserId()) {
    ShowPlayPopup("", L("Создатель команды не может отказаться от участия в розыгрыше."));
    return;
  }
  ShowTwoButtons(L("Выйти из розыгрыша"), L("Вы уверены, что хотите отказаться от участия?"), L("Да"),
                 L("Отмена"), Guard([this] {
                   // The id is copied so that the reply changes the play that was left, even if
                   // the page shows another one by then.
                   const std::string id = play->playId;
                   SetRequestTypeAndResetData(RequestType::POST, OpCode::unregister_from_play);
                   AddData("play_id", id);
                   MakeRequest(RequestType::POST, OpCode::unregister_from_play,
                               Guard([this, id](const ServerRespond& r) {
                                 if (r.opCode != OpCode::unregister_from_play)
                                   return;  // failed: nothing changes
                                 // Reverses what HandleRegistration recorded: the id leaves the
                                 // cache and the user's list, and the play can be joined again.
                                 auto& cache = HomePageRequest::MyPlaysChache;
                                 cache.erase(std::remove(cache.begin(), cache.end(), id), cache.end());
                                 if (play->MyPlays) play->MyPlays->RemovePlay(id);
                                 if (play->AllPlays && play->AllPlays->Has(id))
                                   play->AllPlays->GetById(id)->allow_register = "1";
                                 Server::IsNeedReloadHomeContent = true;
                                 // A listener of OnOptedOut may destroy this flow, so the token is
                                 // taken before the call and checked before going on.
                                 auto life = Life();
                                 OnOptedOut();
                                 if (life.expired()) return;
                                 if (auto* hub = UIController::instance) hub->BackToMainPage();
                               }));
                 }));
}

}  // namespace lumora
