#pragma once
#include <functional>
#include <string>

#include "core/base_request.h"

namespace engine {
class InputField;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class PopupBase;
class TeamInfoBlock;
struct PlayState;

// The team step of a team play's registration: the code popup, creating or joining a team by
// its code (`check_command_title`), and the registered team's code and members on the page.
class PlayTeamFlow : public BaseRequest {
 public:
  PlayTeamFlow();

  bool IsNewTeam = false;
  PlayState* play = nullptr;

  // Scene references; any may be null.
  engine::InputField* teamTextField = nullptr;
  engine::TextTarget* teamCodeFieldRegistred = nullptr;
  engine::Node* registredCodeBlock = nullptr;
  PopupBase* teamPopup = nullptr;
  TeamInfoBlock* teamBlock = nullptr;

  // Runs once the team is chosen (or at once for a play without teams).
  std::function<void()> onChosen;
  // True while another step (the registration) is on its way.
  std::function<bool()> busyElsewhere;

  // A team play asks for the code; any other goes straight on.
  void CheckTeamContest();
  void RegisterToTeamPlay(bool isNewTeam);
  void OnTeamCodeSetted();
  // A play link's team code goes to the code input.
  void SetTeamCode(const std::string& code);
  void CopyCode();
  std::string EnteredCode() const;

  // The registered team of the info reply; hidden first, shown when the play has a code.
  void HideTeam();
  void ShowTeam(const Json& members);
  // After a registration: the entered code becomes the team's.
  void ShowRegisteredTeam(const Json& members);

  bool Checking() const { return checking_; }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  bool checking_ = false;
};

}  // namespace lumora
