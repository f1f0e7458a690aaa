#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "ui/theme.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

// The winners of one play on the play page. A team winner is shown by its team; InitWinners
// tells whether the user's team won.
class PlayInfoWinnersBlock : public engine::Component {
 public:
  // One shown winner.
  struct Line {
    engine::Node* node = nullptr;
    engine::Label* text = nullptr;
    std::string userId;
  };

  engine::Node* list = nullptr;  // the lines' container (sized by its layout)
  std::function<Line(engine::Node& list)> lineTemplate;
  std::vector<Line> lines;

  engine::Event<> OnSizeChznged;
  engine::Event<std::string> OnOpenProfileEvent;

  // winners: the info reply's list; myTeamOwnerId: the creator of the user's team ("" for none).
  // True when a team winner's user id is myTeamOwnerId.
  bool InitWinners(const Json& winners, const std::string& myTeamOwnerId);
  void Resize();
  void OnOpenProfile(const std::string& id);

 protected:
  void OnEnable() override;

 private:
  void ResizeLater();
  bool resizePending_ = false;
};

// The text of one winner entry of the block.
std::string WinnerBlockText(const Json& entry);

// The block as the play page places it: a child "WinnersBlock" of parent (a vertical list; the
// block is a column and carries a LayoutElement whose preferred height follows its lines) with "Title"
// ("Победители") and "List/Line<i>" (label "Text", a tap opens the profile). Connect
// OnSizeChznged to the page's size update and call InitWinners with the info reply's `winners`
// and `command_creator_user_id`:
//   auto& winners = BuildPlayInfoWinnersBlock(content, theme);
//   bool teamWin = winners.InitWinners(*Find(reply, "winners"), creatorId);
PlayInfoWinnersBlock& BuildPlayInfoWinnersBlock(engine::Node& parent, const ui::Theme& theme);

}  // namespace lumora
