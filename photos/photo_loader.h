#pragma once
#include <functional>
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace lumora {

class UIController;

// Sends the framed square as the "photo" file part of upload_photo (gallery) or set_photo
// (avatar); OnUploaded follows a successful reply only, so a failed upload changes nothing shown.
class PhotoLoader : public BaseRequest {
 public:
  OpCode uploadOp = OpCode::upload_photo;
  UIController* hub = nullptr;
  engine::Event<> OnUploaded;

  // Opens the cropper; `uploaded` runs once this pick has reached the server.
  void PickImage(std::function<void()> uploaded);
  void OnPhotoReadyForUpload(const std::string& picturePath);
  void UploadImage();

 private:
  std::string picture_;  // JPEG bytes
  std::function<void()> uploaded_;
};

}  // namespace lumora
