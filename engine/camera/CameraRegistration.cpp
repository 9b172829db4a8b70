/*
 * Gives the registry the names of VirtualCamera's public settings and of its aim modes. Run-time
 * state such as the damped position is private to the camera and is not registered.
 */
#include "engine/camera/CameraRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/camera/VirtualCamera.h"

namespace delve::engine {

void RegisterCameraComponents(ComponentRegistry& registry) {
  // The numbers repeat the declaration order of CameraAimMode, so reordering that enumeration
  // means changing them too.
  registry.Enum<CameraAimMode>("CameraAimMode", {{"FixedRotation", 0}, {"LookAtTarget", 1}});
  registry.Component<VirtualCamera>("VirtualCamera")
      .Field("follow", &VirtualCamera::follow)
      .Field("lookAt", &VirtualCamera::lookAt)
      .Field("camera", &VirtualCamera::camera)
      .Field("offset", &VirtualCamera::offset)
      .Field("damping", &VirtualCamera::damping)
      .Field("aimMode", &VirtualCamera::aimMode)
      .Field("fixedEulerAngles", &VirtualCamera::fixedEulerAngles)
      .Field("aimDamping", &VirtualCamera::aimDamping)
      .Field("noiseAmplitude", &VirtualCamera::noiseAmplitude)
      .Field("noiseFrequency", &VirtualCamera::noiseFrequency);
}

}  // namespace delve::engine
