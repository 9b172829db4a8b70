#pragma once
// Moves every enabled ParticleSystem once per frame (OnFrame, after Update) and records the
// trails (OnLateFrame, once objects have reached their final place). In the late frame it also
// queues their meshes with the RenderSystem, when the world has one.
#include <vector>

#include "engine/core/RefList.h"
#include "engine/core/Subsystem.h"

namespace delve::engine {

class ParticleSystem;
class RenderSystem;
class TrailRenderer;

class ParticleSimulator : public Subsystem {
 public:
  using Subsystem::Subsystem;

  void Add(ParticleSystem& system);
  void Remove(ParticleSystem& system);
  void Add(TrailRenderer& trail);
  void Remove(TrailRenderer& trail);

  void OnFrame(float dt) override;
  void OnLateFrame(float dt) override;

 private:
  void Draw(RenderSystem& render);

  RefList<ParticleSystem> systems_;
  RefList<TrailRenderer> trails_;
};

}  // namespace delve::engine
