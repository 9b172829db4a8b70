/*
 * Makes tweens and advances them once a frame. The factory methods wrap a getter, a setter and an
 * end value in a driver, give the driver to a Tween and store the shared handle through Add, so
 * tweens_ keeps the order of creation. OnTweens walks that list and is the one place that removes
 * entries. Kill and KillAll leave ended tweens in the list until the next pass, which is why the
 * other methods test IsActive before they count or kill.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenAlpha.h"
#include "engine/tween/TweenDrivers.h"

namespace delve::engine {
namespace {

// Transforms are owned by their object, so a tween reaches them through a handle to the object.
Ref<GameObject> Owner(Transform& t) { return Ref<GameObject>(&t.gameObject()); }

// Builds a tween without listing it; the callers pass the result to Add. Driver decides how start
// and end combine, while get and set choose the property of the transform.
template <class Driver, class V, class Get, class Set>
TweenSystem::Handle MakeTransformTween(Transform& t, V end, float duration, Get get, Set set) {
  Ref<GameObject> owner = Owner(t);
  // Both lambdas hold the Ref and test it on each call, so once the object is gone a read gives
  // V{} and a write does nothing.
  auto driver =
      std::make_unique<Driver>([owner, get]() { return owner ? get(owner->transform()) : V{}; },
                               [owner, set](V v) {
                                 if (GameObject* o = owner.get()) set(o->transform(), v);
                               },
                               end);
  auto tween = std::make_shared<Tween>(std::move(driver), duration);
  // The link is what lets Kill find this tween by its object.
  tween->SetLink(t.gameObject());
  return tween;
}

}  // namespace

// The tween must not be null, because OnTweens and ActiveCount dereference the entries unchecked.
// Ownership is shared: a handle kept by the caller stays valid after the list has dropped the
// tween.
TweenSystem::Handle TweenSystem::Add(Handle tween) {
  tweens_.push_back(tween);
  return tween;
}

TweenSystem::Handle TweenSystem::Move(Transform& t, Vec3 end, float duration) {
  return Add(MakeTransformTween<LinearDriver<Vec3>>(
      t, end, duration, [](Transform& x) { return x.position(); },
      [](Transform& x, Vec3 v) { x.SetPosition(v); }));
}

TweenSystem::Handle TweenSystem::LocalMove(Transform& t, Vec3 end, float duration) {
  return Add(MakeTransformTween<LinearDriver<Vec3>>(
      t, end, duration, [](Transform& x) { return x.localPosition(); },
      [](Transform& x, Vec3 v) { x.SetLocalPosition(v); }));
}

TweenSystem::Handle TweenSystem::Rotate(Transform& t, Vec3 endEuler, float duration,
                                        RotateMode mode) {
  auto get = [](Transform& x) { return x.eulerAngles(); };
  auto set = [](Transform& x, Vec3 v) { x.SetEulerAngles(v); };
  // With a start of 350 and an end of 10 the plain change is -340 degrees; ShortestEulerDriver
  // turns it into +20 and ends at 370, while LinearDriver goes back through all 340.
  if (mode == RotateMode::kFast)
    return Add(MakeTransformTween<ShortestEulerDriver>(t, endEuler, duration, get, set));
  return Add(MakeTransformTween<LinearDriver<Vec3>>(t, endEuler, duration, get, set));
}

TweenSystem::Handle TweenSystem::LocalRotate(Transform& t, Vec3 endEuler, float duration,
                                             RotateMode mode) {
  auto get = [](Transform& x) { return x.localEulerAngles(); };
  auto set = [](Transform& x, Vec3 v) { x.SetLocalEulerAngles(v); };
  // A full turn needs kFastBeyond360: from 0 to 360 the short way is a change of 0, so kFast would
  // not move at all.
  if (mode == RotateMode::kFast)
    return Add(MakeTransformTween<ShortestEulerDriver>(t, endEuler, duration, get, set));
  return Add(MakeTransformTween<LinearDriver<Vec3>>(t, endEuler, duration, get, set));
}

TweenSystem::Handle TweenSystem::RotateQuaternion(Transform& t, Quat end, float duration) {
  // No RotateMode here: QuatDriver interpolates along one arc, not per axis, and flips the
  // target's sign where needed to take the shorter one.
  return Add(MakeTransformTween<QuatDriver>(
      t, end, duration, [](Transform& x) { return x.rotation(); },
      [](Transform& x, Quat q) { x.SetRotation(q); }));
}

TweenSystem::Handle TweenSystem::LocalRotateQuaternion(Transform& t, Quat end, float duration) {
  return Add(MakeTransformTween<QuatDriver>(
      t, end, duration, [](Transform& x) { return x.localRotation(); },
      [](Transform& x, Quat q) { x.SetLocalRotation(q); }));
}

TweenSystem::Handle TweenSystem::Scale(Transform& t, Vec3 end, float duration) {
  return Add(MakeTransformTween<LinearDriver<Vec3>>(
      t, end, duration, [](Transform& x) { return x.localScale(); },
      [](Transform& x, Vec3 v) { x.SetLocalScale(v); }));
}

TweenSystem::Handle TweenSystem::Scale(Transform& t, float uniformEnd, float duration) {
  return Scale(t, Vec3(uniformEnd), duration);
}

// Sets no link, so Kill cannot find the tween by an object unless the caller adds one with
// SetLink. Whatever get and set refer to must stay valid while the tween lives.
TweenSystem::Handle TweenSystem::Float(std::function<float()> get, std::function<void(float)> set,
                                       float end, float duration) {
  return Add(std::make_shared<Tween>(
      std::make_unique<LinearDriver<float>>(std::move(get), std::move(set), end), duration));
}

TweenSystem::Handle TweenSystem::Vector(std::function<Vec3()> get, std::function<void(Vec3)> set,
                                        Vec3 end, float duration) {
  return Add(std::make_shared<Tween>(
      std::make_unique<LinearDriver<Vec3>>(std::move(get), std::move(set), end), duration));
}

TweenSystem::Handle TweenSystem::Fade(GameObject& object, float endAlpha, float duration) {
  std::optional<AlphaAccessor> alpha = world().Get<TweenAlpha>().Find(object);
  if (!alpha) return nullptr;
  Handle tween = Float(alpha->get, alpha->set, endAlpha, duration);
  // Tied to the component whose alpha is written, where the transform tweens are tied to the game
  // object.
  tween->SetLink(*alpha->owner);
  return tween;
}

int TweenSystem::Kill(const Object& target, bool complete) {
  int killed = 0;
  for (const Handle& tween : tweens_) {
    // Ended tweens still waiting for removal are passed over, so they are neither killed twice nor
    // counted.
    if (tween->IsActive() && tween->IsLinkedTo(target)) {
      tween->Kill(complete);
      ++killed;
    }
  }
  return killed;
}

int TweenSystem::KillAll(bool complete) {
  int killed = 0;
  for (const Handle& tween : tweens_) {
    if (!tween->IsActive()) continue;
    tween->Kill(complete);
    ++killed;
  }
  return killed;
}

size_t TweenSystem::ActiveCount() const {
  return static_cast<size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const Handle& t) { return t->IsActive(); }));
}

void TweenSystem::OnTweens(float dt) {
  // Callbacks may make new tweens (the vector grows): walk by index over this frame's tweens.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy, not a reference: a callback that adds a tween may reallocate the vector, and the
    // copy also keeps this Tween alive until Advance returns.
    const Handle tween = tweens_[i];
    tween->Advance(dt);
  }
  // Removal waits for the end of the walk because erasing earlier would shift the indices. The
  // survivors keep their order.
  std::erase_if(tweens_, [](const Handle& t) { return !t->IsActive(); });
}

}  // namespace delve::engine
