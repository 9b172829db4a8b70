#pragma once
// A short screen shake on top of the virtual camera (its noise stage): a block break kicks it a
// little, a blast a lot (ICameraShake). None while a menu (any object of `menus`) is open.
//   ICameraShake::Kick(world, ICameraShake::kBlockBreak);
#include <vector>

#include "engine/camera/VirtualCameraExtension.h"
#include "engine/core/Ref.h"
#include "game/core/ICameraShake.h"

namespace delve::engine {
class World;
}

namespace delve::game {

class CameraShake : public engine::VirtualCameraExtension, public ICameraShake {
 public:
  float duration = 0.25f;
  std::vector<engine::Ref<engine::GameObject>> menus;

  // A weaker kick never cuts a stronger one.
  void Shake(float amplitude) override;
  float amplitude() const { return amplitude_; }

  void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage,
                                 engine::CameraState& state, float deltaTime) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool InMenu() const;

  float amplitude_ = 0.0f;
  float left_ = 0.0f;
  float phase_ = 0.0f;
};

}  // namespace delve::game
