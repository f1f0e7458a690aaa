/*
 * Runs the winners list: requests it, places one window of lines at a time in a scrolling content
 * and keeps the lines near the screen's centre active. A reply goes through Respond, which clears
 * the old lines and lets InitWinners place the window that starts at winnersFrom. Scrolling feeds
 * Refresh, Update rechecks the lines after a move, and a drag that ends past either edge lets
 * CheckShowNext shift the window. The two index maps must mirror each other, and addeditems holds
 * the placed lines from top to bottom. WinnerLine handles one entry: its photo cover, links and
 * taps.
 */
#include "plays/winners_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/scene_links.h"
#include "core/shell.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "services/localization_model.h"

namespace lumora {

void WinnersScrollRect::OnBeginDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnBeginDrag(e);
  if (IsDragging()) onDragBegan();
}

void WinnersScrollRect::OnEndDrag(engine::PointerEventData& e) {
  // Read before the base call can clear it: only a drag that was running and has now stopped
  // reports its end.
  const bool was = IsDragging();
  engine::ScrollRect::OnEndDrag(e);
  if (was && !IsDragging()) onDragEnded();
}

// --- WinnerLine ---

void WinnerLine::OnEnable() {
  // GetWinners::CheckItem switches lines on and off while scrolling, so the cover is set from the
  // remembered state each time.
  if (bluredImage) bluredImage->GetNode().SetActive(!photoLoaded_);
}

void WinnerLine::OnPhotoLoaded() {
  photoLoaded_ = true;
  if (bluredImage) bluredImage->GetNode().SetActive(false);
}

void WinnerLine::SetRandomBlur() {
  // An empty palette has to leave here: size() - 1 on an unsigned zero would wrap to a huge upper
  // bound.
  if (!bluredImage || blured.empty()) return;
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, blured.size() - 1);
  bluredImage->SetColor(blured[pick(random)]);
}

// Spreads the site buttons over rows by measured width. With a width of 500, spacing 10, a message
// button of 150 and sites of 180, 200 and 120, the first row takes the 180 (340 used; 200 more
// would make 550), and the next row takes 200 and 120 (330).
void WinnerLine::FlowLinks() {
  if (!links || !SendMessageBtn) return;
  const float width = engine::WorldRect(*links).w;
  if (width <= 0) return;
  auto* group = links->GetComponent<engine::HorizontalLayoutGroup>();
  const float spacing = group ? group->Spacing() : 0;
  engine::Node* send = &SendMessageBtn->GetNode();
  // Every site button in its order, wherever an earlier flow put it.
  std::vector<engine::Node*> sites;
  auto collect = [&](engine::Node& row) {
    for (size_t i = 0; i < row.ChildCount(); ++i)
      if (engine::Node* child = row.Child(i); child != send && linksChache.count(child))
        sites.push_back(child);
  };
  collect(*links);
  for (engine::Node* row : moreLinks_) collect(*row);
  auto widthOf = [&](engine::Node& button) {
    const float w = std::min(width, engine::UiLayout::Sizes(button, false).preferred);
    // Never squeezed under its caption; one wider than the row wraps its caption instead.
    auto* element = button.GetComponent<engine::LayoutElement>();
    if (element) element->SetMinWidth(w);
    if (auto* text = button.Find("Text"))
      if (auto* label = text->GetComponent<engine::Label>()) label->SetWrap(w >= width);
    return w;
  };
  float used = widthOf(*send);
  size_t k = 0;
  // The first row: as many sites as fit beside the message button.
  for (; k < sites.size(); ++k) {
    const float w = widthOf(*sites[k]);
    // Half a unit of slack keeps a button that fits exactly from being moved on by rounding.
    if (used + spacing + w > width + 0.5f) break;
    used += spacing + w;
    if (sites[k]->Parent() != links) sites[k]->SetParent(*links);
    sites[k]->SetSiblingIndex(static_cast<int>(k));
  }
  send->SetSiblingIndex(static_cast<int>(links->ChildCount()) - 1);
  // The rest, row by row.
  size_t rowIndex = 0;
  while (k < sites.size()) {
    if (rowIndex == moreLinks_.size()) {
      if (!linksRowTemplate) break;
      engine::Node* line = &GetNode();
      engine::Node& row = linksRowTemplate(*line, "Links" + std::to_string(rowIndex + 1));
      moreLinks_.push_back(&row);
    }
    engine::Node& row = *moreLinks_[rowIndex];
    row.SetActive(true);
    row.SetSiblingIndex(links->SiblingIndex() + 1 + static_cast<int>(rowIndex));
    float rowUsed = 0;
    int index = 0;
    for (; k < sites.size(); ++k, ++index) {
      const float w = widthOf(*sites[k]);
      // The first button of a row is taken whatever its width, so every pass places at least one
      // and the outer loop ends.
      if (index > 0 && rowUsed + spacing + w > width + 0.5f) break;
      rowUsed += (index > 0 ? spacing : 0) + w;
      if (sites[k]->Parent() != &row) sites[k]->SetParent(row);
      sites[k]->SetSiblingIndex(index);
    }
    ++rowIndex;
  }
  for (size_t r = rowIndex; r < moreLinks_.size(); ++r) moreLinks_[r]->SetActive(false);
  GetNode().MarkLayoutDirty();
}

