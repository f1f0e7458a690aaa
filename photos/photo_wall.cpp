/*
 * Fills a wall of photo tiles page by page and swaps it for a list of users while search results
 * are shown. A page reply is parsed into queue_, from which the Fill routine takes one entry at a
 * time, makes its tile and waits for the picture. Page and search requests capture wall_ or
 * search_, so a late reply is recognised by its old number and ignored. pending_ counts the
 * requests under way plus one for a running fill, and the loading line shows while it is above
 * zero. Init resets all of this and asks for the first page.
 */
#include "photos/photo_wall.h"

#include <algorithm>

#include "core/decoder.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "photos/user_search.h"

namespace lumora {
namespace {
constexpr int kPerRow = 3;

// A destroyed child can stay in the list for a while, marked as pending, so those already marked
// are passed over.
void DestroyChildren(engine::Node* node) {
  if (!node) return;
  for (auto& child : node->Children())
    if (!child->IsDestroyPending()) child->Destroy();
}

void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}

// The more button is unusable and blank while its page is on the way.
void MoreWaiting(engine::Node* more, bool waiting) {
  if (!more) return;
  if (auto* button = more->GetComponent<engine::Button>()) button->SetInteractable(!waiting);
  if (engine::Node* caption = more->Find("Text")) caption->SetActive(!waiting);
}
}  // namespace

void PhotoWallRequest::OnEnable() {
  BaseRequest::OnEnable();
  // Leaving the page stopped the filling: it goes on with the tiles still to come.
  if (filling_) StartFill();
  // After the quiet retries the retry popup speaks for the wait.
  if (!unreachableBound_) {
    // OnEnable runs on each return to the page; the flag keeps it from adding another listener
    // every time.
    unreachableBound_ = true;
    SceneEventsGroup.ServerUnreacheble.Listen([this] {
      pending_ = 0;
      Loading(0);
    });
  }
}

void PhotoWallRequest::Loading(int delta) {
  // The unreachable handler zeroes the count while replies may still come, each with its own -1.
  // Without the clamp the count could reach -1, and the next request's +1 would give 0 and leave
  // the loading line hidden.
  pending_ = std::max(0, pending_ + delta);
  Show(loading, pending_ > 0);
}

void PhotoWallRequest::Init() {
  shown_ = 0;
  wallAnswered_ = moreAvailable_ = false;
  // The routine is stopped before the container is emptied, because it holds references to a tile
  // and a row there. A stopped Fill never reaches EndFill, so its share of pending_ is given back
  // here.
  if (fill_) StopRoutine(std::exchange(fill_, 0));
  if (filling_) Loading(-1);
  filling_ = false;
  queue_.clear();
  row_ = nullptr;
  // Raising both numbers makes the replies to requests still under way stale; they only lower the
  // loading count.
  ++search_;
  ++wall_;
  if (searchField) searchField->SetText("");
  Show(noUsers, false);
  Show(searchFailed, false);
  ClearLines();
  ShowWall();
  DestroyChildren(container);
  ShowPhotoBlock(true);
  GetPhoto(false);
}

void PhotoWallRequest::GetPhoto(bool random) {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_photo_wall);
  AddData("random", random ? "1" : "0");
  if (random) MoreWaiting(moreButton, true);
  Loading(+1);
  MakeRequest(RequestType::GET, OpCode::get_photo_wall,
              [this, random, wall = wall_](const ServerRespond& respond) {
                // The loading count and the more button are restored before the checks below, so a
                // refused or stale reply cannot leave them waiting.
                Loading(-1);
                if (random) MoreWaiting(moreButton, false);
                if (respond.opCode != OpCode::get_photo_wall) return;  // refused: the error popup told why
                if (wall != wall_) return;  // a page of the wall before it started over
                ShowPhotos(respond.data ? *respond.data : Json());
              });
}

// A reply without a readable list is handled as an empty page: the fill still runs, adds nothing
// and ends with the more button hidden.
void PhotoWallRequest::ShowPhotos(const Json& reply) {
  const Json* photos = reply.is_object() ? Find(reply, "photos") : nullptr;
  if (!photos || !photos->is_array()) {
    engine::Log("[LOG][PHOTO WALL] the reply has no photo list");
    photos = nullptr;
  }
  if (photos) {
    for (const Json& p : *photos) {
      if (!p.is_object()) continue;
      Entry e{TextFormAt(p, "user_id").value_or(""), Decoder::Encode(TextFormAt(p, "user_fio").value_or("")),
              TextFormAt(p, "image_preview").value_or(""), ""};
      if (e.preview.empty() || e.userId.empty()) continue;  // a tile with nothing to show is dropped
      e.full = TextFormAt(p, "image_full").value_or(e.preview);
      queue_.push_back(std::move(e));
    }
  }
  wallAnswered_ = true;
  moreAvailable_ = false;
  pageAdded_ = 0;
  ShowPhotoBlock(photosShown_);
  // A fill counts once in pending_ however often it is restarted, matching the single -1 in
  // EndFill.
  if (!filling_) {
    filling_ = true;
    Loading(+1);
  }
  StartFill();
}

void PhotoWallRequest::StartFill() {
  // Two routines must never take from queue_ at the same time, so a running one is stopped first.
  if (fill_) StopRoutine(std::exchange(fill_, 0));
  if (!IsActiveAndEnabled()) return;  // OnEnable goes on
  fill_ = StartRoutine(Fill());
}

