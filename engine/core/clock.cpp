#include "engine/core/clock.h"

#include <chrono>
#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double UnixSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

RealClock::RealClock(double scale) : scale_(scale), startSteady_(SteadySeconds()), startUnix_(UnixSeconds()) {
  if (!std::isfinite(scale_) || scale_ <= 0) {
    Logf("[ENGINE] invalid time scale {}; using 1", scale_);
    scale_ = 1.0;
  }
}

double RealClock::Now() const { return (SteadySeconds() - startSteady_) * scale_; }

// Wall time advances with the same scale, so countdowns to a server time speed up in scripted
// runs too; it is also immune to the system clock being set while the app runs.
double RealClock::UnixNow() const { return startUnix_ + Now(); }

}  // namespace engine
