#pragma once
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/render/renderer.h"
#include "engine/ui/event_system.h"
#include "photos/pinch.h"
#include "photos/square_cropper.h"

namespace engine {
class Button;
class Image;
class InputField;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class PopupBase;

// The cropper popup: a picture file is picked (dropped onto the window or typed as a path),
// framed in the square by drag and wheel, and the square is rendered and encoded as JPEG.
class UploadPhotoPopup : public engine::Component {
 public:
  // Receives the path of the encoded square (a JPEG in the temp folder).
  using DoneCallback = std::function<void(const std::string& picturePath)>;

  // Scene content.
  PopupBase* popup = nullptr;
  engine::InputField* pathField = nullptr;
  engine::Label* message = nullptr;
  engine::Image* frameImage = nullptr;
  engine::Node* frameHint = nullptr;  // shown until a picture is picked
  engine::Button* doneButton = nullptr;
  int previewSize = 420;  // pixels of the on-screen square
  SquareCropper cropper;

  void Init(DoneCallback callBack);
  // Takes the typed path.
  void PickImage();
  // False (with the reason shown) when the file is no picture we take; the previous one stays.
  bool PickFile(const std::string& path);
  void FitImage();
  void Shot();
  // A wheel or pinch step, a fraction of the screen height.
  void ZoomBy(float step);
  // A drag of the frame, in canvas pixels.
  void DragBy(float dx, float dy);

  bool Busy() const { return shot_.valid(); }

 protected:
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void ShowFrame();
  void ShowMessage(const std::string& text);
  void ReleasePreview();

  DoneCallback doneCallBack;
  int dropToken_ = 0;
  engine::TextureId preview_ = engine::kNoTexture;
  std::future<std::string> shot_;
  bool discardShot_ = false;  // the path of the written JPEG, empty on failure
};

// The frame's pointer input: drags move the picture; the wheel or a two-finger pinch zooms.
class CropFrameInput : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IScrollHandler {
 public:
  UploadPhotoPopup* owner = nullptr;
  PinchDetector pinch;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData& e) override;
  void OnScroll(engine::PointerEventData& e) override;
};

}  // namespace lumora
