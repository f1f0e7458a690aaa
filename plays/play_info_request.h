#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class InputField;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class ObjectComments;
class ImageLoader;
class ImageRollerController;
class InstaBlock;
class PickerDataController;
class PlayInfoPartnerBlockRequest;
class PlayInfoWinnersBlock;
class PlayRullesUI;
class PlaysHolder;
class PopupBase;
class ProgressBlock;
class TeamInfoBlock;

// The play page: loads one play (`get_play_info`), shows it and what it means for the user, and
// runs the registration flow, the quiz, the team code check and the opt-out.
class GetPlayInfoRequest : public BaseRequest {
 public:
  struct AnswerProp {
    std::string question_id;
    std::string answer_id;
    bool operator==(const AnswerProp&) const = default;
  };

  GetPlayInfoRequest();

  // A play whose registration waits for the end of sign-up; "" when none. Process-wide.
  static inline std::string waitingForOpenPlayID;

  // State of the shown play.
  std::string playId, ID;
  Json curData = Json::object();
  bool isDonation = false, isMultyRegister = false;
  std::string needTeam, command_title, command_creator_user_id;
  bool IsNewTeam = false;
  std::string share_title, share_description;
  int64_t needCoins = 0;
  std::string show_ads, ad_video;
  int ad_video_min_view_time = 15;
  std::string discontAdLink;
  bool isInstaPlay = false;
  Json instaList = Json::array();
  Json questions = Json::array();
  int questionIndex = 0;
  std::string curQuestionID;
  std::vector<AnswerProp> AnswersCollection;
  double progress_max = 0;
  std::string progress_currency;
  bool showProgressBar = true;
  std::string commentType = "play";
  std::string currentCommentId;

  // Scene references; any may be null.
  PlaysHolder* AllPlays = nullptr;
  PlaysHolder* MyPlays = nullptr;
  engine::TextTarget* InfoTitle = nullptr;
  engine::TextTarget* InfoDesc = nullptr;
  engine::TextTarget* Rulles = nullptr;
  engine::TextTarget* AdLinkButtonText = nullptr;
  engine::TextTarget* DiscontTextField = nullptr;
  engine::Button* onlineViewersBtn = nullptr;
  engine::Button* rulesLinkBtn = nullptr;
  engine::Button* sloganBtn = nullptr;
  engine::Button* promocodeBtn = nullptr;
  engine::Button* prizeBtn = nullptr;
  engine::TextTarget* prizeBtnText = nullptr;
  engine::Button* registerBtn = nullptr;  // runs CheckInstagramAndTryRegister
  engine::Node* adLoading = nullptr;      // the advert-loading indicator
  ImageRollerController* gallery = nullptr;
  PlayInfoPartnerBlockRequest* partnerBlock = nullptr;
  PlayRullesUI* rulles = nullptr;
  PlayInfoWinnersBlock* winnersBlock = nullptr;
  InstaBlock* instaBlock = nullptr;
  engine::InputField* instagramInput = nullptr;
  ObjectComments* comments = nullptr;
  // Quiz.
  PopupBase* quizBlock = nullptr;
  engine::TextTarget* Amount = nullptr;
  engine::TextTarget* QuestionText = nullptr;
  engine::TextTarget* AnswerText = nullptr;
  engine::TextTarget* NextBtnText = nullptr;
  PickerDataController* answerPicker = nullptr;
  // Teams.
  engine::InputField* teamTextField = nullptr;
  engine::TextTarget* teamCodeFieldRegistred = nullptr;
  engine::Node* registredCodeBlock = nullptr;
  PopupBase* teamPopup = nullptr;
  TeamInfoBlock* teamBlock = nullptr;
  // Progress.
  ProgressBlock* donateBlock = nullptr;
  ProgressBlock* multiRegisterBlock = nullptr;
  engine::Node* multiRegisterBlock2Xcount = nullptr;
  engine::Node* cancelButtonBlock = nullptr;

  // Outcomes of the info reply (and of a registration in a simple play).
  engine::Event<> OnOpen, OnStarted, OnFinished, OnWaitForResults, OnWin, OnDeliveryOrdered, OnTeamWin, OnLose;
  engine::Event<std::string> OnWinConsolationPrize;
  engine::Event<> OnSizeUpdate;
  engine::Event<std::string> OnOpenProfileEvent;

  void RequestInfo(const std::string& id);
  void Reload() { RequestInfo(ID); }
  void SetCommentId(const std::string& commentId) { currentCommentId = commentId; }
  void ResetCommentId() { currentCommentId.clear(); }
  bool IsMyPlay() const;
  static bool IsPlayerWin(const Json& winners);
  static std::string GetTimeToStart(const std::string& start_time);
  void Share();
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
  // A play link's team code goes to the code input.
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

  // Reply handling by operation (the respond handler calls them).
  void HandleInfo(const Json& reply);
  void HandleRegistration(const Json& reply);

  bool Busy() const { return teamCheckInFlight_ || registering_; }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  void ChooseOutcome(const Json& reply);
  void HandleProgress(const Json& reply, const std::string& caption);
  void ShowTeam(const Json& members);
  void ApplyAdSettings(const Json& reply);
  void SetBusy(bool teamCheck, bool registering);
  // Sends op with its own callback, leaving the component's operation as it was.
  void SendAside(OpCode op, RespondHandler callBack);
  ProgressBlock* KindBlock() const;
  void ShowOwnVideo();

  engine::ScopedConnection onlineViewersClick_, rulesLinkClick_, sloganClick_, promocodeClick_, prizeClick_;
  bool sloganBound_ = false;
  bool teamCheckInFlight_ = false;
  bool registering_ = false;
};

}  // namespace lumora
