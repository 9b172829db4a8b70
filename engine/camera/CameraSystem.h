#pragma once
// Updates every enabled VirtualCamera once per frame in the late frame, after the late callbacks,
// so the camera sees where everything ended up.
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

class GameObject;
class VirtualCamera;

class CameraSystem : public Subsystem {
 public:
  using Subsystem::Subsystem;

  void Add(VirtualCamera& vcam);
  void Remove(VirtualCamera& vcam);
  // Passes a teleport of `target` on to every camera that follows it.
  void OnTargetWarped(const GameObject& target, Vec3 delta);

  void OnLateFrame(float dt) override;

 private:
  std::vector<Ref<VirtualCamera>> cameras_;
};

}  // namespace delve::engine
