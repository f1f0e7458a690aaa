#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/event_system.h"
#include "photos/gallery_controller.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ObjectComments;
class PageWithSubPages;

// Where a released swipe goes. offset: how far the picture moved, in frame widths (negative: to
// the left, which brings the right neighbour).
enum class SwipeOutcome { Back, ToLeft, ToRight };
inline constexpr float kSwipeThreshold = 300.0f / 2048.0f;
SwipeOutcome SwipeOutcomeOf(float offset, bool hasLeft, bool hasRight);

// The large picture with its neighbours either side: dragged sideways it shows the next photo.
class GalleryPopupPhotoRoller : public engine::Component,
                                public engine::IBeginDragHandler,
                                public engine::IDragHandler,
                                public engine::IEndDragHandler {
 public:
  static constexpr double kSlideSeconds = 0.1;

  // Scene content: strip holds the three pictures side by side, each one frame wide.
  engine::Node* strip = nullptr;
  engine::Node* centre = nullptr;
  engine::Node* left = nullptr;
  engine::Node* right = nullptr;
  std::function<void(engine::Node& picture, const std::string& url)> load;
  std::function<void(const std::string& photoId)> onDragComplete;

  std::string leftId, rightId;

  void Init(const std::string& url, const GalleryPhoto* leftPhoto, const GalleryPhoto* rightPhoto);
  void StartDrag();
  // dx: canvas pixels the pointer moved.
  void OnDrag(float dx);
  void StopDrag();
  // The right neighbour, or the left one when there is none; false when there is neither.
  bool Next();
  // Slides to a neighbour as a swipe would; false when there is none that side.
  bool ShowNeighbour(bool toRight);
  void Clear();

  float Offset() const { return offset_; }

  // IBeginDragHandler, IDragHandler, IEndDragHandler
  void OnBeginDrag(engine::PointerEventData&) override { StartDrag(); }
  void OnDrag(engine::PointerEventData& e) override { OnDrag(e.delta.x); }
  void OnEndDrag(engine::PointerEventData&) override { StopDrag(); }

 private:
  float FrameWidth() const;
  void PlaceStrip();
  void Report(const std::string& id);

  float offset_ = 0;  // frame widths
  bool sliding_ = false;
};

// One photo of a user's gallery, large, with its comments: swipe or the arrows to its
// neighbours; the owner deletes it, anyone else complains about it or blocks its owner.
class ProfileGalleryPhotoPopup : public BaseRequest {
 public:
  std::string photoId;
  std::string userId;
  bool isMyGallery = false;
  std::vector<GalleryPhoto> allPhotos;
  std::function<void(const std::string& photoId)> OnDelete;
  std::string TextMsg;  // the last complaint sent

  // Scene content.
  PageWithSubPages* page = nullptr;
  GalleryPopupPhotoRoller* roller = nullptr;
  ObjectComments* comments = nullptr;
  engine::Node* optionsButton = nullptr;
  engine::Node* prevButton = nullptr;
  engine::Node* nextButton = nullptr;
  engine::Label* counter = nullptr;
  engine::Event<> OnShowEvent;
  engine::Event<bool> OnShowOptionsButton;
  engine::Event<std::string> OnPhotoDeleted;

  void Show(const std::string& id, std::function<void(const std::string&)> onDelete, const std::string& owner,
            const Json& photos);
  void ShowOptions();
  void OnDeleteClick(const std::string& id);
  void OnComplaintButtonClick(const std::string& id);
  void OnBlockingUserButtonClick(const std::string& id);
  void DeletePhoto(const std::string& id);
  void ComplaintComment();
  void BlockingUserRequest();
  // Shows the photo of that id: picture, comments and neighbours.
  void OnDragComplete(const std::string& id);
  void InitImage();

  // The entries the options menu offers, and what one of them does.
  std::vector<std::string> OptionEntries() const;
  void RunOption(const std::string& entry);

 private:
  void InitDragImages();
  void OnDeleted(const std::string& id);
  void Close();
  void Confirm(const std::string& title, const std::string& message, std::function<void()> onYes);
};

}  // namespace lumora
