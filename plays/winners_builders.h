#pragma once
#include <string>

#include "ui/theme.h"

namespace engine {
class Node;
}

namespace lumora {

class DeliveryRequest;
class GetWinners;
class WinController;
class WinnerLine;

// Sizes of the winners page on the 720 x 1280 canvas.
struct WinnersLayout {
  float itemHeight = 236;
  float dist = 16;
  float photoSide = 150;
  float markerHeight = 80;
  float myWinsHeight = 170;
  float winTileWidth = 420;
};

// A winner line "Line<k>": "Photo" (with "Blur" over it), "Name", "Prize", "Date" and
// "Links/{<site>..., SendMessageBtn}"; a tap on the line opens the winner's profile.
WinnerLine& BuildWinnerLine(engine::Node& container, const ui::Theme& theme, const WinnersLayout& layout);

// The winners page inside a titled page: its list is rebuilt as "Scroll/Content/Line<k>" with
// the markers "PrevWinners" / "NextWinners", the empty state "NoWinners", and above the list the
// signed-in user's own wins "MyWins/Row/Win<playId>" (hidden when there are none).
struct WinnersPageParts {
  GetWinners* request = nullptr;
  engine::Node* myWins = nullptr;
  engine::Node* myWinsRow = nullptr;
  engine::Node* scroll = nullptr;
};
WinnersPageParts BuildWinnersPage(engine::Node& page, const ui::Theme& theme,
                                  const WinnersLayout& layout = {});

// A tile of one won play: "Win<playId>" with "Photo", "Title" and "DeliveryBtn".
WinController& BuildWinTile(engine::Node& row, const std::string& playId, const ui::Theme& theme,
                            const WinnersLayout& layout);

// The delivery form on the delivery page's list "Scroll/Content": "ByPost" (a toggle, on: by
// post), the fields "City", "Str", "Building", "Block", "Apart", "Zip" and "OrderBtn".
DeliveryRequest& BuildDeliveryForm(engine::Node& page, const ui::Theme& theme);

}  // namespace lumora
