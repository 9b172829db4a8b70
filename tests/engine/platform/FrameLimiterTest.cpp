#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/FrameLimiter.h"

namespace delve::engine {
namespace {

using Clock = FrameLimiter::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The limiter's sleeps are recorded, not slept; the test plays the clock.
struct Sleeps {
  std::vector<Clock::time_point> until;
  FrameLimiter Limiter() {
    return FrameLimiter([this](Clock::time_point t) { until.push_back(t); });
  }
};

TEST(FrameLimiter, SleepsToAScheduleOfEvenFrames) {
  Sleeps sleeps;
  FrameLimiter limiter = sleeps.Limiter();
  const Clock::time_point t0{milliseconds(1000)};
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
  Clock::time_point now = t0;
  for (int frame = 0; frame < 5; ++frame) {
    limiter.Wait(60, now);
    // The next frame's work takes 4 ms after the sleep ended.
    now = sleeps.until.back() + milliseconds(4);
  }
  ASSERT_EQ(sleeps.until.size(), 5u);
  for (size_t i = 0; i < sleeps.until.size(); ++i)
    EXPECT_EQ(sleeps.until[i], t0 + period * static_cast<int>(i + 1)) << "frame " << i;
}

TEST(FrameLimiter, AFrameFarBehindStartsANewScheduleAndNoRateMeansNoSleep) {
  Sleeps sleeps;
  FrameLimiter limiter = sleeps.Limiter();
  const Clock::time_point t0{milliseconds(1000)};
  limiter.Wait(60, t0);
  // A 100 ms stall: no burst of catch-up frames, the next deadline is one period from now.
  const Clock::time_point late = t0 + milliseconds(100);
  const auto slept = limiter.Wait(60, late);
  ASSERT_EQ(sleeps.until.size(), 2u);
  EXPECT_GT(sleeps.until[1], late);
  EXPECT_LE(sleeps.until[1], late + milliseconds(17));
  EXPECT_GT(slept, milliseconds(16));

  EXPECT_EQ(limiter.Wait(0, late + milliseconds(200)), Clock::duration::zero());
  EXPECT_EQ(limiter.Wait(-1, late + milliseconds(300)), Clock::duration::zero());
  EXPECT_EQ(sleeps.until.size(), 2u);
}

TEST(FrameLimiter, ASlightlyLateFrameStaysOnTheSchedule) {
  Sleeps sleeps;
  FrameLimiter limiter = sleeps.Limiter();
  const Clock::time_point t0{milliseconds(1000)};
  limiter.Wait(50, t0);  // deadline t0 + 20 ms
  // This frame ends 30 ms after t0: 10 ms past its deadline, less than a period behind.
  EXPECT_EQ(limiter.Wait(50, t0 + milliseconds(30)), microseconds(10000));
  EXPECT_EQ(sleeps.until.back(), t0 + milliseconds(40)) << "the next deadline stays on the grid";
}

}  // namespace
}  // namespace delve::engine
