/*
 * Moves a thrown pickaxe in straight lines and keeps the place its physics steps reach apart from
 * the place it is shown at. Release sets the heading and clears the step history; after that
 * BeginStep and Advance belong to the physics step, ShowBetweenSteps and Spin to the frame.
 * FollowBounce changes the heading and restarts the timer that Advance adds to. The two sides
 * share stepFrom_, steppedTo_ and shownAt_.
 */
#include "game/pickaxes/PickaxeFlight.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/economy/PlayerUpgradesScript.h"
#include "game/pickaxes/PickAxeReflection.h"
#include "game/pickaxes/PickaxeRelease.h"

namespace delve::game {

using engine::Vec3;

const DataContainerAsset& PickaxeFlight::Tuning() const {
  return TuningOrDefaults(dataContainerAsset, reader_, gameObject().name());
}

void PickaxeFlight::FollowBounce(Vec3 newDirection) {
  TimeToHitTimer = 0.0f;
  directionOfPickaxeMove = engine::NormalizedOrZero(newDirection);
}

void PickaxeFlight::SetMovementSpeedOnUpgrade() {
  const DataContainerAsset& data = Tuning();
  const UpgradesParamaeters* row = data.FindUpgradeRow(EPlayerUpgrade_Type::PICKAXE_MOVEMENT_SPEED);
  if (row == nullptr) return;
  MovingSpeed = upgrade_rules::Speed(data.Pickaxe_ThrowingSpeed,
                                     PlayerUpgradesScript::Pickaxe_Speed_Level(world()),
                                     row->howMuchToAddPerLevel);
}

void PickaxeFlight::Holster() {
  if (engine::Collider* collider = PickaxeCollider.get()) {
    collider->isTrigger = true;
    collider->SetEnabled(false);
  }
  if (ParticlesTrail) ParticlesTrail->SetActive(false);
}

void PickaxeFlight::LinkReflection() {
  if (PickAxeReflection* reflection = pickAxeReflection.get()) reflection->SetFlight(this);
}

void PickaxeFlight::Release(engine::GameObject& pickaxe, Vec3 direction, std::optional<Vec3> inside,
                            bool aimReflection) {
  engine::Transform& t = pickaxe.transform();
  // Without this, the first BeginStep could put the pickaxe back where an earlier flight ended.
  ForgetSteps();
  t.SetParent(nullptr, true);
  directionOfPickaxeMove = direction;
  t.SetRotation(ShootingPickaxeOnThrowRotation);
  if (engine::Collider* collider = PickaxeCollider.get()) {
    if (inside && pickAxeReflection) {
      // Done before the collider turns solid below, so the flight does not start inside a wall and
      // count that as a hit.
      t.SetPosition(ClearReleasePoint(world(), *collider, *inside, t.position(),
                                      pickAxeReflection->LayersThatReflects));
    }
    collider->isTrigger = false;
    collider->SetEnabled(true);
  }
  if (aimReflection && pickAxeReflection)
    pickAxeReflection->SetCurrentDirection(directionOfPickaxeMove);
  if (ParticlesTrail) ParticlesTrail->SetActive(true);
}

bool PickaxeFlight::Advance(engine::Transform& pickaxe, float step) {
  TimeToHitTimer += step;
  if (TimeToHitTimer >= TimeToHitSomething) return false;
  // The cap applies to this step's travel only, and MovingSpeed keeps its value: 120 flies as 100.
  // At speed 5, a step of 0.02 s covers 0.1 units.
  const float speed = std::min(MovingSpeed, kTopSpeed);
  pickaxe.SetPosition(pickaxe.position() + directionOfPickaxeMove * speed * step);
  return true;
}

void PickaxeFlight::Spin(engine::Transform& pickaxe, float dt) const {
  const float degrees = Tuning().Pickaxe_RotationSpeed * dt;
  // Multiplying on the left turns about the world's up axis, whatever tilt the throw rotation gave
  // the pickaxe.
  pickaxe.SetRotation(engine::EulerToQuat(Vec3(0, degrees, 0)) * pickaxe.rotation());
}

void PickaxeFlight::BeginStep(engine::Transform& pickaxe) {
  // A pickaxe placed by anyone else since it was shown keeps that place.
  if (shown_ && pickaxe.position() == shownAt_) pickaxe.SetPosition(steppedTo_);
  shown_ = false;
  stepped_ = true;
  stepFrom_ = pickaxe.position();
}

void PickaxeFlight::ShowBetweenSteps(engine::Transform& pickaxe) {
  if (!stepped_) return;
  // True when an earlier frame has already shown this same step. The position is then a point on
  // the way, and taking it for the step's end would shorten the path with each frame.
  const bool unmoved = shown_ && pickaxe.position() == shownAt_;
  if (!unmoved) steppedTo_ = pickaxe.position();
  const engine::Time& time = world().time();
  const double since = time.time - time.fixedTime;
  // At 0.01 s past a 0.02 s step this is 0.5, so a step from x 0 to x 0.1 is shown at 0.05. The
  // clamp keeps the pickaxe from being shown beyond the step's end.
  const float along = std::clamp(static_cast<float>(since / time.fixedDeltaTime), 0.0f, 1.0f);
  shownAt_ = stepFrom_ + (steppedTo_ - stepFrom_) * along;
  pickaxe.SetPosition(shownAt_);
  shown_ = true;
}

void PickaxeFlight::SetTrailColor(engine::Color color) {
  if (PickaxeTrailParticles) PickaxeTrailParticles->SetStartColor(color);
}

}  // namespace delve::game
