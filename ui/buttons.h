#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace lumora {

// Sits beside a Button and reports its gestures; the click carries the button's own object.
class ButtonEvent : public engine::Component {
 public:
  engine::Event<engine::Node*> OnClickAction;
  engine::Event<> OnPress;
  engine::Event<> OnReleaseOutside;  // the press ended, wherever the pointer is
  engine::Event<> OnDrag;            // the press turned into a drag

  engine::Button* button = nullptr;  // the Button on the same node when not set

 protected:
  void Awake() override;

 private:
  engine::ScopedConnection click_, press_, release_, drag_;
};

// A button that hands its Value to onClick, when it has one.
class ButtonWithParameter : public engine::Component {
 public:
  std::string Value;
  engine::Event<std::string> onClick;
  engine::Button* button = nullptr;

  void Click();

 protected:
  void Awake() override;

 private:
  engine::ScopedConnection click_;
};

}  // namespace lumora
