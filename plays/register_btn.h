#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace lumora {

// The countdown of a locked join button. It lives on the button, so it ends when the button is
// disabled or destroyed.
class RegisterBtn : public engine::Component {
 public:
  double endTime = 0;  // scene clock
  static constexpr double kWakeSlack = 0.1;

  // Every second the remaining whole seconds go to onUpdate; once the remainder is below 0,
  // onComplete runs.
  engine::Routine TimerFlow(int64_t secLeft, std::function<void(int)> onUpdate,
                            std::function<void()> onComplete);
};

}  // namespace lumora
