#pragma once
#include <cstdint>

namespace engine {

// Where the scene reads time. Real in the app, manual in tests.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds since an arbitrary origin; drives routines, delays and tweens.
  virtual double Now() const = 0;
  // Wall-clock Unix time in seconds (UTC).
  virtual double UnixNow() const = 0;
};

class RealClock final : public Clock {
 public:
  // scale > 1 runs timers faster (the time-scale option of scripted runs).
  explicit RealClock(double scale = 1.0);
  double Now() const override;
  double UnixNow() const override;
  double Scale() const { return scale_; }

 private:
  double scale_;
  double startSteady_;
  double startUnix_;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double unixStart = 1'700'000'000.0) : unix_(unixStart) {}
  double Now() const override { return now_; }
  double UnixNow() const override { return unix_ + now_; }
  void Advance(double seconds) { now_ += seconds; }
  void SetUnix(double unixNow) { unix_ = unixNow - now_; }

 private:
  double now_ = 0.0;
  double unix_;
};

}  // namespace engine