// Makes one button for each link that is a map and keeps the address under the button's node,
// where OpenLink looks it up. A link without a url gets a button with no tap handler.
void WinnerLine::InitLinks(const Json& list) {
  // Elements of an earlier fill go with their addresses.
  for (auto& entry : linksChache) entry.first->Destroy();
  linksChache.clear();
  if (!links || !linkTemplate) return;
  if (!list.is_array()) {
    engine::Log("[LOG][WINNERS] links is not a list");
    return;
  }
  for (const auto& link : list) {
    if (!link.is_object()) {
      engine::Log("[LOG][WINNERS] a link that is not a map");
      continue;
    }
    engine::Node& element = linkTemplate(*links, TextFormAt(link, "site").value_or(""));
    // With the message button at 0 and the new one appended at 1, ChildCount is 2 and the new one
    // moves to 0, ahead of it.
    if (links->ChildCount() >= 2) element.SetSiblingIndex(static_cast<int>(links->ChildCount()) - 2);
    const std::string url = TextFormAt(link, "url").value_or("");
    linksChache[&element] = url;
    if (url.empty()) continue;
    if (auto* button = element.GetComponent<engine::Button>())
      button->onClick.Listen(Guard([this, e = &element] { OpenLink(e); }));
  }
}

void WinnerLine::OpenLink(engine::Node* element) {
  auto it = linksChache.find(element);
  if (it == linksChache.end() || it->second.empty()) return;
  if (auto* shell = Shell::Instance()) shell->OpenUrl(it->second);
}

void WinnerLine::SendMessage() {
  auto* sceneLinks = SceneLinks::Of(*this);
  if (!sceneLinks) {
    engine::Log("[LOG][WINNERS] no scene links to open the chat");
    return;
  }
  sceneLinks->openChat(id);
}

void WinnerLine::OnOpenProfile() {
  if (onClick) onClick(id);
}

// The value is read as Unix seconds; one that is not a whole number gives an empty text.
std::string WinnerDate(const Json& playDate) {
  auto text = TextForm(playDate);
  auto seconds = text ? ParseInt64(*text) : std::nullopt;
  if (!seconds) return {};
  return Timestamp::ConvertFromUnixTimestamp(static_cast<double>(*seconds)).ToShortDate();
}

// Fills a fresh line from one entry. An entry that is not a map still fills its line, with empty
// values, so line numbers keep matching positions in the list.
void InitwinnerData(WinnerLine& line, const Json& entry) {
  if (!entry.is_object()) engine::Log("[LOG][WINNERS] a winner that is not a map");
  const Json empty = Json::object();
  const Json& e = entry.is_object() ? entry : empty;
  const std::string fio = AsTextAt(e, "user_fio").value_or("");
  const std::string city = AsTextAt(e, "city").value_or("");
  if (line.Name) line.Name->SetText(fio + " <color=\"grey\">(г. " + city + ")</color>");
  const Json* date = Find(e, "play_date");
  if (line.Date) line.Date->SetText(date ? WinnerDate(*date) : std::string());
  if (line.Prize)
    line.Prize->SetText(LocalizationModel::GetTextVariantById("Приз: ") +
                        AsTextAt(e, "prize_title").value_or(""));
  line.id = TextFormAt(e, "user_id").value_or("");
  const std::string photo = AsTextAt(e, "photo").value_or("");
  if (line.Image) line.Image->LoadImage(photo, false, true, false, false);
  if (!photo.empty()) {
    line.SetRandomBlur();
  } else {
    // Nothing to wait for: the default picture shows at once.
    line.OnPhotoLoaded();
  }
  if (const Json* links = Find(e, "links")) line.InitLinks(*links);
}

