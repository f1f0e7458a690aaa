#include "plays/register_btn.h"

#include <cmath>

namespace lumora {

engine::Routine RegisterBtn::TimerFlow(int64_t secLeft, std::function<void(int)> onUpdate,
                                       std::function<void()> onComplete) {
  endTime = Time() + static_cast<double>(secLeft);
  double remaining = static_cast<double>(secLeft);
  while (remaining >= 0) {
    co_await engine::Seconds(1);
    remaining = endTime - Time();
    // A wake-up a few frames late still shows the second it was meant for.
    if (onUpdate) onUpdate(static_cast<int>(std::trunc(remaining + kWakeSlack)));
  }
  if (onComplete) onComplete();
}

}  // namespace lumora
