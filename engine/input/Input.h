#pragma once
// The touches of the current frame. Input is the one reader of SDL's event queue: in its input
// step it polls SDL (when SDL video is up), asks its feeds (input scripts), then applies every
// action in arrival order. Headless without SDL, touches come only from feeds and InjectTouch.
//
// Phase rules, per finger and frame: a touch that goes down is kBegan for its first frame even if
// it moves in the same frame (its deltaPosition then tells how far from the down point); an up or
// cancel that arrives in the frame the touch began waits for the next frame, so a tap always shows
// began and then ended; kEnded/kCancelled is reported for exactly one frame; a live touch that did
// not move is kStationary. touches() is in the order the fingers went down, so GetTouch(0) is the
// oldest finger.
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchFeed.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

// An applied change to a finger, as an input recorder sees it.
struct TouchRecord {
  int64_t fingerId = 0;
  TouchAction action = TouchAction::kDown;
  Vec2 position{0, 0};
};

class Input : public Subsystem {
 public:
  static constexpr Vec2 kDefaultScreenSize{540, 960};

  explicit Input(World& world);

  void OnInput() override;

  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
  const std::vector<Touch>& touches() const { return touches_; }
  // The touch of that finger this frame, or null.
  const Touch* FindTouch(int64_t fingerId) const;

  // Applied at the next input step, in call order.
  void InjectTouch(int64_t fingerId, TouchAction action, Vec2 position);
  // Going to the background (true) and back (false), as the platform reports it; applied at the
  // next input step: the world's OnApplicationPause, and every touch ended (EndAllTouches).
  void InjectApplicationPause(bool paused);
  // Cancels every live touch now, for when the platform stops telling us about fingers (focus
  // lost, window hidden, a browser tab switched away). A finger lifted meanwhile never reports
  // its up, and the desktop mouse may not report its next press either (the platform still
  // thinks the button is held): a held drag of such a finger starts a fresh touch, so the next
  // drag always works.
  void EndAllTouches();

  void AddFeed(TouchFeed* feed);
  void RemoveFeed(TouchFeed* feed);

  // Pixels of the drawable area. With a window, Input follows the window itself.
  Vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }

  // Window closed, Escape or the back key. Stays set.
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }
  // The window changed size during this frame's input step.
  bool resized() const { return resized_; }
  bool applicationPaused() const { return paused_; }

  // Finger changes applied in this frame's input step, in order (for recording).
  const std::vector<TouchRecord>& appliedThisFrame() const { return applied_; }
  // The frame whose input step ran last (0 before the first).
  int64_t lastInputFrame() const { return lastInputFrame_; }

 private:
  struct Pending {
    enum class Kind { kTouch, kPause, kResume } kind = Kind::kTouch;
    TouchRecord touch;
  };

  void PollPlatform();
  void RefreshScreenSize();
  void Apply(const TouchRecord& record, std::vector<int64_t>& deferredFingers,
             std::deque<Pending>& deferred);
  void SetPaused(bool paused);
  Touch* FindLive(int64_t fingerId);

  std::vector<Touch> touches_;
  std::deque<Pending> pending_;
  std::vector<TouchFeed*> feeds_;
  std::vector<TouchRecord> applied_;
  // Fingers cut off by EndAllTouches whose next press or lift we may never see.
  std::vector<int64_t> orphaned_;
  Vec2 screenSize_ = kDefaultScreenSize;
  Vec2 windowSize_ = kDefaultScreenSize;
  bool quitRequested_ = false;
  bool resized_ = false;
  bool paused_ = false;
  int64_t lastInputFrame_ = 0;
};

}  // namespace delve::engine