// --- GetWinners ---

GetWinners::GetWinners() {
  opCode = OpCode::get_winners;
  requestType = RequestType::GET;
}

void GetWinners::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_winners) return;
    Respond(r.data ? *r.data : Json::object());
  };
  if (scroll) {
    scrollConn_ = scroll->onValueChanged.Connect(Guard([this](engine::Vec2 pos) { Refresh(pos); }));
    beganConn_ = scroll->onDragBegan.Connect(Guard([this] { StartDrag(); }));
    endedConn_ = scroll->onDragEnded.Connect(Guard([this] { StopDrag(); }));
  }
}

void GetWinners::OnDisable() {
  BaseRequest::OnDisable();
  scrollConn_ = {};
  beganConn_ = {};
  endedConn_ = {};
}

void GetWinners::Load() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_winners);
  MakeRequest();
}

float GetWinners::ViewHeight() const {
  if (!scroll) return 0;
  engine::Node* view = scroll->Viewport() ? scroll->Viewport() : &scroll->GetNode();
  return engine::WorldRect(*view).h;
}

float GetWinners::ContentHeight() const { return container ? container->Rect().sizeDelta.y : 0; }

// Starts over from the first winner. How many lines fit is reckoned from the least line height: a
// view of 1000 with steps of 236 + 16 = 252 gives 3. CheckItem runs after InitWinners because it
// needs the placed lines.
void GetWinners::Respond(const Json& reply) {
  winnersFrom = 0;
  Clear();
  const float step = dist + itemHeight;
  totalWinnersInView = step > 0 ? std::max(0, static_cast<int>(ViewHeight() / step)) : 0;
  const Json* list = Find(reply, "winners");
  if (list && list->is_array()) {
    winners = *list;
  } else {
    if (list) engine::Log("[LOG][WINNERS] winners is not a list");
    winners = Json::array();
  }
  InitWinners(1);
  for (auto* line : std::vector<WinnerLine*>(addeditems)) CheckItem(*line);
  if (noWinners) noWinners->SetActive(winners.empty());
}

void GetWinners::DestroyMarkers() {
  for (engine::Node** marker : {&prevWiners, &nextWiners}) {
    if (!*marker) continue;
    (*marker)->SetActive(false);
    (*marker)->Destroy();
    *marker = nullptr;
  }
}

void GetWinners::Unmap(WinnerLine* line) {
  auto it = winersIndexes.find(line);
  if (it == winersIndexes.end()) return;
  // The index is read through the entry, so the reverse map must be cleaned before the entry
  // itself goes.
  winersIndexesByIndex.erase(it->second);
  winersIndexes.erase(it);
}

void GetWinners::DestroyLine(WinnerLine* line) {
  RemoveShowed(line);
  engine::Node& node = line->GetNode();
  // Destruction waits for the end of the frame: keep the name free for a line made now.
  node.SetName("Destroyed");
  node.SetActive(false);
  node.Destroy();
}

void GetWinners::Clear() {
  DestroyMarkers();
  // DestroyLine leaves both maps alone, which is what allows calling it while walking one of them.
  for (auto& [line, index] : winersIndexes) DestroyLine(line);
  winersIndexes.clear();
  winersIndexesByIndex.clear();
  addeditems.clear();
  showedItems.clear();
}

