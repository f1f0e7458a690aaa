#pragma once
#include <string>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

class ImageRollerController;
class InstaBlock;
class PlayInfoPartnerBlockRequest;
class PlayInfoWinnersBlock;
class PlayRullesUI;
class ProgressBlock;
struct PlayState;

// What the play page shows of an info or registration reply: texts, link buttons, the gallery,
// the partner, the rules summary, the Instagram accounts, the progress and the winners.
class PlayInfoView : public engine::Component {
 public:
  // Scene references; any may be null.
  engine::TextTarget* InfoTitle = nullptr;
  engine::TextTarget* InfoDesc = nullptr;
  engine::TextTarget* Rulles = nullptr;
  engine::TextTarget* AdLinkButtonText = nullptr;
  engine::TextTarget* DiscontTextField = nullptr;
  engine::Button* onlineViewersBtn = nullptr;
  engine::Button* rulesLinkBtn = nullptr;
  engine::Button* sloganBtn = nullptr;  // hidden while the play has no partner link
  engine::Button* promocodeBtn = nullptr;
  engine::Button* prizeBtn = nullptr;
  engine::TextTarget* prizeBtnText = nullptr;
  engine::Node* adLoading = nullptr;  // the advert-loading indicator
  ImageRollerController* gallery = nullptr;
  PlayInfoPartnerBlockRequest* partnerBlock = nullptr;
  PlayRullesUI* rulles = nullptr;
  PlayInfoWinnersBlock* winnersBlock = nullptr;
  InstaBlock* instaBlock = nullptr;
  ProgressBlock* donateBlock = nullptr;
  ProgressBlock* multiRegisterBlock = nullptr;
  engine::Node* multiRegisterBlock2Xcount = nullptr;
  engine::Node* cancelButtonBlock = nullptr;

  // A new play is asked for: what belongs to the previous one goes.
  void Clear(bool otherPlay);
  // The info reply (the state already read from it).
  void ShowInfo(const Json& reply, const PlayState& play);
  // True when the user's team is among the winners.
  bool ShowWinners(const Json& winners, const std::string& creatorId);
  // The consolation prize's buttons.
  void BindConsolation(const std::string& promocode, const std::string& prizeUrl,
                       const std::string& prizeCaption);
  // The join buttons are not usable while the play loads.
  void SetLoading(bool on);
  // A finished donation or multi-registration play: its join button is closed.
  void CloseJoin();
  // A registration's reply in a donation or multi-registration play.
  void ShowRegistered(const Json& reply, const PlayState& play);

 private:
  void ShowProgress(const Json& reply, const PlayState& play);
  void ShowInsta(const PlayState& play);
  ProgressBlock* KindBlock(const PlayState& play) const;
  void LockFor(ProgressBlock* block, const std::string& after);

  engine::ScopedConnection onlineViewersClick_, rulesLinkClick_, promocodeClick_, prizeClick_;
};

}  // namespace lumora
