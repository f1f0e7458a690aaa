/*
 * Takes one picked picture from the cropper to the server: the file is read into picture_ and
 * removed, then its bytes are posted under uploadOp. A reply with the same code fires OnUploaded
 * first and the pick's own callback after it.
 */
#include "photos/photo_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/core/log.h"
#include "ui/ui_controller.h"

namespace lumora {

void PhotoLoader::PickImage(std::function<void()> uploaded) {
  uploaded_ = std::move(uploaded);
  if (hub) hub->ShowUploadPhotoPopup(Guard([this](const std::string& path) { OnPhotoReadyForUpload(path); }));
}

void PhotoLoader::OnPhotoReadyForUpload(const std::string& picturePath) {
  std::ifstream in(picturePath, std::ios::binary);
  picture_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Closed before the removal, since some platforms refuse to delete an open file.
  in.close();
  std::error_code ec;
  std::filesystem::remove(picturePath, ec);  // the square was written for this upload only
  UploadImage();
}

void PhotoLoader::UploadImage() {
  if (picture_.empty()) {
    engine::Log("[LOG][PHOTO] nothing to upload");
    OnUploaded();
    return;
  }
  SetRequestTypeAndResetData(RequestType::POST, uploadOp);
  AddData("title", "");
  AddBinaryData("photo", std::move(picture_));
  // A moved-from string has unspecified contents; clearing it makes picture_ surely empty.
  picture_.clear();
  MakeRequest(RequestType::POST, uploadOp, [this](const ServerRespond& respond) {
    if (respond.opCode != uploadOp) return;
    engine::Log("[LOG][PHOTO] uploaded");
    OnUploaded();
    // uploaded_ is emptied before the call, so it runs once and may start another pick itself.
    if (auto done = std::exchange(uploaded_, nullptr)) done();
  });
}

}  // namespace lumora
