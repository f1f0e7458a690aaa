/*
 * Builds a row of ImageLoader items at an equal pitch and scrolls it so that the item at curBnr is
 * in view. InitImages rebuilds the row and schedules the current item's video; StartDrag and
 * Continue turn the pointer's travel into a step of at most one item. SlideTo and ColorDots read
 * curBnr, so it has to be set before they run, and step has to be worked out before TargetPosition
 * is used.
 */
#include "media/image_roller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/graphic.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "media/media_popup.h"

namespace lumora {

void ImageRollerController::Awake() {}

void ImageRollerController::OnDestroy() {}

void ImageRollerController::Reset() {
  for (auto* item : AllItems)
    if (item) item->GetNode().Destroy();
  for (auto* dot : AllDots)
    if (dot) dot->Destroy();
  AllItems.clear();
  AllDots.clear();
  imagesinRow.clear();
}

void ImageRollerController::InitImages(const std::vector<std::string>& images,
                                       const std::vector<std::string>& descs, int startFrom, bool isMuted,
                                       bool showSeekBar) {
  // An empty list returns before Reset, so a row shown earlier stays in place.
  if (images.empty()) return;
  Reset();
  descsInRow.clear();
  const int count = int(images.size());
  // A start of 7 with 3 images becomes 2, and -1 becomes 0.
  curBnr = std::clamp(startFrom, 0, count - 1);
  if (RollerConteiner) {
    RollerConteiner->Rect().anchoredPosition.x = 0;
    RollerConteiner->MarkLayoutDirty();
  }
  for (int i = 0; i < count; ++i) {
    AddImage(images[i], i < int(descs.size()) ? descs[i] : std::string(), isMuted, showSeekBar);
    if (count > 1 && DotsConteiner && DotTemplate) AllDots.push_back(&DotTemplate(*DotsConteiner));
  }
  if (RollerConteiner) {
    auto& r = RollerConteiner->Rect();
    r.anchorMin = {0, 0};
    r.anchorMax = {0, 1};
    r.pivot = {0, 0.5f};
    // There is one gap fewer than there are items: three items of 1964 with a gap of 30 need 1994
    // * 3 - 30 = 5952.
    r.sizeDelta.x = (Distance + itemWidth) * float(count) - Distance;
    r.sizeDelta.y = 0;
    RollerConteiner->MarkLayoutDirty();
  }
  ColorDots();
  // With a view one item wide, the scrollable range is (count - 1) * (itemWidth + Distance), so
  // equal steps land on item edges: 3 items give 0, 0.5 and 1.
  step = count > 1 ? 1.0f / float(count - 1) : 0;
  SlideTo(true);
  if (playTask_) StopRoutine(playTask_);
  playTask_ = Invoke(
      [this] {
        playTask_ = 0;
        // curBnr is read when the task runs, so after a quick swipe it is the new item that plays;
        // the bounds check covers a row emptied by Reset in the meantime.
        if (curBnr >= 0 && curBnr < int(AllItems.size())) AllItems[curBnr]->TryPlayVideo();
      },
      0.5);
}

void ImageRollerController::AddImage(const std::string& url, const std::string& desc, bool isMuted,
                                     bool showSeekBar) {
  if (!RollerConteiner || !ImageLoaderTemplate) return;
  ImageLoader& item = ImageLoaderTemplate(*RollerConteiner);
  const int index = int(AllItems.size());
  // Measured once: the height found for the first item is kept for the later ones.
  if (itemHeigth <= 0) itemHeigth = engine::WorldRect(*RollerConteiner).h;
  auto& r = item.GetNode().Rect();
  r.anchorMin = r.anchorMax = {0, 0.5f};
  r.pivot = {0, 0.5f};
  r.anchoredPosition = {float(index) * (itemWidth + Distance), 0};
  r.sizeDelta = {itemWidth, itemHeigth};
  item.GetNode().MarkLayoutDirty();
  item.LoadImage(url, false, isMuted, false, showSeekBar);
  if (auto* button = item.GetNode().GetComponent<engine::Button>()) {
    if (IsClickeble) {
      button->onClick.Listen(Guard([this] { OnClick(); }));
    } else {
      // Switched off rather than made non-interactable: that look would dim the picture.
      button->SetEnabled(false);
    }
  }
  if (engine::Node* descNode = item.GetNode().Find("Desc")) {
    descNode->SetActive(ShowDesc);
    if (ShowDesc)
      if (auto* label = descNode->GetComponent<engine::Label>()) label->SetText(desc);
  }
  AllItems.push_back(&item);
  imagesinRow[index] = url;
  descsInRow[index] = desc;
}

void ImageRollerController::OnClick() {
  std::vector<std::string> urls, descs;
  // std::map iterates in key order, so both lists come out by item index and match curBnr.
  for (auto& [i, url] : imagesinRow) urls.push_back(url);
  for (auto& [i, desc] : descsInRow) descs.push_back(desc);
  MediaPopup::Show(MediaPopupData(urls, descs, curBnr, {}, 0, "", "link", {}, false));
}

float ImageRollerController::TargetPosition() const {
  if (AllItems.size() <= 1) return 0;
  return std::clamp(step * float(curBnr), 0.0f, 1.0f);
}

void ImageRollerController::SlideTo(bool immediate) {
  if (slideTween_) StopRoutine(slideTween_);
  slideTween_ = 0;
  const float target = TargetPosition();
  if (!scroll) {
    ColorDots();
    return;
  }
  scroll->StopMovement();
  if (immediate || !IsActiveAndEnabled()) {
    scroll->SetHorizontalNormalizedPosition(target);
    ColorDots();
    return;
  }
  engine::ScrollRect* view = scroll;
  const float from = view->HorizontalNormalizedPosition();
  engine::TweenSpec spec;
  spec.duration = 0.2;
  spec.ease = engine::easing::OutQuad;
  // Stopping the view at each step keeps its own movement from fighting the tween.
  spec.apply = [view, from, target](float t) {
    view->StopMovement();
    view->SetHorizontalNormalizedPosition(from + (target - from) * t);
  };
  spec.onComplete = [this] { slideTween_ = 0; };
  slideTween_ = Tween(std::move(spec));
  ColorDots();
}

void ImageRollerController::ColorDots() {
  for (int i = 0; i < int(AllDots.size()); ++i) {
    engine::Node* dot = AllDots[i];
    if (!dot) continue;
    if (auto* img = dot->GetComponent<engine::Image>())
      img->SetColor(i == curBnr ? ActiveColor : InactiveColor);
  }
}

void ImageRollerController::StartDrag(float pointerX) {
  // A slide still running gives way to the finger; the current item's pending video start is
  // kept (a short drag that stays on the item would otherwise leave its video stopped for good).
  if (slideTween_) StopRoutine(slideTween_);
  slideTween_ = 0;
  if (scroll) scroll->StopMovement();
  startMouseX = pointerX;
}

void ImageRollerController::Continue(float pointerX) {
  const float moved = pointerX - startMouseX;
  // On a canvas 720 wide the threshold is 36: a release 40 to the right goes to the previous item,
  // and one 30 to the right slides back.
  const float threshold = engine::UiCanvasSize().x * 0.05f;
  int target = curBnr;
  if (std::abs(moved) > threshold) target = moved > 0 ? curBnr - 1 : curBnr + 1;
  // std::max keeps the upper bound at 0 for an empty row, since std::clamp needs low <= high.
  target = std::clamp(target, 0, std::max(0, int(AllItems.size()) - 1));
  if (target == curBnr) {
    SlideTo(false);
    return;
  }
  for (auto* item : AllItems) item->TryStopVideo();
  curBnr = target;
  engine::Logf("[LOG][ROLLER] item {} at {}", curBnr, TargetPosition());
  SlideTo(false);
  if (curBnr < int(AllItems.size())) AllItems[curBnr]->TryPlayVideo();
}

}  // namespace lumora
