#pragma once
// A short screen shake on top of the virtual camera (its noise stage): a block break kicks it a
// little, a blast a lot. None while a menu (any object of `menus`) is open.
//   CameraShake::Kick(world, CameraShake::kBlockBreak);
#include <vector>

#include "engine/camera/VirtualCameraExtension.h"
#include "engine/core/Ref.h"

namespace delve::engine {
class World;
}

namespace delve::game {

class CameraShake : public engine::VirtualCameraExtension {
 public:
  static constexpr float kBlockBreak = 0.08f;
  static constexpr float kBlast = 0.3f;

  float duration = 0.25f;
  std::vector<engine::Ref<engine::GameObject>> menus;

  // Shakes the scene's camera by `amplitude` world units; a weaker kick never cuts a stronger one.
  static void Kick(engine::World& world, float amplitude);
  void Shake(float amplitude);
  float amplitude() const { return amplitude_; }

  void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage,
                                 engine::CameraState& state, float deltaTime) override;

 private:
  bool InMenu() const;

  float amplitude_ = 0.0f;
  float left_ = 0.0f;
  float phase_ = 0.0f;
};

}  // namespace delve::game
