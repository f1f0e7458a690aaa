/*
 * Runs the team step of a registration. CheckTeamContest opens the popup for a team play,
 * RegisterToTeamPlay sends the entered code, and the reply handler compares the server's answer
 * with IsNewTeam before OnTeamCodeSetted passes control on through onChosen. checking_ is set
 * while a check is under way and keeps a second one from starting. The remaining methods show the
 * code and members of a registered team.
 */
#include "plays/play_team_flow.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_target.h"
#include "plays/play_helpers.h"
#include "plays/play_state.h"
#include "plays/team_info_block.h"
#include "services/localization_model.h"
#include "ui/popup_base.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }

}  // namespace

PlayTeamFlow::PlayTeamFlow() {
  opCode = OpCode::check_command_title;
  requestType = RequestType::POST;
  needPreloder = true;
}

void PlayTeamFlow::Awake() {
  // No reply comes when the server cannot be reached; without this reset checking_ would stay set
  // and RegisterToTeamPlay would return at once from then on.
  SceneEventsGroup.ServerUnreacheble.Listen(Guard([this] { checking_ = false; }));
}

void PlayTeamFlow::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::check_command_title) return;
    checking_ = false;
    // A reply without data or without `exists` counts as "no such team": creating goes on, joining
    // is refused.
    const bool exists = r.data && TextFormAt(*r.data, "exists").value_or("") == "1";
    if (IsNewTeam && exists) {
      ShowPlayPopup(
          L("Ошибка"),
          L("Такая команда уже существует. Введите новый код или присоединитесь к существующей команде."));
      return;
    }
    if (!IsNewTeam && !exists) {
      ShowPlayPopup(L("Ошибка"),
                    L("Такой команды не существует. Проверьте корретность введеного кода или создайте "
                      "свою команду."));
      return;
    }
    OnTeamCodeSetted();
  };
  // A refused check leaves the step free for another try, unless the silent sign-in is about
  // to repeat it.
  OnServerError = [this](OpCode op, const Json& error) {
    if (op != OpCode::check_command_title) return;
    if (!SilentSignInWillRepeat(error)) checking_ = false;
  };
}

std::string PlayTeamFlow::EnteredCode() const { return teamTextField ? teamTextField->GetText() : ""; }

// A missing play counts as one without teams. A team play without a popup stops here: onChosen is
// not run, so the registration does not go on without a code.
void PlayTeamFlow::CheckTeamContest() {
  if (play && play->IsTeamPlay()) {
    if (teamPopup) {
      teamPopup->Show();
    } else {
      engine::Log("[LOG][PLAY] a team play without a team popup");
    }
    return;
  }
  if (onChosen) onChosen();
}

void PlayTeamFlow::RegisterToTeamPlay(bool isNewTeam) {
  if (checking_ || (busyElsewhere && busyElsewhere())) return;
  const std::string code = EnteredCode();
  if (code.empty()) {
    ShowPlayPopup(L("Ошибка"),
                  isNewTeam ? L("Для создания новой команды нужно ввести код-пароль команды.")
                            : L("Нужно ввести код-пароль, чтобы присоединиться к существующей команде."));
    return;
  }
  // Stored for the reply handler, and only after the guards above, so a press during a running
  // check cannot change how its reply is judged.
  IsNewTeam = isNewTeam;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::check_command_title);
  AddData("play_id", play ? play->playId : "");
  AddData("command_title", code);
  // Set before the request is made, so that a callback that clears it cannot be overwritten
  // afterwards.
  checking_ = true;
  MakeRequest();
}

void PlayTeamFlow::OnTeamCodeSetted() {
  if (teamPopup) teamPopup->Hide();
  if (onChosen) onChosen();
}

void PlayTeamFlow::SetTeamCode(const std::string& code) {
  if (teamTextField) teamTextField->SetText(code);
}

void PlayTeamFlow::CopyCode() {
  CopyToClipboard(play ? play->command_title : "");
  ShowPlayPopup(L("Код команды"), L("Код скопирован в буфер обмена"));
}

void PlayTeamFlow::HideTeam() {
  if (teamBlock) teamBlock->GetNode().SetActive(false);
  if (registredCodeBlock) registredCodeBlock->SetActive(false);
}

// Only ever shows the blocks: with an empty code it returns and leaves them as they are, so
// HideTeam has to come first when another team may be on the page.
void PlayTeamFlow::ShowTeam(const Json& members) {
  if (!play) return;
  if (teamCodeFieldRegistred) teamCodeFieldRegistred->SetText(play->command_title);
  const std::string shown = teamCodeFieldRegistred ? teamCodeFieldRegistred->GetText() : play->command_title;
  if (shown.empty()) return;
  if (registredCodeBlock) registredCodeBlock->SetActive(true);
  if (teamBlock) {
    teamBlock->GetNode().SetActive(true);
    teamBlock->InitCommands(members);
  }
}

// Takes the code from the input field, not from a reply, so the field must still hold what was
// registered.
void PlayTeamFlow::ShowRegisteredTeam(const Json& members) {
  if (!play) return;
  const std::string code = EnteredCode();
  if (teamCodeFieldRegistred) teamCodeFieldRegistred->SetText(code);
  play->command_title = code;
  // The search keeps the prefix from being added twice: code "abc" and title "T" give `Код
  // команды: "abc". T`, and a second call leaves that alone.
  if (play->share_title.find(kTeamPrefix) == std::string::npos)
    play->share_title = TeamShareTitle(play->command_title, play->share_title);
  if (!code.empty()) {
    if (registredCodeBlock) registredCodeBlock->SetActive(true);
    if (teamBlock) {
      teamBlock->GetNode().SetActive(true);
      teamBlock->InitCommands(members);
    }
  }
}

}  // namespace lumora
