#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/scheduler.h"

namespace engine {
class Node;
class ScrollRect;
}  // namespace engine

namespace lumora {

// Where a row of items `stride` apart comes to rest from `offset` (how far it has scrolled from
// its start, 0..maxOffset): at the nearest item's edge, or at the end once the last items are in
// view. A fling (`velocity`, px/s towards larger offsets, beyond kRowFlingSpeed) goes on to the
// next edge in its direction instead.
inline constexpr float kRowFlingSpeed = 600;
float RowSnapOffset(float offset, float stride, float maxOffset, float velocity = 0);

// Marks an item of a ScrollSnap list; items are named by their index.
class SnappableScrollItem : public engine::Component {};

// A vertical list of items that always comes to rest with one item in the centre.
// The holder is laid out so that the first item is centred at the normalized position 1 and the
// last at 0 (equal items: item i at 1 - step * i).
class ScrollSnap : public engine::Component {
 public:
  engine::ScrollRect* scroll = nullptr;
  engine::Node* content = nullptr;  // the scroll view's content when not set
  engine::Node* holder = nullptr;   // the content when not set
  engine::Node* center = nullptr;
  float itemSize = 100;
  int centerPosIndex = 2;
  float distForSnap = 0.1f;
  std::function<void(int)> OnChoosen;
  int curselectedIndex = 0;
  bool isStartDraging = false;
  bool isStopDraging = false;
  engine::Vec2 lastPos;
  std::vector<engine::Node*> items;
  float step = 1;
  float prevMouseDistance = 0;
  float mouseSpeed = 0;
  float prevContentPos = 0;
  bool isCrollStoped = false;
  engine::Vec2 startMosePos;
  bool isStopMouseDragging = true;  // true while the pointer is up
  static constexpr double kGlideSeconds = 0.2;
  static constexpr double kDelayedStopSeconds = 0.3;

  void Init();
  void SetPosbyIndex(int index);
  void SetPosbyObj(engine::Node& item);
  void StartDrag();
  void StopDrag();
  void DelayedStop();
  void Press() {}
  void Release() {}
  // The index under the centre now, halves to even; clamped to the items.
  int IndexUnderCenter() const;
  bool IsGliding() const;
  size_t ItemCount() const { return items.size(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  void Tick();
  void Snap();
  // The normalized position that centres item `index`, and the item nearest a position.
  bool Uneven() const;
  float StopOf(int index) const;
  int NearestIndex(double normalized) const;
  float NormalizedY() const;
  void SetNormalizedY(float v);
  void FixedStep();

  engine::TaskId glide_ = 0;
  engine::TaskId delayedStop_ = 0;
  bool wasDragging_ = false;
  std::vector<engine::ScopedConnection> itemClicks_;
};

// A content that rests on one of three panes.
class SnapScrolingVertical : public engine::Component {
 public:
  static constexpr int panCount = 3;
  float panOffset = 10;  // not used
  engine::ScrollRect* scrollRect = nullptr;
  float snapSpeed = 10;
  bool isNotNull = true;
  std::vector<engine::Node*> instPan;
  std::vector<engine::Vec2> pansPos;
  bool isScrolling = false;
  engine::Node* contentRect = nullptr;
  engine::Vec2 contentVector;
  int selectedPanId = 0;
  static constexpr float kSnapVelocity = 400;

  void Scrolling(bool scroll);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Place(int pane);
  bool wasDragging_ = false;
  bool awoken_ = false;
};

}  // namespace lumora
