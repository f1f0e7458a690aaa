#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace lumora {

// A tiny stand-in for a state animator: named states ("show", "hide"), boolean parameters and
// triggers. The look is a short fade (and an optional slide whose side follows "isNext"); screens
// that want another look listen to OnStatePlayed.
class Animator : public engine::Component {
 public:
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  // A trigger plays the state of the same name at once.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void Play(std::string_view state);
  const std::string& CurrentState() const { return state_; }

  engine::Event<std::string> OnStatePlayed;
  double duration = 0.25;
  float slideDistance = 0;  // canvas pixels; 0: fade only

 private:
  std::map<std::string, bool, std::less<>> bools_;
  std::string state_;
  engine::Vec2 restPos_;
  bool haveRest_ = false;
};

}  // namespace lumora
