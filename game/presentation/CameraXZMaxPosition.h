#pragma once
#include "engine/camera/VirtualCameraExtension.h"
#include "engine/math/MathUtil.h"
#include "game/core/ICameraBounds.h"

namespace delve::game {

// Keeps the virtual camera's horizontal position inside X and Z ranges (min, max): the mine's
// bounds during play, the win room's after the teleport.
class CameraXZMaxPosition : public engine::VirtualCameraExtension, public ICameraBounds {
 public:
  engine::Vec2 X_MinMax{-10, 10};
  engine::Vec2 Z_MinMax{-10, 10};

  // New bounds, used from the next camera update on.
  void SetXAndZ(engine::Vec2 x, engine::Vec2 z) override;

  void PostPipelineStageCallback(engine::VirtualCamera& vcam, engine::CameraStage stage,
                                 engine::CameraState& state, float deltaTime) override;
};

}  // namespace delve::game
