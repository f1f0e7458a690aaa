#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"

namespace engine {
class Node;
}

namespace lumora {

// One photo of a profile's "photos" list.
struct GalleryPhoto {
  std::string id, url;
  bool operator==(const GalleryPhoto&) const = default;
};

// The entries that carry an id and a url, in the reply's order; anything else is skipped (logged).
std::vector<GalleryPhoto> ReadGalleryPhotos(const Json& photos);

// The photos either side of `id` in the swipe order ("" where there is none).
struct GalleryNeighbours {
  std::string left, right;
  bool found = false;
};
GalleryNeighbours NeighboursOf(const std::vector<GalleryPhoto>& photos, const std::string& id);

// A gallery tile: pressing it calls onClick with the photo's id.
class SmallPhotoButton : public engine::Component {
 public:
  std::string photoId;
  std::string url;
  std::function<void(const std::string& photoId)> onClick;
  void Press() {
    if (onClick) onClick(photoId);
  }
};

// The gallery page of one user: rows of tiles, each opening the photo large.
class GalleryController : public engine::Component {
 public:
  static constexpr int kPerRow = 3;

  // Scene content.
  engine::Node* container = nullptr;
  engine::Node* emptyText = nullptr;
  std::function<engine::Node&(engine::Node& container, const std::string& name)> addRow;
  std::function<SmallPhotoButton&(engine::Node& row, const GalleryPhoto& photo)> addTile;
  // Opens the photo popup: the photo, the owner, the whole list, the deletion callback.
  std::function<void(const std::string& photoId, const std::string& userId, const Json& photos,
                     std::function<void(const std::string&)> onDelete)>
      openPhoto;

  const std::string& UserId() const { return userId_; }
  const Json& Photos() const { return photos_; }
  size_t TileCount() const { return tiles_.size(); }

  // Destroys the previous tiles and shows these; onDelete runs after the owner deleted one.
  void InitPhoto(const Json& photos, const std::string& userId,
                 std::function<void(const std::string&)> onDelete = {});
  // Drops the tile and the list entry of a deleted photo; the rest close up.
  void OnDeletePhoto(const std::string& id);

 private:
  void Rebuild();

  Json photos_ = Json::array();
  std::string userId_;
  std::function<void(const std::string&)> onDelete_;
  std::vector<SmallPhotoButton*> tiles_;
};

}  // namespace lumora
