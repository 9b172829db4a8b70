#pragma once
// One running interpolation of a value (a transform's position, rotation or scale, an alpha, a
// plain float) from its start to its end over a duration. Made by TweenSystem, which advances it
// every frame; the handle stays valid after the tween ends (IsActive() then reads false).
//
// Timing: `delay` seconds pass before the first step; the start value is read at that first step
// (so a tween made now starts from wherever the value is when its delay ends). One loop lasts
// `duration`; `loops` = -1 repeats forever. Restart snaps back to the start value captured then.
// With autoKill (the default for tweens made in code) a tween that completes is killed and
// released; with it off the tween stays, can be played backwards and restarted.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace delve::engine {

enum class LoopType {
  kRestart,      // every loop runs start -> end again
  kYoyo,         // odd loops run end -> start
  kIncremental,  // each loop continues from where the previous ended
};

// Reads the animated value at start-up and writes interpolated values. Implemented per value type
// in TweenDrivers.h.
class TweenDriver {
 public:
  virtual ~TweenDriver() = default;
  // Reads the current value and settles start and end.
  virtual void Capture(bool relative, bool from) = 0;
  // Writes the value at eased progress `e`, shifted by `increments` whole changes.
  virtual void Apply(float e, int increments) = 0;
};

class Tween {
 public:
  explicit Tween(std::unique_ptr<TweenDriver> driver, float duration);
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Settings; they take effect from the next step (relative and from: at start-up).
  Tween& SetEase(Ease ease);
  Tween& SetLoops(int loops, LoopType type = LoopType::kRestart);
  Tween& SetRelative(bool relative = true);
  // The given value becomes the start and the current value the end.
  Tween& From(bool from = true);
  Tween& SetDelay(float seconds);
  Tween& SetAutoKill(bool autoKill);
  Tween& SetId(std::string id);
  // Ties the tween to an object: once that object is destroyed the tween ends quietly, with no
  // callback. Transform tweens are tied to their object already.
  Tween& SetLink(Object& target);
  Tween& OnUpdate(std::function<void()> callback);
  Tween& OnComplete(std::function<void()> callback);

  void Play();  // resumes in the current direction
  void Pause();
  void PlayForward();
  void PlayBackwards();
  // Snaps to the start value and plays forward, with the delay again unless asked otherwise.
  void Restart(bool includeDelay = true);
  // Stops for good; with `complete` the end value is written and OnComplete runs first.
  void Kill(bool complete = false);
  // Jumps to the end of the last loop (infinite loops: to the end of the current one).
  void Complete();

  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return !killed_ && playing_; }
  bool IsComplete() const { return completed_; }
  bool IsBackwards() const { return backwards_; }
  float duration() const { return duration_; }
  int loops() const { return loops_; }
  // Seconds into the tween, all loops included, without the delay.
  float Elapsed() const { return position_; }
  const std::string& id() const { return id_; }
  bool IsLinkedTo(const Object& target) const;

  // One frame; called by TweenSystem.
  void Advance(float dt);

 private:
  float TotalDuration() const;  // infinity for endless loops
  void StartUp();
  void ApplyAt(float position);
  bool LinkIsDead() const;

  std::unique_ptr<TweenDriver> driver_;
  float duration_;
  Ease ease_ = kDefaultEase;
  int loops_ = 1;
  LoopType loopType_ = LoopType::kRestart;
  bool relative_ = false;
  bool from_ = false;
  float delay_ = 0.0f;
  float delayLeft_ = 0.0f;
  bool autoKill_ = true;
  std::string id_;
  bool linked_ = false;
  std::weak_ptr<Object> link_;
  const Object* linkKey_ = nullptr;
  std::function<void()> onUpdate_;
  std::function<void()> onComplete_;

  bool started_ = false;
  bool playing_ = true;
  bool backwards_ = false;
  bool completed_ = false;
  bool killed_ = false;
  float position_ = 0.0f;
};

}  // namespace delve::engine
