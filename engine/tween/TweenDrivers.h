#pragma once
// Value drivers of tweens: how a start, an end, a relative value and incremental loops combine for
// each kind of value.
#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "engine/math/MathUtil.h"
#include "engine/tween/Tween.h"

namespace delve::engine {

// Additive values: float and vectors (Euler angles included).
template <class V>
class LinearDriver : public TweenDriver {
 public:
  LinearDriver(std::function<V()> get, std::function<void(V)> set, V value)
      : get_(std::move(get)), set_(std::move(set)), value_(value) {}

  void Capture(bool relative, bool from) override {
    const V current = get_();
    const V other = relative ? current + value_ : value_;
    start_ = from ? other : current;
    end_ = from ? current : other;
    AdjustChange();
    if (from) set_(start_);
  }
  void Apply(float e, int increments) override {
    const V change = end_ - start_;
    set_(start_ + change * (e + static_cast<float>(increments)));
  }

 protected:
  virtual void AdjustChange() {}
  std::function<V()> get_;
  std::function<void(V)> set_;
  V value_;
  V start_{};
  V end_{};
};

// Euler-angle tweens that take the short way round on each axis (a change of more than 180
// degrees turns the other way), as rotations usually want.
class ShortestEulerDriver : public LinearDriver<Vec3> {
 public:
  using LinearDriver<Vec3>::LinearDriver;

 protected:
  void AdjustChange() override {
    Vec3 change = end_ - start_;
    for (int i = 0; i < 3; ++i) {
      float d = std::fmod(change[i], 360.0f);
      if (d > 180.0f) d -= 360.0f;
      if (d < -180.0f) d += 360.0f;
      change[i] = d;
    }
    end_ = start_ + change;
  }
};

// Rotations as quaternions: spherical interpolation; relative values and increments compose.
class QuatDriver : public TweenDriver {
 public:
  QuatDriver(std::function<Quat()> get, std::function<void(Quat)> set, Quat value)
      : get_(std::move(get)), set_(std::move(set)), value_(value) {}

  void Capture(bool relative, bool from) override {
    const Quat current = get_();
    const Quat other = relative ? glm::normalize(current * value_) : value_;
    start_ = from ? other : current;
    end_ = from ? current : other;
    if (from) set_(start_);
  }
  void Apply(float e, int increments) override {
    const Quat change = glm::normalize(glm::inverse(start_) * end_);
    Quat base = start_;
    for (int i = 0; i < increments; ++i) base = glm::normalize(base * change);
    Quat target = base * change;
    if (glm::dot(base, target) < 0.0f) target = -target;
    set_(glm::normalize(glm::slerp(base, target, e)));
  }

 private:
  std::function<Quat()> get_;
  std::function<void(Quat)> set_;
  Quat value_;
  Quat start_ = kIdentityRotation;
  Quat end_ = kIdentityRotation;
};

}  // namespace delve::engine
