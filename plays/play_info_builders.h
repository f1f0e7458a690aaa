#pragma once
#include <string>

#include "ui/theme.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class GetAgreementListRequest;
class GetPlayInfoRequest;
class InstagramPopupController;
class PlayAdvertFlow;
class PlayInfoView;
class PlayQuizFlow;
class PlayRegistrationFlow;
class PlayTeamFlow;
class PopupBase;

// What each outcome of the info reply shows.
enum class PlayOutcome {
  Open,
  Started,
  Finished,
  WaitForResults,
  Win,
  DeliveryOrdered,
  TeamWin,
  Consolation,
  Lose
};

// The play page as built: the request, its view and its flows on the page's node, and the nodes
// the outcomes show and hide.
struct PlayInfoPageParts {
  GetPlayInfoRequest* request = nullptr;
  PlayInfoView* view = nullptr;
  PlayRegistrationFlow* registration = nullptr;
  PlayTeamFlow* team = nullptr;
  PlayAdvertFlow* advert = nullptr;
  PlayQuizFlow* quiz = nullptr;
  GetAgreementListRequest* agreement = nullptr;
  InstagramPopupController* instagramPopup = nullptr;
  PopupBase* teamPopup = nullptr;
  PopupBase* quizPopup = nullptr;
  engine::Label* status = nullptr;
  engine::Node* registerBtn = nullptr;
  engine::Node* deliveryBtn = nullptr;
  engine::Node* promocodeBtn = nullptr;
  engine::Node* prizeBtn = nullptr;
  engine::Node* donateBlock = nullptr;
  engine::Node* multiRegisterBlock = nullptr;
};

// Builds the play details at the top of the page's "Scroll/Content" (whatever the list already
// holds, such as the comments, stays below) and the page's popups under popups:
//   Content/GalleryBox/Gallery, InfoTitle, Status, DonateBlock and MultiRegisterBlock
//   ({Progress, Slider, JoinBtn, CountBox/Count, X2Count}), Actions/{RegisterBtn,
//   CancelBlock/OptoutBtn, DeliveryBtn, PromocodeBtn, PrizeBtn, OnlineViewersBtn, ShareRow/{ShareBtn,
//   CommentsBtn (scrolls to the list's CommentsBlock)}}, RegistredCodeBlock/{Code, CopyBtn},
//   TeamBlock/{Title, List/Member<i>}, InstaBlock/{Title, List/Insta<i>, Input}, InfoDesc,
//   RulesBlock/{Rulles, RulesLinkBtn, Players, Separator, Teams, Rounds, Winners, StartDate},
//   PartnerBlock/{Image, InfoText, Slogan, AdLinkBtn (shown with a link)}, WinnersBlock,
//   AgreementBtn (shown once its address is known); each block as tall as its texts;
//   popups: TeamPopup/Body/{Input, CreateBtn, JoinBtn, CloseBtn},
//   InstagramPopup/Body/{List, Input, SendBtn, CancelBtn},
//   QuizPopup/{Body/{Amount, Question, AnswerBtn, NextBtn, CloseBtn}, AnswersPanel}.
PlayInfoPageParts BuildPlayInfoPage(engine::Node& page, engine::Node& popups, const ui::Theme& theme);

void ShowOutcome(const PlayInfoPageParts& parts, PlayOutcome outcome, const std::string& text = "");
// Binds each outcome event of the page's request to ShowOutcome.
void BindOutcomes(const PlayInfoPageParts& parts);

}  // namespace lumora
