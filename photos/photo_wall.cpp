#include "photos/photo_wall.h"

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace lumora {
namespace {
constexpr int kPerRow = 3;
}

void PhotoWallRequest::Init() {
  shown_ = 0;
  if (container) {
    for (auto& child : container->Children())
      if (!child->IsDestroyPending()) child->Destroy();
  }
  GetPhoto(false);
}

void PhotoWallRequest::GetPhoto(bool random) {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_photo_wall);
  AddData("random", random ? "1" : "0");
  MakeRequest(RequestType::GET, OpCode::get_photo_wall, [this](const ServerRespond& respond) {
    if (respond.opCode != OpCode::get_photo_wall) return;
    ShowPhotos(respond.data ? *respond.data : Json());
  });
}

void PhotoWallRequest::ShowPhotos(const Json& reply) {
  const Json* photos = reply.is_object() ? Find(reply, "photos") : nullptr;
  if (!photos || !photos->is_array()) {
    engine::Log("[LOG][PHOTO WALL] the reply has no photo list");
    photos = nullptr;
  }
  int added = 0;
  engine::Node* row = nullptr;
  if (photos && container && addTile) {
    for (const Json& p : *photos) {
      if (!p.is_object()) continue;
      const std::string preview = TextFormAt(p, "image_preview").value_or("");
      const std::string userId = TextFormAt(p, "user_id").value_or("");
      if (preview.empty() || userId.empty()) continue;  // a tile with nothing to show is dropped
      if (shown_ % kPerRow == 0 || !row) {
        const std::string name = "Row" + std::to_string(shown_ / kPerRow);
        row = addRow ? &addRow(*container, name) : &container->CreateChild(name);
      }
      addTile(*row, userId, TextFormAt(p, "user_fio").value_or(""), preview,
              TextFormAt(p, "image_full").value_or(preview));
      ++shown_;
      ++added;
    }
  }
  if (emptyText) emptyText->SetActive(shown_ == 0);
  // The more button fetches the next page once; an empty page means the wall has been seen.
  if (moreButton) moreButton->SetActive(added > 0);
}

}  // namespace lumora
