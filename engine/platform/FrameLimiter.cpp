/*
 * Paces a loop against a deadline that moves on by one period per frame.
 */
#include "engine/platform/FrameLimiter.h"

#include <thread>

namespace delve::engine {

FrameLimiter::FrameLimiter(SleepUntil sleep) : sleep_(std::move(sleep)) {
  if (!sleep_) sleep_ = [](Clock::time_point t) { std::this_thread::sleep_until(t); };
}

FrameLimiter::Clock::duration FrameLimiter::Wait(int fps, Clock::time_point now) {
  if (fps <= 0) {
    // Forgetting the rate makes the next positive one start a fresh schedule.
    fps_ = 0;
    return Clock::duration::zero();
  }
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  if (fps != fps_ || deadline_ == Clock::time_point{} || now - deadline_ > period) {
    // First frame, a new rate, or far behind: schedule from now.
    fps_ = fps;
    deadline_ = now + period;
  } else {
    // Counting from the old deadline absorbs small delays: at 100 fps, a frame 3 ms late waits 7
    // ms.
    deadline_ += period;
  }
  if (deadline_ <= now) return Clock::duration::zero();
  sleep_(deadline_);
  return deadline_ - now;
}

}  // namespace delve::engine