// Places the lines from winnersFrom on and scrolls to scrollPosAfterNext: 1 is the top, used after
// a reply or a step forward, 0 the bottom, used after a step back. Forward keeps the lines both
// windows share; back drops them all, since lines past the new end would otherwise remain.
void GetWinners::InitWinners(int scrollPosAfterNext) {
  DestroyMarkers();
  // Walks a copy, because Unmap erases from the map itself.
  for (auto [line, index] : std::map<WinnerLine*, int>(winersIndexes)) {
    if (scrollPosAfterNext == 0 || index < winnersFrom) {
      DestroyLine(line);
      Unmap(line);
    }
  }
  addeditems.clear();
  showedItems.clear();
  if (!container) return;

  if (winnersFrom > 0 && nextWinersPrefag) {
    prevWiners = &nextWinersPrefag(*container, false);
    // Above the content: with a gap of 16 and a marker of 80 it stands at -96. The lower marker
    // starts at the content's end, so neither adds to the scrolled height.
    prevWiners->Rect().anchoredPosition.y = -(dist + prevWiners->Rect().sizeDelta.y);
  }
  const int count = WinnersCount();
  const int end = std::min(winnersFrom + totalWinnersOnPage, count);
  float y = 0;
  for (int k = winnersFrom; k < end; ++k) {
    WinnerLine* line = nullptr;
    bool fresh = false;
    if (auto it = winersIndexesByIndex.find(k); it != winersIndexesByIndex.end()) {
      line = it->second;
    } else if (lineTemplate) {
      fresh = true;
      line = &lineTemplate(*container);
      line->GetNode().SetName("Line" + std::to_string(k));
      winersIndexes[line] = k;
      winersIndexesByIndex[k] = line;
      // Photos wait until the line is seen.
      if (line->Image) line->Image->SetEnabled(false);
      InitwinnerData(*line, winners[static_cast<size_t>(k)]);
      line->onClick = Guard([this](const std::string& id) { OnOpenProfile(id); });
    }
    if (!line) continue;
    auto& rect = line->GetNode().Rect();
    // A kept line keeps the height its texts gave it.
    const float height = fresh ? LineHeight(*line) : rect.sizeDelta.y;
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 0};
    rect.pivot = {0.5f, 0};
    rect.anchoredPosition = {0, y};
    rect.sizeDelta.y = height;
    line->GetNode().MarkLayoutDirty();
    addeditems.push_back(line);
    y += height + dist;
  }
  container->Rect().sizeDelta.y = y;
  container->MarkLayoutDirty();
  if (end < count && nextWinersPrefag) {
    nextWiners = &nextWinersPrefag(*container, true);
    nextWiners->Rect().anchoredPosition.y = y;
  }
  const auto pos = static_cast<float>(scrollPosAfterNext);
  if (scroll) {
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(pos);
  }
  curScrollPosY = pos;
  prevPos = {0, pos};
  curScrollSpeed = 0;
  // The lines moved: look at all of them on the next frame.
  lastFrameScrollPosY_ = std::numeric_limits<float>::quiet_NaN();
}

float GetWinners::LineHeight(WinnerLine& line) const {
  engine::Node& node = line.GetNode();
  // A list never laid out has no width yet: its texts would wrap a letter a line.
  if (!container || engine::WorldRect(*container).w <= 0) return itemHeight;
  // The first rebuild gives the links row a width, FlowLinks deals the buttons out by it, and the
  // second takes in the rows that were added.
  engine::UiLayout::Rebuild(node);
  line.FlowLinks();
  engine::UiLayout::Rebuild(node);
  return std::max(itemHeight, engine::UiLayout::Sizes(node, true).preferred);
}

void GetWinners::CheckShowNext() {
  const int count = WinnersCount();
  engine::Logf("[LOG][WINNERS] drag ended at {:.3f}, page from {}", curScrollPosY, winnersFrom);
  // Below 0 the list was pulled past its bottom; it moves on only while the last winner is not on
  // the page. With 10 lines a page and 3 in view the window moves by 7, so 3 lines appear in both
  // windows.
  if (curScrollPosY < 0 && count > 0 && !winersIndexesByIndex.contains(count - 1)) {
    // A view as tall as a page would never move on otherwise.
    winnersFrom += std::max(1, totalWinnersOnPage - totalWinnersInView);
    InitWinners(1);
  }
  // After a step forward InitWinners(1) has set curScrollPosY to exactly 1, so one drag cannot
  // step both ways.
  if (curScrollPosY > 1 && winnersFrom > 0) {
    winnersFrom = std::max(0, winnersFrom - std::max(1, totalWinnersOnPage - totalWinnersInView));
    InitWinners(0);
  }
}

