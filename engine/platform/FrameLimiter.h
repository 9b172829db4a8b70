#pragma once
// Holds a frame loop to a target rate by sleeping until each frame's deadline; it never spins, so
// an idle game costs little CPU. A loop that falls behind by more than a frame starts a new
// schedule instead of rushing to catch up.
#include <chrono>
#include <functional>

namespace delve::engine {

class FrameLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  using SleepUntil = std::function<void(Clock::time_point)>;

  // `sleep` is for tests; it defaults to std::this_thread::sleep_until.
  explicit FrameLimiter(SleepUntil sleep = {});

  // Called once per frame, after the frame's work: sleeps until the frame's deadline when
  // `fps` > 0. Returns how long it slept.
  Clock::duration Wait(int fps, Clock::time_point now = Clock::now());

 private:
  SleepUntil sleep_;
  Clock::time_point deadline_{};
  int fps_ = 0;
};

}  // namespace delve::engine
