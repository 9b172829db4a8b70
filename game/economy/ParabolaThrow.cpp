#include "game/economy/ParabolaThrow.h"

#include <functional>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/tween/TweenSystem.h"
#include "game/economy/Parabola.h"

namespace delve::game {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vec3;

// The world position of a moving end, or where it last was once its object is gone (the flight
// then finishes on that spot instead of touching a destroyed object).
class TrackedEnd {
 public:
  explicit TrackedEnd(Transform& t) : object_(&t.gameObject()), last_(t.position()) {}
  Vec3 Position() {
    if (GameObject* o = object_.get()) last_ = o->transform().position();
    return last_;
  }

 private:
  Ref<GameObject> object_;
  Vec3 last_;
};

// The flight ends quietly with its object: the tween is linked to it, so `place` never runs on a
// destroyed transform.
void Fly(engine::Component& self, float duration, std::function<void(Transform&, float)> place) {
  GameObject& object = self.gameObject();
  Transform* transform = &object.transform();
  self.world()
      .Get<engine::TweenSystem>()
      .Float([] { return 0.0f; },
             [transform, place = std::move(place)](float v) { place(*transform, v); }, 1.0f,
             duration)
      ->SetEase(engine::Ease::kLinear)
      .SetLink(object);
}

}  // namespace

void ParabolaThrow::Throw(Vec3 start, Vec3 target, float height, float duration) {
  Fly(*this, duration, [start, target, height](Transform& t, float v) {
    t.SetPosition(Parabola::ParabolaThrow(start, target, height, v));
  });
}

void ParabolaThrow::Throw(Vec3 start, Vec3 /*target*/, float height, float duration,
                          Transform& targetTransform) {
  auto end = std::make_shared<TrackedEnd>(targetTransform);
  Fly(*this, duration, [start, end, height](Transform& t, float v) {
    t.SetPosition(Parabola::ParabolaThrow(start, end->Position(), height, v));
  });
}

void ParabolaThrow::Throw(Vec3 /*start*/, Vec3 /*target*/, float height, float duration,
                          Transform& targetTransform, Transform& sourceTransform) {
  auto end = std::make_shared<TrackedEnd>(targetTransform);
  auto from = std::make_shared<TrackedEnd>(sourceTransform);
  Fly(*this, duration, [from, end, height](Transform& t, float v) {
    t.SetPosition(Parabola::ParabolaThrow(from->Position(), end->Position(), height, v));
  });
}

void ParabolaThrow::ThrowLocal(Vec3 start, Vec3 target, float height, float duration) {
  Fly(*this, duration, [start, target, height](Transform& t, float v) {
    t.SetLocalPosition(Parabola::ParabolaThrow(start, target, height, v));
  });
}

}  // namespace delve::game
