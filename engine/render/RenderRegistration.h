#pragma once

namespace delve::engine {

class ComponentRegistry;

// MeshRenderer, Camera, Light, TextMesh, the TextAlign enumeration and the Material data asset.
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace delve::engine
