#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "plays/play_state.h"

namespace lumora {

class ObjectComments;
class PlayAdvertFlow;
class PlayInfoView;
class PlayQuizFlow;
class PlayRegistrationFlow;
class PlayTeamFlow;

// The play page's request: loads one play (`get_play_info`), keeps its state, hands the reply to
// the view and the flows, and tells what the reply means for the user. The registration, team,
// advert and quiz flows are components of their own; the methods below forward to them, so the
// page is driven through this one component.
class GetPlayInfoRequest : public BaseRequest, public PlayState {
 public:
  GetPlayInfoRequest();

  // A play whose registration waits for the end of sign-up; "" when none. Process-wide.
  static inline std::string waitingForOpenPlayID;

  std::string commentType = "play";
  std::string currentCommentId;

  // The page's parts; any may be null.
  PlayInfoView* view = nullptr;
  PlayRegistrationFlow* registration = nullptr;
  PlayTeamFlow* team = nullptr;
  PlayAdvertFlow* advert = nullptr;
  PlayQuizFlow* quiz = nullptr;
  ObjectComments* comments = nullptr;

  // Outcomes of the info reply (and of a registration in a simple play).
  engine::Event<> OnOpen, OnStarted, OnFinished, OnWaitForResults, OnWin, OnDeliveryOrdered, OnTeamWin,
      OnLose;
  engine::Event<std::string> OnWinConsolationPrize;
  engine::Event<> OnSizeUpdate;
  engine::Event<std::string> OnOpenProfileEvent;

  // Connects the flows to the play's state and to each other.
  void Attach(PlayInfoView* view, PlayRegistrationFlow* registration, PlayTeamFlow* team,
              PlayAdvertFlow* advert, PlayQuizFlow* quiz);

  void RequestInfo(const std::string& id);
  void Reload() { RequestInfo(ID); }
  void SetCommentId(const std::string& commentId) { currentCommentId = commentId; }
  void ResetCommentId() { currentCommentId.clear(); }
  bool IsMyPlay() const;
  static bool IsPlayerWin(const Json& winners);
  static std::string GetTimeToStart(const std::string& start_time);
  void Share();
  // Opens the partner's link of the shown play; nothing while it has none.
  void OpenDiscountLink();

  // Comments.
  void GetComments(int offset, int limit);
  void SendComment();
  void ShowComments();
  void HideComments();
  void CheckCommentId();
  void OnOpenProfile(const std::string& id) { OnOpenProfileEvent(id); }

  void ChangeInstargam(const std::string& inst);
  void UpdateSize() { OnSizeUpdate(); }

  // Teams.
  void CopyCode();
  void SetTeamCode(const std::string& code);
  void RegisterToTeamPlay(bool isNewTeam);
  void OnTeamCodeSetted();
  void CheckTeamContest();

  // The registration flow, in its order.
  void CheckInstagramAndTryRegister() { TryRegisster(isInstaPlay); }
  void TryRegisster(bool needShowInstaPopup);
  void TryShowAd_1();
  void TryShowAd_2();
  void ShowVideoAd();
  void AdProcessed(bool isRewarded);
  void CheckQuiz();
  void RegisterToPlay();

  // Quiz.
  void InitQuestion();
  void Next();
  void ResetQuiz();

  void Optout();

  // Reply handling by operation (the respond handlers call them).
  void HandleInfo(const Json& reply);
  void HandleRegistration(const Json& reply);

  bool Busy() const;
  // True from RequestInfo until its reply: nothing on the page can be started meanwhile.
  bool Loading() const { return loading_; }

  void ServerAnsweredWithError(OpCode op, const Json& error) override;

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  void ReadState(const Json& reply);
  void ChooseOutcome(const Json& reply);
  void OnRegistered(const Json& reply);
  void SetLoading(bool on);
  bool loading_ = false;
  std::string loadedId_;  // the play whose reply the page shows
};

}  // namespace lumora
