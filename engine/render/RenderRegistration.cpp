/*
 * Binds rendering components, the Material data asset and the TextAlign enumeration to names in a
 * ComponentRegistry. Each Field call pairs a text name with a pointer to a member, so the registry
 * can reach that member in an instance by its name. A member that has no Field call here, such as
 * a renderer's run-time mesh, is not made known by this function.
 */
#include "engine/render/RenderRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/KeepInSight.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ScreenVignette.h"
#include "engine/render/TextMesh.h"

namespace delve::engine {

void RegisterRenderComponents(ComponentRegistry& registry) {
  // Enumerators go in as ints beside their names, so a new TextAlign value needs an entry here to
  // have a name.
  registry.Enum<TextAlign>("TextAlign", {{"Left", static_cast<int>(TextAlign::kLeft)},
                                         {"Center", static_cast<int>(TextAlign::kCenter)},
                                         {"Right", static_cast<int>(TextAlign::kRight)}});
  registry.DataAsset<Material>("Material")
      .Field("shader", &Material::shader_)
      .Field("colors", &Material::colors_)
      .Field("floats", &Material::floats_)
      .Field("vectors", &Material::vectors_)
      .Field("textures", &Material::textures_);
  // Only the shared material is listed: the own copy made by material() is not reached through
  // these fields.
  registry.Component<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("sharedMaterial", &MeshRenderer::sharedMaterial)
      .Field("castShadows", &MeshRenderer::castShadows);
  registry.Component<BlobShadow>("BlobShadow")
      .Field("radius", &BlobShadow::radius)
      .Field("strength", &BlobShadow::strength)
      .Field("floorHeight", &BlobShadow::floorHeight)
      .Field("fadeHeight", &BlobShadow::fadeHeight);
  registry.Component<ScreenVignette>("ScreenVignette")
      .Field("strength", &ScreenVignette::strength)
      .Field("topColor", &ScreenVignette::topColor);
  registry.Component<KeepInSight>("KeepInSight")
      .Field("height", &KeepInSight::height)
      .Field("silhouetteColor", &KeepInSight::silhouetteColor);
  registry.Component<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
  registry.Component<Light>("Light")
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity);
  // The alignment field holds a TextAlign, whose names were registered at the top.
  registry.Component<TextMesh>("TextMesh")
      .Field("text", &TextMesh::text)
      .Field("color", &TextMesh::color)
      .Field("characterSize", &TextMesh::characterSize)
      .Field("alignment", &TextMesh::alignment)
      .Field("bold", &TextMesh::bold)
      .Field("outlineColor", &TextMesh::outlineColor)
      .Field("keepOnScreen", &TextMesh::keepOnScreen);
}

}  // namespace delve::engine
