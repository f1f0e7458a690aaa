#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace engine {
class InputField;
class Node;
}  // namespace engine

namespace lumora {

class UserSearchLine;

// The photo wall: every user's newest photos, a page at a time (get_photo_wall), and the user
// search over it (search_user). The page shows its own loading line, never the global one.
class PhotoWallRequest : public BaseRequest {
 public:
  PhotoWallRequest() { needPreloder = false; }

  // Scene content.
  engine::Node* container = nullptr;  // rows of tiles
  engine::Node* emptyText = nullptr;
  engine::Node* moreButton = nullptr;
  engine::Node* loading = nullptr;
  engine::InputField* searchField = nullptr;
  engine::Node* noUsers = nullptr;       // the search found nobody
  engine::Node* searchFailed = nullptr;  // the reply could not be read
  engine::Node* usersContainer = nullptr;
  std::function<engine::Node&(engine::Node& container, const std::string& name)> addRow;
  // Builds one tile for a photo; the scene decides its look and what a press does.
  std::function<engine::Node&(engine::Node& row, const std::string& userId, const std::string& name,
                              const std::string& full)>
      addTile;
  // Loads a tile's picture; ends when the load has, with *loaded telling whether a picture came.
  // Without it a tile counts as loaded at once.
  std::function<engine::Routine(engine::Node& tile, const std::string& preview, bool* loaded)> loadTile;
  std::function<UserSearchLine&(engine::Node& container)> lineTemplate;
  engine::Event<const std::string&> OnOpenProfileEvent;

  // Starts over with the first page and no search.
  void Init();
  // random "0": the first page, "1": the next one.
  void GetPhoto(bool random);
  // Searches for the field's text; an empty field goes back to the wall without a request.
  void Search();
  void ShowUsers(const Json& data);
  void OnOpenProfile(const std::string& id);
  void SubscribeToUser(const std::string& id);

  const std::vector<UserSearchLine*>& Lines() const { return lines_; }

 protected:
  void OnEnable() override;

 private:
  struct Entry {
    std::string userId, name, preview, full;
  };
  void ShowPhotos(const Json& reply);
  // Tiles are made and loaded one after another; one whose picture does not come is dropped.
  engine::Routine Fill();
  void StartFill();
  void EndFill();
  // The wall's tiles, its empty text and its more button, as its last page left them.
  void ShowPhotoBlock(bool on);
  void ShowWall();
  void ClearLines();
  void Loading(int delta);
  int shown_ = 0;
  int pending_ = 0;
  bool unreachableBound_ = false;
  bool photosShown_ = true;
  bool wallAnswered_ = false;
  bool moreAvailable_ = false;
  uint64_t search_ = 0;  // the newest search; replies to older ones are stale
  uint64_t wall_ = 0;    // the wall since the last Init; pages asked before it are stale
  std::vector<UserSearchLine*> lines_;
  std::vector<Entry> queue_;  // entries of the last page not made into tiles yet
  engine::Node* row_ = nullptr;
  engine::TaskId fill_ = 0;
  bool filling_ = false;
  int pageAdded_ = 0;  // tiles kept from the last page
};

}  // namespace lumora
