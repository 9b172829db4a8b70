#pragma once

namespace delve::engine {

class ComponentRegistry;

// VirtualCamera and the enumeration CameraAimMode.
void RegisterCameraComponents(ComponentRegistry& registry);

}  // namespace delve::engine
