#pragma once
// The world's tweens. Every frame (OnTweens) each active tween advances by the frame time, in the
// order the tweens were made; a tween made during that pass first moves in the next frame.
//
//   auto& tweens = world.Get<TweenSystem>();
//   tweens.Scale(block.transform(), Vec3(0.05f), 0.1f)->SetRelative().SetLoops(2, LoopType::kYoyo);
//   tweens.Float([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)->SetEase(Ease::kLinear);
//
// Transform tweens are tied to their object: once it is destroyed they end without callbacks.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/MathUtil.h"
#include "engine/tween/Tween.h"

namespace delve::engine {

class GameObject;
class Object;
class Transform;

enum class RotateMode {
  kFast,          // the short way round on each axis
  kFastBeyond360  // the Euler values as given (turns of more than 180 degrees)
};

class TweenSystem : public Subsystem {
 public:
  using Subsystem::Subsystem;
  using Handle = std::shared_ptr<Tween>;

  Handle Move(Transform& t, Vec3 end, float duration);
  Handle LocalMove(Transform& t, Vec3 end, float duration);
  // Euler degrees.
  Handle Rotate(Transform& t, Vec3 endEuler, float duration, RotateMode mode = RotateMode::kFast);
  Handle LocalRotate(Transform& t, Vec3 endEuler, float duration,
                     RotateMode mode = RotateMode::kFast);
  Handle RotateQuaternion(Transform& t, Quat end, float duration);
  Handle LocalRotateQuaternion(Transform& t, Quat end, float duration);
  Handle Scale(Transform& t, Vec3 end, float duration);
  Handle Scale(Transform& t, float uniformEnd, float duration);
  // Any float: an alpha (a UI group's opacity via its getter and setter), a parameter.
  Handle Float(std::function<float()> get, std::function<void(float)> set, float end,
               float duration);
  Handle Vector(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
  // The alpha of a component found on `object` (see TweenAlpha.h); null when it has none.
  Handle Fade(GameObject& object, float endAlpha, float duration);

  // Takes a hand-made tween (custom drivers).
  Handle Add(Handle tween);

  // Kills the tweens tied to `target`; returns how many.
  int Kill(const Object& target, bool complete = false);
  int KillAll(bool complete = false);
  // Tweens still alive (playing, paused or waiting).
  size_t ActiveCount() const;

  void OnTweens(float dt) override;

 private:
  std::vector<Handle> tweens_;
};

}  // namespace delve::engine
