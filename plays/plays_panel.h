#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "plays/play_struct.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class HomePagePlay;

// One category of the catalogue: its title and a horizontal row of play and advert cards.
class PlaysPanel : public engine::Component {
 public:
  engine::Label* CategoryName = nullptr;
  engine::Node* PlayConteiner = nullptr;  // the row
  std::vector<engine::Node*> plays;       // every card of the row, adverts included, in order
  std::vector<HomePagePlay*> allPlays;    // the play cards only
  bool AllImagesLoaded = false;
  float prevPosY = 0;
  std::function<void(const PlayPtr&)> OnOpenPlay;
  float PlayWidth = 800;
  float Distance = 30;
  // Templates: each builds one card in the row. With cardContent set, playTemplate builds a bare
  // card and cardContent gives it its widgets once it comes near the screen, so a long catalogue
  // builds only what can be seen (and what the picture walk reaches).
  std::function<HomePagePlay&(engine::Node& row)> playTemplate;
  std::function<void(HomePagePlay& card)> cardContent;
  std::function<engine::Node&(engine::Node& row)> adTemplate;

  // main (may be null) gives the card its start time.
  HomePagePlay* AddPlay(PlayPtr record, const PlayPtr& main = nullptr);
  // ad holds `video`, `link` and `description`; the advert card itself is attached by the hook.
  engine::Node* AddAd(const Json& ad);
  void SetCatName(const std::string& title);
  void UpdateContainerSize();
  // Loads the play cards' pictures one at a time, never while the panel moves vertically.
  engine::Routine LoadImages();
  void OpenPlay(const PlayPtr& record);
  // The panel's vertical position on the canvas.
  float PosY() const;

  // Builds the bare cards that lie within a card of the screen's sides and a panel of its top
  // and bottom (until the first layout the panel stands where the page will put it).
  void BuildCardsNear();
  // Gives a bare card its widgets (nothing for a built one).
  void BuildCard(HomePagePlay& card);

 protected:
  void Update() override;

 private:
  // The row's view is as high as its tallest card, so the cards of a row share one height.
  void FitRowHeight();
  size_t bare_ = 0;
};

}  // namespace lumora
