#pragma once
#include <functional>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class InputField;
}  // namespace engine

namespace lumora {

class PlayAdvertFlow;
class PlayQuizFlow;
class PlayTeamFlow;
struct PlayState;

// Registering for the shown play, in its order: the Instagram popup, the sign-up gate, the coin
// cost, then the team, advert and quiz steps, and `register_to_play`; also opting out
// (`unregister_from_play`). One registration at a time.
class PlayRegistrationFlow : public BaseRequest {
 public:
  PlayRegistrationFlow();

  PlayState* play = nullptr;
  // Scene references; any may be null.
  engine::Button* registerBtn = nullptr;  // not pressable while a registration is on its way
  engine::InputField* instagramInput = nullptr;

  // A successful registration (the reply), after the lists and the team were updated.
  engine::Event<const Json&> OnRegistered;
  // Opting out went through.
  engine::Event<> OnOptedOut;

  // Chains the steps: team, then advert, then quiz, then RegisterToPlay.
  void Bind(PlayTeamFlow* team, PlayAdvertFlow* advert, PlayQuizFlow* quiz);

  void TryRegisster(bool needShowInstaPopup);
  void RegisterToPlay();
  void HandleRegistration(const Json& reply);
  void Optout();

  bool Busy() const;
  // While the play is loading nothing of the flow can start.
  void SetLoading(bool on);

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void SetRegistering(bool on);
  void StepTeam();
  void StepAdvert();
  void StepQuiz();

  PlayTeamFlow* team_ = nullptr;
  PlayAdvertFlow* advert_ = nullptr;
  PlayQuizFlow* quiz_ = nullptr;
  bool registering_ = false;
  bool loading_ = false;
};

}  // namespace lumora
