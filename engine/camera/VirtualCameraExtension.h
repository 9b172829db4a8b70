#pragma once
#include "engine/camera/CameraState.h"
#include "engine/core/Component.h"

namespace delve::engine {

class VirtualCamera;

// A component on a virtual camera's object that adjusts the camera state after each pipeline
// stage (bounds, collision, framing). Enabled extensions are found at every update, so ones
// added later take part at once; they are called in component order.
class VirtualCameraExtension : public Component {
 public:
  virtual void PostPipelineStageCallback(VirtualCamera& vcam, CameraStage stage, CameraState& state,
                                         float deltaTime) = 0;
};

}  // namespace delve::engine