engine::Routine PhotoWallRequest::Fill() {
  while (!queue_.empty() && container && addTile) {
    // The entry is copied and taken off before the wait below, during which a new page may be
    // added to queue_ and move its elements.
    const Entry e = queue_.front();
    queue_.erase(queue_.begin());
    // shown_ counts kept tiles only, so the next photo takes the place of a dropped one. With
    // shown_ at 3, 3 % 3 is 0 and Row1 is opened; if that tile fails, the row goes too and the
    // next entry opens Row1 again.
    if (shown_ % kPerRow == 0 || !row_) {
      const std::string name = "Row" + std::to_string(shown_ / kPerRow);
      row_ = addRow ? &addRow(*container, name) : &container->CreateChild(name);
    }
    engine::Node& tile = addTile(*row_, e.userId, e.name, e.full);
    bool loaded = true;
    if (loadTile) co_await loadTile(tile, e.preview, &loaded);
    if (!loaded) {
      engine::Logf("[LOG][PHOTO WALL] the picture of a tile of {} did not load; tile dropped", e.userId);
      tile.Destroy();
      // The tile just destroyed may still be among the children, so a row counts as empty when all
      // it has left are pending ones.
      if (std::none_of(row_->Children().begin(), row_->Children().end(),
                       [](const auto& child) { return !child->IsDestroyPending(); })) {
        row_->Destroy();
        row_ = nullptr;
      }
      continue;
    }
    ++shown_;
    ++pageAdded_;
  }
  // An empty page means the wall has been seen.
  moreAvailable_ = pageAdded_ > 0;
  EndFill();
}

void PhotoWallRequest::EndFill() {
  fill_ = 0;
  if (filling_) Loading(-1);
  filling_ = false;
  // Passing the remembered state keeps the wall hidden if search results came up while the fill
  // was running.
  ShowPhotoBlock(photosShown_);
}

void PhotoWallRequest::ShowPhotoBlock(bool on) {
  photosShown_ = on;
  Show(container, on);
  Show(emptyText, on && wallAnswered_ && shown_ == 0);
  Show(moreButton, on && moreAvailable_);
}

void PhotoWallRequest::ShowWall() {
  ShowPhotoBlock(true);
  Show(noUsers, false);
  Show(searchFailed, false);
}

void PhotoWallRequest::ClearLines() {
  for (UserSearchLine* line : lines_)
    if (!line->GetNode().IsDestroyPending()) line->GetNode().Destroy();
  lines_.clear();
}

void PhotoWallRequest::Search() {
  const std::string text = searchField ? searchField->GetText() : "";
  // The number is raised before the blank check, so emptying the field also makes a search still
  // under way stale.
  const uint64_t search = ++search_;
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    ClearLines();
    ShowWall();
    return;
  }
  SetRequestTypeAndResetData(RequestType::GET, OpCode::search_user);
  AddData("s", text);
  Loading(+1);
  MakeRequest(RequestType::GET, OpCode::search_user, [this, search](const ServerRespond& respond) {
    Loading(-1);
    // The field changed or was emptied meanwhile: this answer is for a question no longer asked.
    if (search != search_) return;
    if (respond.opCode != OpCode::search_user) return;
    ShowUsers(respond.data ? *respond.data : Json());
  });
}

// Ends in one of three ways: an unreadable reply shows searchFailed, a readable one without usable
// users shows noUsers, and otherwise the lines appear. Users without an id are skipped and not
// counted, so a list of nothing else also ends in noUsers.
void PhotoWallRequest::ShowUsers(const Json& data) {
  ShowPhotoBlock(false);
  ClearLines();
  const Json* users = data.is_object() ? Find(data, "users") : nullptr;
  if (!users || !users->is_array()) {
    engine::Log("[LOG][PHOTO WALL] the search reply has no user list");
    Show(noUsers, false);
    Show(searchFailed, true);
    return;
  }
  Show(searchFailed, false);
  int added = 0;
  if (usersContainer && lineTemplate) {
    for (const Json& user : *users) {
      if (!user.is_object()) continue;
      const std::string id = TextFormAt(user, "id").value_or("");
      if (id.empty()) continue;  // no profile to open
      UserSearchLine& line = lineTemplate(*usersContainer);
      line.GetNode().SetName("User" + id);
      line.SetData(id, Decoder::Encode(TextFormAt(user, "fio").value_or("")),
                   Decoder::Encode(TextFormAt(user, "city").value_or("")),
                   TextFormAt(user, "photo").value_or(""));
      line.onClick = Guard([this](const std::string& userId) { OnOpenProfile(userId); });
      line.onSubscribe = Guard([this](const std::string& userId) { SubscribeToUser(userId); });
      line.SetSubscribed(Find(user, "is_subscribed") ? TextFormAt(user, "is_subscribed") : std::nullopt,
                         id == Server::UserId());
      lines_.push_back(&line);
      ++added;
    }
    usersContainer->MarkLayoutDirty();
  }
  Show(noUsers, added == 0);
}

void PhotoWallRequest::OnOpenProfile(const std::string& id) { OnOpenProfileEvent(id); }

void PhotoWallRequest::SubscribeToUser(const std::string& id) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::subscribe_to_user);
  AddData("user_id", id);
  Loading(+1);
  MakeRequest(RequestType::POST, OpCode::subscribe_to_user, [this, id](const ServerRespond& respond) {
    Loading(-1);
    if (respond.opCode != OpCode::subscribe_to_user) return;
    // The line is looked up by id when the reply comes, not captured, because a newer search may
    // have destroyed the lines that were there when the button was pressed.
    for (UserSearchLine* line : lines_)
      if (line->Id == id) line->SetSubscribed("1");
  });
}

}  // namespace lumora
