#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/ui/scroll_rect.h"

namespace engine {
class Button;
class Image;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// A scroll view that also reports when a drag begins and ends (the winners page pages on release).
class WinnersScrollRect : public engine::ScrollRect {
 public:
  engine::Event<> onDragBegan, onDragEnded;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
};

// One line of the winners page: photo, name and city, prize, date, links and a message button.
class WinnerLine : public engine::Component {
 public:
  engine::Label* Name = nullptr;
  engine::Label* Prize = nullptr;
  engine::Label* Date = nullptr;
  ImageLoader* Image = nullptr;
  engine::Image* bluredImage = nullptr;  // shown until the photo has loaded
  std::vector<engine::Color> blured;     // the placeholder looks one is chosen from
  engine::Node* links = nullptr;         // its last child stays last
  std::function<engine::Node&(engine::Node& links, const std::string& site)> linkTemplate;
  engine::Button* SendMessageBtn = nullptr;
  std::string id;
  std::map<engine::Node*, std::string> linksChache;  // link element -> address
  std::function<void(const std::string& userId)> onClick;

  // More rows for the links that do not fit "Links": "Links1", "Links2"... under it.
  std::function<engine::Node&(engine::Node& line, const std::string& name)> linksRowTemplate;

  void InitLinks(const Json& links);
  // Spreads the link buttons over as many rows as their captions need in the links row's width
  // (known once the line is laid out): no button is squeezed under its caption. "Links" keeps
  // the message button last; the links that do not fit beside it go on to the rows below.
  void FlowLinks();
  void SetRandomBlur();
  // Opens the chat with the winner (the scene's openChat link).
  void SendMessage();
  void OnOpenProfile();
  // Tap on a link element: opens its address in the browser when it has one.
  void OpenLink(engine::Node* element);
  bool PhotoLoaded() const { return photoLoaded_; }
  // Called by the loader when the photo is shown.
  void OnPhotoLoaded();

 protected:
  void OnEnable() override;

 private:
  bool photoLoaded_ = false;
  std::vector<engine::Node*> moreLinks_;  // the rows under "Links"
};

// "Имя <color=grey>(г. Город)</color>", the short date, the prize, the photo and links of one entry.
void InitwinnerData(WinnerLine& line, const Json& entry);
// The "d" date of the ru-RU culture for Unix seconds in UTC ("05.03.2024"); "" for a non-number.
std::string WinnerDate(const Json& playDate);

// The winners page: all winners from `get_winners`, shown in pages of `totalWinnersOnPage` lines
// that move on when the list is pulled past an end; only visible lines load their photos, and
// only while the list moves slowly.
class GetWinners : public BaseRequest {
 public:
  GetWinners();

  Json winners = Json::array();
  int winnersFrom = 0;
  int totalWinnersOnPage = 50;
  int totalWinnersInView = 5;
  float itemHeight = 823;  // the least height of a line; longer texts make it taller
  float dist = 0;

  std::vector<WinnerLine*> addeditems;
  std::map<WinnerLine*, int> winersIndexes;
  std::map<int, WinnerLine*> winersIndexesByIndex;
  std::vector<WinnerLine*> showedItems;

  engine::Vec2 prevPos{0, 0};
  float curScrollPosY = 0;
  float prevPosY = 0;
  float curScrollSpeed = 0;
  bool isDragging = false;

  // Scene references.
  WinnersScrollRect* scroll = nullptr;
  engine::Node* container = nullptr;  // the scroll's content
  std::function<WinnerLine&(engine::Node& container)> lineTemplate;
  std::function<engine::Node&(engine::Node& container, bool next)> nextWinersPrefag;
  engine::Node* prevWiners = nullptr;
  engine::Node* nextWiners = nullptr;
  engine::Node* noWinners = nullptr;
  // Half the height of what the camera sees, in canvas px (half the canvas when 0).
  float halfScreenHeight = 0;

  engine::Event<std::string> OnOpenProfileEvent;

  // Sends the request (the page calls it when shown).
  void Load();
  void Respond(const Json& reply);
  void InitWinners(int scrollPosAfterNext);
  void Refresh();
  void Refresh(engine::Vec2 pos);
  void StartDrag();
  void StopDrag();
  void StopLoad();
  void CheckShowNext();
  void CheckSpeed();
  void CheckItem(WinnerLine& line);
  void Clear();
  // Tells OnOpenProfileEvent and opens the profile (the scene's openProfile link).
  void OnOpenProfile(const std::string& id);

  int WinnersCount() const { return winners.is_array() ? static_cast<int>(winners.size()) : 0; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void DestroyLine(WinnerLine* line);
  void Unmap(WinnerLine* line);
  void DestroyMarkers();
  void AddShowed(WinnerLine* line);
  void RemoveShowed(WinnerLine* line);
  float ContentHeight() const;
  // The height a new line's texts need, at least itemHeight.
  float LineHeight(WinnerLine& line) const;
  float ViewHeight() const;

  float lastFrameScrollPosY_ = 0;
  engine::ScopedConnection scrollConn_, beganConn_, endedConn_;
};

}  // namespace lumora
