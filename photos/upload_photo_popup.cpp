/*
 * Runs the cropper popup from a chosen path to a written JPEG. Init stores the callback and takes
 * dropped files, PickFile loads a picture into the cropper, and ZoomBy and DragBy reframe it and
 * redraw the preview. Shot starts a background task on a copy of the cropper; Update polls it and
 * hands the path to the callback. While that future is valid Busy() holds, and picking, zooming,
 * dragging and a second shot are ignored. CropFrameInput feeds the pointer events in.
 */
#include "photos/upload_photo_popup.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/file_drop.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/selectable.h"
#include "media/media_hub.h"
#include "photos/picture_file.h"
#include "ui/popup_base.h"

namespace lumora {
namespace {

constexpr float kScreenHeight = 1280;  // the canvas the pinch steps are measured against

std::filesystem::path ShotPath() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  // Shot calls this on its own thread before the task starts, so the counter needs no lock. It
  // gives shots of one run different names.
  static int sequence = 0;
  return dir / ("lumora_photo_" + std::to_string(++sequence) + ".jpg");
}

// Off the main thread: the square and its JPEG take a while on a phone-sized picture.
std::string RenderAndWrite(SquareCropper cropper, std::filesystem::path path) {
  if (path.empty()) return {};
  const std::string jpeg = EncodeJpeg(cropper.Render(cropper.Settings().renderTextureSize), 75);
  if (jpeg.empty()) return {};
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(jpeg.data(), std::streamsize(jpeg.size()));
  // One check covers both a file that did not open and a failed write, as a stream in a failed
  // state ignores the write.
  if (!out) return {};
  return path.string();
}

}  // namespace

void UploadPhotoPopup::Init(DoneCallback callBack) {
  doneCallBack = std::move(callBack);
  ShowMessage("");
  if (pathField) pathField->SetTextWithoutNotify("");
  // A picture from an earlier opening is still in the cropper and can be used again, unless a shot
  // is still running.
  if (doneButton) doneButton->SetInteractable(cropper.HasPicture() && !Busy());
  dropToken_ = engine::SetFileDropHandler(Guard([this](const std::string& path) {
    if (pathField) pathField->SetTextWithoutNotify(path);
    PickFile(path);
  }));
}

void UploadPhotoPopup::PickImage() {
  if (!pathField) return;
  // A 12-character "/tmp/a.jpg" in quotes becomes the 10 characters inside; a lone quote is too
  // short to be stripped.
  std::string path = pathField->GetText();
  // Paths copied from a file manager often come quoted.
  if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') && path.back() == path.front())
    path = path.substr(1, path.size() - 2);
  PickFile(path);
}

bool UploadPhotoPopup::PickFile(const std::string& path) {
  if (Busy()) return false;
  // Loaded into a local first, so a refused file leaves the cropper and its preview as they were.
  PickedPicture picked = LoadPictureFile(path);
  if (!picked.ok()) {
    engine::Log("[LOG][PHOTO] the picked file was refused");
    ShowMessage(picked.error);
    return false;
  }
  engine::Logf("[LOG][PHOTO] picked a {}x{} picture", picked.image.width, picked.image.height);
  cropper.SetPicture(std::move(picked.image));
  ShowMessage("");
  FitImage();
  return true;
}

void UploadPhotoPopup::FitImage() {
  cropper.FitImage();
  ShowFrame();
}

void UploadPhotoPopup::ZoomBy(float step) {
  if (!cropper.HasPicture() || Busy()) return;
  cropper.Zoom(step);
  ShowFrame();
}

void UploadPhotoPopup::DragBy(float dx, float dy) {
  if (!cropper.HasPicture() || Busy()) return;
  // The picture follows the pointer: canvas pixels to the frame's layout units.
  const float scale = cropper.Settings().minSize / float(previewSize);
  cropper.Drag(dx * scale, dy * scale);
  ShowFrame();
}

void UploadPhotoPopup::Shot() {
  if (!cropper.HasPicture()) {
    ShowMessage("Сначала выберите фото");
    return;
  }
  if (Busy()) return;
  ShowMessage("Готовим фото…");
  if (doneButton) doneButton->SetInteractable(false);
  // The cropper is copied into the task, pixels included, so the worker shares no state with the
  // popup.
  shot_ = std::async(std::launch::async, RenderAndWrite, cropper, ShotPath());
}