void GetWinners::Refresh() {
  if (scroll) Refresh(scroll->NormalizedPosition());
}

void GetWinners::Refresh(engine::Vec2 pos) {
  curScrollPosY = pos.y;
  // The view's top measured down the content: a content of 2520, a view of 1000 and a position of
  // 0.5 give 760. With lines of 236 and gaps of 16 the bottoms lie at 236, 488, 740 and 992, so
  // the fourth line is the first shown.
  const float top = (1 - pos.y) * (ContentHeight() - ViewHeight());
  if (std::isfinite(top)) {
    // Lines differ in height: the first shown is the first whose bottom is below the view's top.
    auto first = std::partition_point(addeditems.begin(), addeditems.end(), [top](WinnerLine* line) {
      const auto& r = line->GetNode().Rect();
      return r.anchoredPosition.y + r.sizeDelta.y <= top;
    });
    for (int shown = 0; first != addeditems.end() && shown < 5; ++first, ++shown) {
      (*first)->GetNode().SetActive(true);
      AddShowed(*first);
    }
  }
  const float h = ContentHeight();
  const engine::Vec2 d{(prevPos.x - pos.x) * h, (prevPos.y - pos.y) * h};
  curScrollSpeed = std::sqrt(d.x * d.x + d.y * d.y);
  CheckSpeed();
  prevPos = pos;
}

void GetWinners::CheckSpeed() {
  // The speed is the distance moved since the previous Refresh, not a rate per second. Both ends
  // of a drag set it to 0 first and so always pass this test.
  if (curScrollSpeed >= 10) return;
  for (auto* line : showedItems)
    if (line->Image) line->Image->SetEnabled(true);
}

void GetWinners::StartDrag() {
  curScrollSpeed = 0;
  isDragging = true;
  CheckSpeed();
}

void GetWinners::StopDrag() {
  curScrollSpeed = 0;
  isDragging = false;
  CheckSpeed();
  CheckShowNext();
}

void GetWinners::StopLoad() {
  for (auto* line : addeditems)
    if (line->Image) line->Image->SetEnabled(false);
}

void GetWinners::CheckItem(WinnerLine& line) {
  // Compares the line's centre with the screen's. On a 1280 high canvas with no halfScreenHeight
  // set, h is 640: a centre at 700 gives 60 and is shown, one at 1300 gives 660 and is hidden.
  const float h = halfScreenHeight > 0 ? halfScreenHeight : engine::UiCanvasSize().y / 2;
  const engine::Rect r = engine::WorldRect(line.GetNode());
  const float y = r.y + r.h / 2 - engine::UiCanvasSize().y / 2;
  if (y > -h && y < h) {
    line.GetNode().SetActive(true);
    if (line.Image) line.Image->SetEnabled(true);
    AddShowed(&line);
  } else {
    line.GetNode().SetActive(false);
    if (line.Image) line.Image->SetEnabled(false);
    RemoveShowed(&line);
  }
}

void GetWinners::AddShowed(WinnerLine* line) {
  if (std::find(showedItems.begin(), showedItems.end(), line) == showedItems.end())
    showedItems.push_back(line);
}

void GetWinners::RemoveShowed(WinnerLine* line) { std::erase(showedItems, line); }

void GetWinners::Update() {
  // Nothing is done while the position stays the same; the NaN that InitWinners leaves here is
  // unequal to everything and forces a pass.
  if (curScrollPosY == lastFrameScrollPosY_) return;
  lastFrameScrollPosY_ = curScrollPosY;
  for (auto* line : std::vector<WinnerLine*>(addeditems)) CheckItem(*line);
}

// Each line gets this as its onClick. Listeners of the event hear the id first, then the profile
// opens if the scene links are found.
void GetWinners::OnOpenProfile(const std::string& id) {
  OnOpenProfileEvent(id);
  if (auto* links = SceneLinks::Of(*this)) links->openProfile(id);
}

}  // namespace lumora
