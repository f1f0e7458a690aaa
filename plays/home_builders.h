#pragma once
#include <string>

#include "core/protocol/json.h"
#include "ui/theme.h"

namespace engine {
class Node;
class ScrollRect;
}  // namespace engine

namespace lumora {

class HomePagePlay;
class HomePageRequest;
class HomeReloader;
class PlaysPanel;
class PlaysHolder;
class CategoriesHolder;

// Sizes of the home page's parts on the 720 x 1280 canvas. Heights are the least a part takes;
// longer texts make cards, panels and list lines taller.
struct HomeLayout {
  float playWidth = 520;
  float cardHeight = 470;
  float pictureHeight = 292;  // 16:9 of the card's width
  float panelTitleHeight = 56;
  float panelHeight = 540;  // title and row
  float panelDistance = 30;
  float cardDistance = 24;
  float storyTileWidth = 140;
  float listLineHeight = 200;
  float miniWheelRoom = 24;  // below the last panel
};

// Templates. Node names (for the UI driver): a panel "CategoryN_<i>" holds "Title" and
// "Row/Content/<cards>"; a card "Play" holds "Pic", "Title", "Desc", "Select", "FrameFirst",
// "FrameViolet"; an advert cell is "Ad"; a story tile "Story<group_id>" holds "Pic" and "Title".
HomePagePlay& BuildPlayCard(engine::Node& row, const ui::Theme& theme, const HomeLayout& layout);
// The same card in two steps: a bare "Play" node first, its widgets when it comes into view.
HomePagePlay& BuildBarePlayCard(engine::Node& row, const HomeLayout& layout);
void FillPlayCard(HomePagePlay& card, const ui::Theme& theme, const HomeLayout& layout);
engine::Node& BuildAdCell(engine::Node& row, const ui::Theme& theme, const HomeLayout& layout);
PlaysPanel& BuildPlaysPanel(engine::Node& conteiner, const ui::Theme& theme, const HomeLayout& layout);
engine::Node& BuildStoryTile(engine::Node& container, const Json& group, const ui::Theme& theme,
                             const HomeLayout& layout);
// A line of the My Plays and partner lists: the picture at the left, the texts at the right.
HomePagePlay& BuildListCard(engine::Node& container, const ui::Theme& theme, const HomeLayout& layout);
// "<name>Title" and "<name>View/<name>" in a page's column: the caption and the list of lines,
// which grows with its lines.
engine::Node& BuildPlayList(engine::Node& content, const std::string& name, const std::string& title,
                            const ui::Theme& theme);

// The home page inside a titled page: "Scroll/Content/{Stories/Row,Catalogue}" and the pull
// indicator "PullIndicator" over the list.
struct HomePageParts {
  HomePageRequest* request = nullptr;
  HomeReloader* reloader = nullptr;
  engine::Node* catalogue = nullptr;
  engine::Node* stories = nullptr;
};
HomePageParts BuildHomePage(engine::Node& page, PlaysHolder& allPlays, PlaysHolder& myPlays,
                            CategoriesHolder& categories, const ui::Theme& theme,
                            const HomeLayout& layout = {});

}  // namespace lumora
