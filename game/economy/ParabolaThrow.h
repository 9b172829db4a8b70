#pragma once
// Flies its own object along a parabolic arc over a duration, driven by a linear value tween from
// 0 to 1. The overloads with transforms re-read those ends at every tween step, so the object
// lands wherever the target is when the flight ends. Each call starts an independent flight and
// returns at once; removing the object afterwards is the caller's business.
#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {
class Transform;
}

namespace delve::game {

class ParabolaThrow : public engine::Component {
 public:
  // Between two fixed world points.
  void Throw(engine::Vec3 start, engine::Vec3 target, float height, float duration);
  // From a fixed world point to wherever `targetTransform` is at each step; `target` is unused.
  void Throw(engine::Vec3 start, engine::Vec3 target, float height, float duration,
             engine::Transform& targetTransform);
  // Between wherever both transforms are at each step; `start` and `target` are unused.
  void Throw(engine::Vec3 start, engine::Vec3 target, float height, float duration,
             engine::Transform& targetTransform, engine::Transform& sourceTransform);
  // As the fixed-point form, in the coordinates of the object's parent.
  void ThrowLocal(engine::Vec3 start, engine::Vec3 target, float height, float duration);
};

}  // namespace delve::game
