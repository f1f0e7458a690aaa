/*
 * Turns a reply's JSON photo list into rows of tiles and keeps the two in step. photos_ is the
 * source: InitPhoto and OnDeletePhoto change it, then Rebuild makes the tiles anew from it instead
 * of patching them. A pressed tile hands openPhoto the whole list and a callback, through which a
 * deletion comes back to this page.
 */
#include "photos/gallery_controller.h"

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace lumora {

std::vector<GalleryPhoto> ReadGalleryPhotos(const Json& photos) {
  std::vector<GalleryPhoto> out;
  if (!photos.is_array()) {
    // A null list just means no photos and isn't logged; another wrong type is.
    if (!photos.is_null()) engine::Log("[LOG][GALLERY] the photo list is not a list");
    return out;
  }
  for (const Json& p : photos) {
    GalleryPhoto photo;
    if (p.is_object()) {
      photo.id = TextFormAt(p, "id").value_or("");
      photo.url = TextFormAt(p, "url").value_or("");
    }
    if (photo.id.empty() || photo.url.empty()) {
      engine::Log("[LOG][GALLERY] a photo without id or url is skipped");
      continue;
    }
    out.push_back(std::move(photo));
  }
  return out;
}

GalleryNeighbours NeighboursOf(const std::vector<GalleryPhoto>& photos, const std::string& id) {
  GalleryNeighbours n;
  for (size_t i = 0; i < photos.size(); ++i) {
    if (photos[i].id != id) continue;
    n.found = true;
    if (i > 0) n.left = photos[i - 1].id;
    if (i + 1 < photos.size()) n.right = photos[i + 1].id;
    break;
  }
  return n;
}

void GalleryController::InitPhoto(const Json& photos, const std::string& userId,
                                  std::function<void(const std::string&)> onDelete) {
  photos_ = photos.is_array() ? photos : Json::array();
  userId_ = userId;
  onDelete_ = std::move(onDelete);
  Rebuild();
}

void GalleryController::OnDeletePhoto(const std::string& id) {
  const size_t before = photos_.size();
  Json kept = Json::array();
  for (const Json& p : photos_)
    if (!(p.is_object() && TextFormAt(p, "id").value_or("") == id)) kept.push_back(p);
  photos_ = std::move(kept);
  // An unknown id leaves the size as it was, so the tiles stay untouched.
  if (photos_.size() != before) Rebuild();
}

void GalleryController::Rebuild() {
  // tiles_ holds bare pointers into the rows destroyed below, so it is emptied first.
  tiles_.clear();
  // Only the rows: the container may hold the page's other content.
  if (container) {
    for (auto& child : container->Children())
      if (!child->IsDestroyPending() && child->Name().rfind("Row", 0) == 0) child->Destroy();
  }
  const std::vector<GalleryPhoto> shown = ReadGalleryPhotos(photos_);
  // Set before the return below, so the empty text is right even without a container.
  if (emptyText) emptyText->SetActive(shown.empty());
  if (!container || !addTile) return;
  engine::Node* row = nullptr;
  for (size_t n = 0; n < shown.size(); ++n) {
    // With kPerRow = 3, photos 0 to 2 go to Row0 and photo 3 opens Row1; seven photos leave one
    // tile in Row2.
    if (n % kPerRow == 0) {
      const std::string name = "Row" + std::to_string(n / kPerRow);
      row = addRow ? &addRow(*container, name) : &container->CreateChild(name);
    }
    SmallPhotoButton& tile = addTile(*row, shown[n]);
    tile.photoId = shown[n].id;
    tile.url = shown[n].url;
    tile.onClick = Guard([this](const std::string& photoId) {
      if (!openPhoto) return;
      // A deletion in the popup drops the tile here before the caller hears of it.
      openPhoto(photoId, userId_, photos_, Guard([this](const std::string& deleted) {
                  OnDeletePhoto(deleted);
                  if (onDelete_) onDelete_(deleted);
                }));
    });
    tiles_.push_back(&tile);
  }
}

}  // namespace lumora
