/*
 * Keeps weak references to the enabled cameras, which add and remove themselves, and updates them
 * each late frame.
 */
#include "engine/camera/CameraSystem.h"

#include <algorithm>

#include "engine/camera/VirtualCamera.h"

namespace delve::engine {

void CameraSystem::Add(VirtualCamera& vcam) {
  // A camera listed twice would be updated twice per frame.
  if (std::none_of(cameras_.begin(), cameras_.end(),
                   [&](const Ref<VirtualCamera>& r) { return r == &vcam; }))
    cameras_.emplace_back(&vcam);
}

void CameraSystem::Remove(VirtualCamera& vcam) {
  std::erase_if(cameras_, [&](const Ref<VirtualCamera>& r) { return !r || r == &vcam; });
}

void CameraSystem::OnTargetWarped(const GameObject& target, Vec3 delta) {
  for (const Ref<VirtualCamera>& r : cameras_) {
    if (VirtualCamera* live = r.get()) live->OnTargetWarped(target, delta);
  }
}

void CameraSystem::OnLateFrame(float dt) {
  // An update runs extensions, which may enable or disable cameras and so change the list; the
  // copy keeps this loop valid.
  const std::vector<Ref<VirtualCamera>> snapshot = cameras_;
  for (const Ref<VirtualCamera>& r : snapshot) {
    if (VirtualCamera* live = r.get(); live != nullptr && live->IsActiveAndEnabled())
      live->UpdateCamera(dt);
  }
  std::erase_if(cameras_, [](const Ref<VirtualCamera>& r) { return !r; });
}

}  // namespace delve::engine
