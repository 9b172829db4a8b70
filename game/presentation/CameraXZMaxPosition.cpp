#include "game/presentation/CameraXZMaxPosition.h"

namespace delve::game {

namespace {
// Below min gives min, otherwise above max gives max: with min > max the min wins.
float Clamp(float value, engine::Vec2 minMax) {
  if (value < minMax.x) return minMax.x;
  if (value > minMax.y) return minMax.y;
  return value;
}
}  // namespace

void CameraXZMaxPosition::SetXAndZ(engine::Vec2 x, engine::Vec2 z) {
  X_MinMax = x;
  Z_MinMax = z;
}

void CameraXZMaxPosition::PostPipelineStageCallback(engine::VirtualCamera& /*vcam*/,
                                                    engine::CameraStage stage,
                                                    engine::CameraState& state,
                                                    float /*deltaTime*/) {
  if (stage != engine::CameraStage::kBody) return;
  state.rawPosition.x = Clamp(state.rawPosition.x, X_MinMax);
  state.rawPosition.z = Clamp(state.rawPosition.z, Z_MinMax);
}

}  // namespace delve::game
