#pragma once
// Extra gravity for a loose gem, so gems spilled by a broken block drop back to the floor quickly.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

namespace delve::game {

class DroppedMaterialManager : public engine::Component {
 public:
  // Units per second squared, on top of the physics gravity; negative is down.
  float customGravity = -30.0f;
  engine::Ref<engine::Rigidbody> rigidbody;

  void Start() override;
  void FixedUpdate() override;

  // Game time at which the gem started lying loose.
  double looseSince() const { return looseSince_; }

 private:
  double looseSince_ = 0.0;
};

}  // namespace delve::game
