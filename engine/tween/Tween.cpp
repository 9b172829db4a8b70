/*
 * Runs one tween as a small state machine. Advance uses up the delay, captures start and end once
 * through StartUp, moves position_ and lets ApplyAt turn it into a loop and an eased progress for
 * the driver; callbacks run after the value is written. position_ counts seconds across all loops,
 * and killed_ is final: no method clears it.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace delve::engine {

Tween::Tween(std::unique_ptr<TweenDriver> driver, float duration)
    : driver_(std::move(driver)), duration_(std::max(0.0f, duration)) {}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  // Any negative count means endless and 0 is raised to 1.
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  relative_ = relative;
  return *this;
}
Tween& Tween::From(bool from) {
  from_ = from;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  delay_ = std::max(0.0f, seconds);
  // Before start-up this begins the countdown afresh; afterwards the new delay matters only to a
  // later Restart.
  if (!started_) delayLeft_ = delay_;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return *this;
}
Tween& Tween::SetId(std::string id) {
  id_ = std::move(id);
  return *this;
}
Tween& Tween::SetLink(Object& target) {
  linked_ = true;
  // The weak pointer does not keep the object alive. The raw address is only compared, never
  // dereferenced.
  link_ = target.weak_from_this();
  linkKey_ = &target;
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
  onUpdate_ = std::move(callback);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

bool Tween::IsLinkedTo(const Object& target) const {
  // The liveness test matters because a new object may reuse a dead one's address.
  return linked_ && linkKey_ == &target && !LinkIsDead();
}

bool Tween::LinkIsDead() const {
  if (!linked_) return false;
  const auto alive = link_.lock();
  return !alive || alive->IsDestroyed();
}

float Tween::TotalDuration() const {
  if (loops_ < 0) return std::numeric_limits<float>::infinity();
  return duration_ * static_cast<float>(loops_);
}

void Tween::Play() {
  if (killed_) return;
  playing_ = true;
}
void Tween::Pause() { playing_ = false; }

void Tween::PlayForward() {
  if (killed_) return;
  backwards_ = false;
  playing_ = true;
}

void Tween::PlayBackwards() {
  if (killed_) return;
  backwards_ = true;
  // Never started: there is nothing to play back to.
  playing_ = started_ && position_ > 0.0f;
}

void Tween::Restart(bool includeDelay) {
  if (killed_ || LinkIsDead()) return;
  backwards_ = false;
  completed_ = false;
  playing_ = true;
  position_ = 0.0f;
  delayLeft_ = includeDelay ? delay_ : 0.0f;
  // A started tween keeps its captured values and shows the start at once, even while the delay
  // runs again.
  if (started_) {
    ApplyAt(0.0f);
  } else if (delayLeft_ <= 0.0f) {
    StartUp();
  }
}

void Tween::Kill(bool complete) {
  if (killed_) return;
  // Must precede setting killed_, since Complete does nothing on a killed tween.
  if (complete && !LinkIsDead()) Complete();
  killed_ = true;
  playing_ = false;
}

void Tween::Complete() {
  if (killed_ || LinkIsDead()) return;
  if (!started_) StartUp();
  if (loops_ < 0) {
    position_ = (std::floor(position_ / std::max(duration_, 1e-6f)) + 1.0f) * duration_;
  } else {
    position_ = TotalDuration();
  }
  ApplyAt(position_);
  if (onUpdate_) onUpdate_();
  if (!completed_) {
    // Set before the callback, so that a Restart made inside it is not undone when autoKill is
    // off.
    completed_ = true;
    playing_ = false;
    if (onComplete_) onComplete_();
  }
  if (autoKill_) killed_ = true;
}

void Tween::StartUp() {
  started_ = true;
  driver_->Capture(relative_, from_);
}

void Tween::ApplyAt(float position) {
  int loop = 0;
  float local = 0.0f;
  const float total = TotalDuration();
  // The end needs its own case: with 3 loops of 2 seconds, position 6 would divide into loop 3 at
  // local 0, the start value. Here it becomes loop 2 at local 2. Position 5 gives loop 2, local 1,
  // t = 0.5.
  if (duration_ <= 0.0f || position >= total) {
    loop = loops_ < 0 ? 0 : loops_ - 1;
    local = duration_;
  } else {
    loop = static_cast<int>(std::floor(position / duration_));
    local = position - static_cast<float>(loop) * duration_;
  }
  float t = duration_ > 0.0f ? local / duration_ : 1.0f;
  // Flipped before easing, so an odd loop retraces the same curve in reverse.
  if (loopType_ == LoopType::kYoyo && loop % 2 == 1) t = 1.0f - t;
  driver_->Apply(EaseValue(ease_, t), loopType_ == LoopType::kIncremental ? loop : 0);
}

void Tween::Advance(float dt) {
  if (killed_ || !playing_) return;
  if (LinkIsDead()) {
    killed_ = true;
    playing_ = false;
    return;
  }
  if (!backwards_ && delayLeft_ > 0.0f) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0.0f) return;
    // Time beyond the delay goes into the first step: 0.010 left and a dt of 0.016 leave 0.006 to
    // play.
    dt = -delayLeft_;
    delayLeft_ = 0.0f;
  }
  if (!started_) StartUp();

  const float total = TotalDuration();
  if (backwards_) {
    position_ = std::max(0.0f, position_ - dt);
    completed_ = false;
  } else {
    position_ = std::min(total, position_ + dt);
  }
  ApplyAt(position_);
  if (onUpdate_) onUpdate_();
  if (killed_ || LinkIsDead()) return;  // a callback may end it

  if (backwards_ && position_ <= 0.0f) {
    playing_ = false;  // rewound: waits to be played again
  } else if (!backwards_ && position_ >= total) {
    completed_ = true;
    playing_ = false;
    if (onComplete_) onComplete_();
    if (autoKill_) killed_ = true;
  }
}

}  // namespace delve::engine