void UploadPhotoPopup::Update() {
  // A zero timeout only asks whether the task is done, so the frame is not held up.
  if (!shot_.valid() || shot_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  // get() also makes the future invalid, which ends Busy(). That has to come before Hide() below,
  // or OnDisable would mark a finished shot for discarding.
  const std::string path = shot_.get();
  if (doneButton) doneButton->SetInteractable(true);
  if (std::exchange(discardShot_, false)) {
    // Closed while the square was being made: this shot is not wanted any more.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
    ShowMessage("");
    return;
  }
  if (path.empty()) {
    ShowMessage("Не удалось подготовить фото, попробуйте ещё раз");
    return;
  }
  ShowMessage("");
  // A local copy, so the call below still has its target if hiding the popup leads to a new Init.
  DoneCallback done = doneCallBack;
  if (popup) popup->Hide();
  if (done) done(path);
}

void UploadPhotoPopup::ShowFrame() {
  if (doneButton) doneButton->SetInteractable(cropper.HasPicture() && !Busy());
  if (!frameImage || !cropper.HasPicture()) return;
  engine::Renderer* renderer = MediaHub::Get().renderer;
  if (!renderer) return;
  // The new texture is made before the old one is released; on failure the last preview stays on
  // screen.
  engine::TextureResult tex = renderer->CreateTexture(cropper.Render(previewSize));
  if (!tex.ok()) {
    engine::Logf("[LOG][PHOTO] no preview texture: {}", tex.error);
    return;
  }
  ReleasePreview();
  preview_ = tex.id;
  frameImage->SetTexture(tex.id, {float(tex.width), float(tex.height)});
  // White takes away the placeholder tint so the photo shows in its own colours.
  frameImage->SetColor(engine::Color{255, 255, 255, 255});
  if (frameHint) frameHint->SetActive(false);
}

void UploadPhotoPopup::ShowMessage(const std::string& text) {
  if (!message) return;
  message->SetText(text);
  message->GetNode().SetActive(!text.empty());
}

void UploadPhotoPopup::ReleasePreview() {
  if (preview_ == engine::kNoTexture) return;
  // The image lets go of the texture before the renderer frees it, so it never draws a released
  // id.
  if (frameImage) frameImage->ClearTexture();
  if (engine::Renderer* renderer = MediaHub::Get().renderer) renderer->ReleaseTexture(preview_);
  preview_ = engine::kNoTexture;
}

void UploadPhotoPopup::OnDisable() {
  engine::ClearFileDropHandler(dropToken_);
  // A running task cannot be stopped, so its result is marked instead; Update then deletes the
  // file and skips the callback.
  if (Busy()) discardShot_ = true;
}

void UploadPhotoPopup::OnDestroy() {
  // Lets the worker finish before the component goes away.
  if (shot_.valid()) shot_.wait();
  ReleasePreview();
}

void CropFrameInput::OnPointerDown(engine::PointerEventData& e) {
  pinch.screenHeight = kScreenHeight;
  pinch.Down(e.pointerId, e.position);
}

void CropFrameInput::OnPointerUp(engine::PointerEventData& e) { pinch.Up(e.pointerId); }

void CropFrameInput::OnDrag(engine::PointerEventData& e) {
  if (!owner) return;
  // A single finger or the mouse still goes through Move, so its stored position is current when a
  // second finger lands.
  if (pinch.Touches() < 2) {
    pinch.Move(e.pointerId, e.position);
    owner->DragBy(e.delta.x, e.delta.y);
    return;
  }
  // Two fingers: their spread zooms, the first one alone moves the picture.
  if (const float step = pinch.Move(e.pointerId, e.position); step != 0) owner->ZoomBy(step);
  // Both fingers send drags; following just the first keeps the picture from moving twice for one
  // gesture.
  if (e.pointerId == pinch.FirstTouch()) owner->DragBy(e.delta.x, e.delta.y);
}

void CropFrameInput::OnScroll(engine::PointerEventData& e) {
  // Scaled like a pinch: a scroll of 64 is a step of 0.05, which at a zoomSensivity of 10000 adds
  // 500 units of width.
  if (owner) owner->ZoomBy(e.scrollDelta.y / kScreenHeight);
}

}  // namespace lumora
