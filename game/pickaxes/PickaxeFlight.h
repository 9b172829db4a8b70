#pragma once
#include <memory>
#include <optional>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "game/core/DataContainerAsset.h"

namespace delve::game {

class PickAxeReflection;

// The outward flight the main pickaxe and the extra pickaxes share: released from the miner's
// hand, straight along directionOfPickaxeMove at MovingSpeed, spinning about the world's up axis,
// turned by its own PickAxeReflection's bounces, and over after TimeToHitSomething seconds without
// one. The flight moves in the physics step, so each step's travel is swept to the next pose and
// the pickaxe stops at the first wall or block on its way however long the frame was; the spin is
// only seen, and turns every frame.
class PickaxeFlight : public engine::Component {
 public:
  // The fastest a pickaxe flies, whatever the upgrades: one physics step's travel (2 units at the
  // 0.02 s step) stays well inside what the physics sweep follows.
  static constexpr float kTopSpeed = 100.0f;

  std::shared_ptr<const DataContainerAsset> dataContainerAsset;
  engine::Ref<engine::Collider> PickaxeCollider;
  engine::Quat ShootingPickaxeOnThrowRotation = engine::kIdentityRotation;
  engine::Ref<engine::GameObject> ParticlesTrail;
  float TimeToHitSomething = 3.0f;
  float TimeToHitTimer = 0.0f;
  engine::Vec3 directionOfPickaxeMove{0, 0, 0};
  engine::Ref<PickAxeReflection> pickAxeReflection;
  float MovingSpeed = 5.0f;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::GameObject> modelTransform;
  engine::Ref<engine::ParticleSystem> PickaxeTrailParticles;

  // A bounce of this flight's own pickaxe, from its PickAxeReflection: the new heading, and the
  // no-bounce budget starts again.
  void FollowBounce(engine::Vec3 newDirection);
  // MovingSpeed from the tuning and the stored pickaxe-speed level (kept when the asset has no
  // speed row).
  void SetMovementSpeedOnUpgrade();

 protected:
  // `reader` names the component in the report of a missing tuning reference.
  explicit PickaxeFlight(const char* reader) : reader_(reader) {}

  const DataContainerAsset& Tuning() const;
  // In the hand: the collider is a disabled trigger and the trail is off.
  void Holster();
  // Bounces of the reflection come to this flight from now on.
  void LinkReflection();
  // Leaves the hand: detached where it is, heading `direction`, turned to the throw rotation, its
  // collider solid; when `inside` (a point within the miner at the pickaxe's height) is given, a
  // hand that reaches into a wall releases it where it is clear. `aimReflection` hands the heading
  // to the reflection. The trail lights up.
  void Release(engine::GameObject& pickaxe, engine::Vec3 direction,
               std::optional<engine::Vec3> inside, bool aimReflection);
  // One physics step of the flight: false, with nothing moved, once the no-bounce budget has run
  // out.
  bool Advance(engine::Transform& pickaxe, float step);
  void Spin(engine::Transform& pickaxe, float dt) const;
  void SetTrailColor(engine::Color color);

  // The pickaxe moves 50 times a second but is seen at the frame rate: between steps it is shown
  // on its way from the last step's start to its end, as far as the frame's time has come past
  // that step, so it glides at any frame rate and is never seen where no step took it.
  // BeginStep goes first in each physics step of the flight (it puts the pickaxe back where the
  // steps left it), ShowBetweenSteps once a frame after the steps; ForgetSteps when something
  // else places the pickaxe (the release, the hand).
  void BeginStep(engine::Transform& pickaxe);
  void ShowBetweenSteps(engine::Transform& pickaxe);
  void ForgetSteps() { stepped_ = shown_ = false; }

 private:
  const char* reader_;
  bool stepped_ = false;  // a step of the flight has run since the last ForgetSteps
  bool shown_ = false;    // the pickaxe stands at shownAt_, not where the steps left it
  engine::Vec3 stepFrom_{0, 0, 0};
  engine::Vec3 steppedTo_{0, 0, 0};
  engine::Vec3 shownAt_{0, 0, 0};
};

}  // namespace delve::game
