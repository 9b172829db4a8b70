#pragma once
#include <algorithm>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/core/World.h"

namespace delve::game {

// A short screen shake asked for by what happens in the mine: a block break kicks it a little, a
// blast a lot. Lives in core so the mine need not include presentation, whose camera shake
// answers it.
class ICameraShake {
 public:
  static constexpr float kBlockBreak = 0.08f;
  static constexpr float kBlast = 0.3f;

  // Shakes by `amplitude` world units.
  virtual void Shake(float amplitude) = 0;

  // Shakes the scene's camera, if it has a shake (the first one switched on). A blast breaks
  // many blocks in one frame, each kicking: the shakes are listed, not searched for.
  static void Kick(engine::World& world, float amplitude) {
    const Listed* listed = world.Find<Listed>();
    if (listed != nullptr && !listed->shakes.empty()) listed->shakes.front()->Shake(amplitude);
  }

 protected:
  ~ICameraShake() = default;
  // A shake is heard from its OnEnable to its OnDisable.
  void Listen(engine::World& world) { world.Get<Listed>().shakes.push_back(this); }
  void StopListening(engine::World& world) {
    if (Listed* listed = world.Find<Listed>()) std::erase(listed->shakes, this);
  }

 private:
  struct Listed : engine::Subsystem {
    using engine::Subsystem::Subsystem;
    std::vector<ICameraShake*> shakes;
  };
};

}  // namespace delve::game
