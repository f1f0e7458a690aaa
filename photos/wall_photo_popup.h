#pragma once
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// One wall photo large, with its author's name; the author's profile and a complaint from here.
class WallPhotoPopup : public BaseRequest {
 public:
  // Scene content.
  ImageLoader* picture = nullptr;
  engine::Label* nameText = nullptr;
  engine::Node* optionsButton = nullptr;  // hidden on the viewer's own photo
  engine::Event<> OnShow;
  engine::Event<const std::string&> OnOpenProfile;

  void Show(const std::string& userId, const std::string& name, const std::string& image);
  void OpenProfile();
  void ShowOptions();
  // Sends the complaint the confirmation agreed to.
  void ComplaintPhoto();

  const std::string& UserId() const { return userId_; }

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  std::string userId_;
};

}  // namespace lumora
