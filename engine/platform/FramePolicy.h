#pragma once
// What the game asks of the frame loop: vertical sync, a target frame rate and whether the screen
// may dim. The window's loop applies it each frame; the headless runner has a fixed frame time and
// ignores it.
#include "engine/core/Subsystem.h"

namespace delve::engine {

class FramePolicy : public Subsystem {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  using Subsystem::Subsystem;

  // 0: no vertical sync; 1: wait for every refresh.
  void SetVSyncCount(int count) { vSyncCount_ = count < 0 ? 0 : count; }
  int vSyncCount() const { return vSyncCount_; }
  // Frames per second; 0 or less: as fast as the loop runs.
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int targetFrameRate() const { return targetFrameRate_; }
  void SetSleepTimeout(int timeout) { sleepTimeout_ = timeout; }
  int sleepTimeout() const { return sleepTimeout_; }

 private:
  int vSyncCount_ = 1;
  int targetFrameRate_ = -1;
  int sleepTimeout_ = kSystemSetting;
};

}  // namespace delve::engine
