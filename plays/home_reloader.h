#pragma once
#include <functional>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Node;
class ScrollRect;
}  // namespace engine

namespace lumora {

class HomePageRequest;

// The pull indicator: dots on a ring that it turns by an angle, and a spin of its own.
class PullIndicator : public engine::Component {
 public:
  std::vector<engine::Node*> dots;
  float radius = 26;
  float spinDegreesPerSecond = 360;

  void SetAngle(float degrees);
  float Angle() const { return angle_; }
  void SetSpinning(bool on) { spinning_ = on; }
  bool Spinning() const { return spinning_; }

 protected:
  void Update() override;

 private:
  float angle_ = 0;
  bool spinning_ = false;
};

// Pull to refresh on the home page: pulling the list down past its top shows the indicator;
// releasing it past maxDist reloads, and the indicator spins at its place until the reply came
// (or reloadTimeout passed: a failed load has its own popup).
class HomeReloader : public engine::Component {
 public:
  engine::ScrollRect* scroll = nullptr;
  engine::Node* indicator = nullptr;   // moved and faded
  PullIndicator* animation = nullptr;  // its spin
  HomePageRequest* homePage = nullptr;
  float maxDist = 400;
  float restY = 0;  // where the indicator waits for the reply
  double reloadTimeout = 30;
  bool isMouseDown = false;
  bool needCheckReload = false;
  // Whether a pointer is pressed; the event system's state when unset.
  std::function<bool()> pointerDown;

  // On every change of the scroll position.
  void UpadateAlpha();
  // How far the list is pulled past its top: negative when pulled down.
  float PullY() const;
  bool Reloading() const { return reloading_; }

 protected:
  void Update() override;

 private:
  void ReloadCheck();
  void HideIndicator();
  float releaseY_ = 0;
  bool reloading_ = false;
  double reloadStart_ = 0;
};

}  // namespace lumora
