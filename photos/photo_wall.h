#pragma once
#include <functional>
#include <string>

#include "core/base_request.h"

namespace engine {
class Node;
}

namespace lumora {

// The photo wall: every user's newest photos, a page at a time (get_photo_wall).
class PhotoWallRequest : public BaseRequest {
 public:
  // Scene content.
  engine::Node* container = nullptr;  // rows of tiles
  engine::Node* emptyText = nullptr;
  engine::Node* moreButton = nullptr;
  std::function<engine::Node&(engine::Node& container, const std::string& name)> addRow;
  // Builds one tile for a photo; the scene decides its look and what a press does.
  std::function<void(engine::Node& row, const std::string& userId, const std::string& name,
                     const std::string& preview, const std::string& full)>
      addTile;

  // Starts over with the first page.
  void Init();
  // random "0": the first page, "1": the next one.
  void GetPhoto(bool random);

 private:
  void ShowPhotos(const Json& reply);
  int shown_ = 0;
};

}  // namespace lumora
