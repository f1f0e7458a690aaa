/*
 * Makes scrolling content come to rest on an item. A free function picks the resting offset of a
 * row. ScrollSnap follows a vertical list: Update turns changes of the scroll view's dragging
 * state into StartDrag and StopDrag, FixedStep reports the line passing by and waits for the
 * content to slow, and Snap then glides to the nearest line. Init must run after the lines are
 * created, because the indices, the step and the click handlers come from it. SnapScrolingVertical
 * instead eases its content toward the nearest of a set of pane positions, frame by frame.
 */
#include "ui/scroll_snap.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "ui/small_widgets.h"

namespace lumora {

// Returns the offset where a row should rest. With stride 100 and maxOffset 450, a slow release at
// 130 rests at 100, a forward fling from there goes to 200, and a slow release at 430 goes to 450,
// since the end is 20 away and the edge at 400 is 30 away. A bad stride, a row that cannot scroll
// or a non-finite offset gives 0.
float RowSnapOffset(float offset, float stride, float maxOffset, float velocity) {
  if (!(stride > 0) || !(maxOffset > 0) || !std::isfinite(offset)) return 0;
  offset = std::clamp(offset, 0.0f, maxOffset);
  float index = std::round(offset / stride);
  if (velocity > kRowFlingSpeed) index = std::floor(offset / stride) + 1;
  // Ceil minus one makes a backward fling from an exact edge still move one item: from 200 with
  // stride 100 it goes to 100.
  if (velocity < -kRowFlingSpeed) index = std::ceil(offset / stride) - 1;
  const float target = std::max(0.0f, index * stride);
  // Past the last edge that leaves the row's end in view, the end is the place to rest.
  if (target >= maxOffset) return maxOffset;
  // Nearer the end than the next edge: the end.
  if (velocity >= -kRowFlingSpeed && maxOffset - offset < std::fabs(offset - target)) return maxOffset;
  return target;
}

namespace {
// Nearest whole number, halves to the even one.
int RoundHalfEven(double v) {
  double lower = std::floor(v);
  double diff = v - lower;
  if (diff > 0.5) return static_cast<int>(lower) + 1;
  if (diff < 0.5) return static_cast<int>(lower);
  auto l = static_cast<long long>(lower);
  return static_cast<int>(l % 2 == 0 ? l : l + 1);
}
}  // namespace

// ---------------------------------------------------------------- ScrollSnap

void ScrollSnap::Awake() {
  if (!scroll) scroll = GetNode().GetComponent<engine::ScrollRect>();
  if (!content && scroll) content = scroll->Content();
  if (!holder) holder = content;
}

void ScrollSnap::OnDisable() {
  glide_ = 0;
  delayedStop_ = 0;
  isStartDraging = false;
  isStopDraging = false;
  wasDragging_ = false;
}

// Rebuilds the item list from the holder's current children and returns to the top. Children
// without a SnappableScrollItem in their subtree are not counted, so they take no index.
void ScrollSnap::Init() {
  if (!scroll) scroll = GetNode().GetComponent<engine::ScrollRect>();
  if (!content && scroll) content = scroll->Content();
  if (!holder) holder = content;
  items.clear();
  itemClicks_.clear();
  if (holder) {
    for (auto& child : holder->Children()) {
      if (child->IsDestroyPending()) continue;  // old lines go at the end of the frame
      std::vector<SnappableScrollItem*> marks;
      child->GetComponentsInChildren<SnappableScrollItem>(marks, true);
      if (marks.empty()) continue;
      engine::Node* item = child.get();
      items.push_back(item);
      if (auto* button = item->GetComponent<engine::Button>())
        itemClicks_.emplace_back(button->onClick.Connect(Guard([this, item] { SetPosbyObj(*item); })));
    }
  }
  // Share of the normalized range between neighbouring lines: five lines give 0.25. A single line
  // gets 1, which avoids dividing by zero.
  step = items.size() > 1 ? 1.0f / static_cast<float>(items.size() - 1) : 1.0f;
  curselectedIndex = 0;
  if (scroll) {
    SetNormalizedY(1);
    scroll->SetElasticity(0);
    scroll->SetDecelerationRate(0.25f);
  }
}

float ScrollSnap::NormalizedY() const { return scroll ? scroll->VerticalNormalizedPosition() : 1; }

void ScrollSnap::SetNormalizedY(float v) {
  if (scroll) scroll->SetVerticalNormalizedPosition(v);
}

// True when some line's height differs from the first by half a unit or more; stops are then
// measured from the lines instead of spaced by step.
bool ScrollSnap::Uneven() const {
  if (items.size() < 2) return false;
  const float h = engine::WorldRect(*items.front()).h;
  for (const auto* item : items)
    if (std::fabs(engine::WorldRect(*item).h - h) >= 0.5f) return true;
  return false;
}

// Normalized position that selects a line, running from 1 for the first to 0 for the last. Centres
// at 50, 200 and 450 put the middle line at 1 - 150/400 = 0.625. The index must be valid, as it is
// not checked here.
float ScrollSnap::StopOf(int index) const {
  const float even = 1 - step * static_cast<float>(index);
  if (!Uneven()) return even;
  auto centre = [](const engine::Node& n) {
    const engine::Rect r = engine::WorldRect(n);
    return r.y + r.h / 2;
  };
  const float first = centre(*items.front()), span = centre(*items.back()) - first;
  if (!(span > 0)) return even;
  // Lines of their own heights: a line's place is how far down its centre is.
  return 1 - (centre(*items[static_cast<size_t>(index)]) - first) / span;
}

int ScrollSnap::NearestIndex(double normalized) const {
  if (!Uneven()) return RoundHalfEven((1.0 - normalized) / step);
  int best = 0;
  for (int i = 1; i < static_cast<int>(items.size()); ++i)
    if (std::fabs(StopOf(i) - normalized) < std::fabs(StopOf(best) - normalized)) best = i;
  return best;
}

int ScrollSnap::IndexUnderCenter() const {
  if (items.empty()) return 0;
  int i = NearestIndex(NormalizedY());
  return std::clamp(i, 0, static_cast<int>(items.size()) - 1);
}

bool ScrollSnap::IsGliding() const {
  return glide_ != 0 && GetScene() && GetScene()->GetScheduler().IsRunning(glide_);
}

void ScrollSnap::Tick() {
  SoundsController::PlaySound("tick");
  if (auto* links = SceneLinks::Of(*this)) links->lightHaptic();
}

// Selects a line, clamping the index. The selection and OnChoosen take effect at once, not when
// the glide ends, and OnChoosen is called even if the index is unchanged.
void ScrollSnap::SetPosbyIndex(int index) {
  if (items.empty() || !scroll) return;
  index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
  float target = StopOf(index);
  float from = NormalizedY();
  // Ticks only for a move of more than a third of a step, so settling on a line already almost in
  // place is silent.
  if (std::fabs(from - target) > step / 3) Tick();
  scroll->StopMovement();
  // The old glide must end first, or two tweens would write the position in the same frames.
  if (glide_ && GetScene()) GetScene()->GetScheduler().Stop(glide_);
  glide_ = 0;
  if (IsActiveAndEnabled()) {
    engine::TweenSpec spec;
    spec.duration = kGlideSeconds;
    spec.ease = engine::easing::OutQuad;
    spec.apply = [this, from, target](float t) { SetNormalizedY(engine::Lerp(from, target, t)); };
    spec.onComplete = [this] { glide_ = 0; };
    glide_ = Tween(std::move(spec));
  } else {
    SetNormalizedY(target);
  }
  curselectedIndex = index;
  if (OnChoosen) OnChoosen(index);
}

// Takes the index from the node's name, which must be a whole number and nothing else: "12" works,
// "12a" is logged and ignored.
void ScrollSnap::SetPosbyObj(engine::Node& item) {
  int index = 0;
  const std::string& name = item.Name();
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
  if (ec != std::errc() || ptr != name.data() + name.size()) {
    engine::Log("[LOG][Roller] item without an index name: " + name);
    return;
  }
  SetPosbyIndex(index);
}

// A new drag cancels the running glide and the pending delayed stop, so neither moves the list
// under the finger.
void ScrollSnap::StartDrag() {
  if (glide_ && GetScene()) GetScene()->GetScheduler().Stop(glide_);
  glide_ = 0;
  if (scroll) scroll->SetDecelerationRate(0.5f);
  if (delayedStop_ && GetScene()) GetScene()->GetScheduler().Stop(delayedStop_);
  delayedStop_ = 0;
  isStartDraging = true;
  isStopDraging = false;
  isStopMouseDragging = false;
  if (content) {
    startMosePos = content->Rect().anchoredPosition;
    lastPos = startMosePos;
    prevContentPos = startMosePos.y;
  }
  prevMouseDistance = 0;
  mouseSpeed = 0;
}

void ScrollSnap::StopDrag() {
  isStopMouseDragging = true;
  if (IsActiveAndEnabled()) delayedStop_ = Invoke([this] { DelayedStop(); }, kDelayedStopSeconds);
}

// Time limit on coasting: moves FixedStep to its settling phase even if the content has not slowed
// down by itself.
void ScrollSnap::DelayedStop() {
  delayedStop_ = 0;
  isStopDraging = true;
  if (scroll) scroll->SetScrollSensitivity(1);
}

void ScrollSnap::Snap() {
  if (scroll) scroll->StopMovement();
  SetPosbyIndex(IndexUnderCenter());
}

void ScrollSnap::Update() {
  // The scroll view reports no drag events; follow its dragging state.
  if (scroll) {
    bool dragging = scroll->IsDragging();
    if (dragging && !wasDragging_) StartDrag();
    if (!dragging && wasDragging_) StopDrag();
    wasDragging_ = dragging;
  }
  FixedStep();
}

// Works from StartDrag until Snap. While dragging or coasting it tracks the line at the centre;
// once isStopDraging is set it only waits for movement between calls to drop to distForSnap, then
// snaps.
void ScrollSnap::FixedStep() {
  if (!isStartDraging || !content || items.empty()) return;
  engine::Vec2 pos = content->Rect().anchoredPosition;
  if (isStopDraging) {
    if ((pos - lastPos).Length() <= distForSnap) {
      isStartDraging = false;
      isStopDraging = false;
      Snap();
    } else {
      lastPos = pos;
    }
    return;
  }
  if (!isStopMouseDragging) {
    float width = engine::UiCanvasSize().x > 0 ? engine::UiCanvasSize().x : 1;
    float distance = (pos - startMosePos).Length() / width;
    mouseSpeed = distance - prevMouseDistance;
    prevMouseDistance = distance;
  }
  int index = NearestIndex(NormalizedY());
  // Overscroll can give an index such as -1, which must not be reported as a choice.
  if (index >= 0 && index < static_cast<int>(items.size()) && index != curselectedIndex) {
    Tick();
    curselectedIndex = index;
    if (OnChoosen) OnChoosen(index);
  }
  // Less than 25 units since the previous call counts as slow. After release this ends the
  // coasting early, and zero deceleration rate kills the remaining inertia.
  if (std::fabs(pos.y - prevContentPos) < 25) {
    isCrollStoped = true;
    if (isStopMouseDragging) {
      isStopDraging = true;
      if (scroll) scroll->SetDecelerationRate(0);
    }
  } else {
    isCrollStoped = false;
  }
  prevContentPos = pos.y;
  lastPos = pos;
}

// ---------------------------------------------------------------- SnapScrolingVertical

void SnapScrolingVertical::Awake() {
  if (!scrollRect) scrollRect = GetNode().GetComponent<engine::ScrollRect>();
  if (!contentRect && scrollRect) contentRect = scrollRect->Content();
  // Entry 0, and any pane missing from instPan, keeps a stop of (0, 0).
  pansPos.assign(panCount, engine::Vec2{});
  for (int i = 1; i < panCount && i < static_cast<int>(instPan.size()); ++i)
    if (instPan[static_cast<size_t>(i)])
      pansPos[static_cast<size_t>(i)] = instPan[static_cast<size_t>(i)]->Rect().anchoredPosition * -1.0f;
  if (contentRect) contentVector = contentRect->Rect().anchoredPosition;
  awoken_ = true;
  if (isNotNull) Place(selectedPanId);
}

void SnapScrolingVertical::OnEnable() {
  // Stops are filled in Awake, so placing waits for it; later enables return to the selected pane.
  if (awoken_) Place(selectedPanId);
}

void SnapScrolingVertical::Place(int pane) {
  if (!contentRect || pane < 0 || pane >= static_cast<int>(pansPos.size())) return;
  contentRect->Rect().anchoredPosition = pansPos[static_cast<size_t>(pane)];
  contentRect->MarkLayoutDirty();
}

void SnapScrolingVertical::Scrolling(bool scroll) {
  isScrolling = scroll;
  // Update turns inertia off while settling, so each drag has to restore it.
  if (scroll && scrollRect) scrollRect->SetInertia(true);
}

void SnapScrolingVertical::Update() {
  if (!contentRect || !scrollRect || pansPos.empty()) return;
  bool dragging = scrollRect->IsDragging();
  if (dragging != wasDragging_) Scrolling(dragging);
  wasDragging_ = dragging;

  engine::Vec2 pos = contentRect->Rect().anchoredPosition;
  float lo = pansPos.front().y, hi = pansPos.front().y;
  for (auto& p : pansPos) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  // At or beyond the outermost stops, inertia would carry released content further away.
  if ((pos.y <= lo || pos.y >= hi) && !isScrolling) scrollRect->SetInertia(false);

  int nearest = 0;
  float best = std::fabs(pos.y - pansPos[0].y);
  for (size_t i = 1; i < pansPos.size(); ++i) {
    float d = std::fabs(pos.y - pansPos[i].y);
    if (d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  selectedPanId = nearest;

  if (std::fabs(scrollRect->Velocity().y) <= kSnapVelocity && !isScrolling) {
    scrollRect->SetInertia(false);
    // The clamp keeps a long frame from overshooting: at t = 1 the content lands exactly on the
    // pane.
    float t = std::clamp(snapSpeed * static_cast<float>(DeltaTime()), 0.0f, 1.0f);
    // Smoothstep applied to the distance still left: t = 0.25 covers about 16% of it this frame,
    // and the next frame starts from the new position.
    float eased = 3 * t * t - 2 * t * t * t;
    float y = pansPos[static_cast<size_t>(nearest)].y * eased + pos.y * (1 - eased);
    contentRect->Rect().anchoredPosition = {contentVector.x, y};
    contentRect->MarkLayoutDirty();
  }
}

}  // namespace lumora
