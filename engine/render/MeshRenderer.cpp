/*
 * Resolves which mesh and material a renderer draws with and caches the bounds of that mesh.
 * currentMesh prefers the run-time mesh and otherwise looks up the built-in shape by name;
 * localBounds measures whatever it returns. OnEnable hands the renderer to the world's
 * RenderSystem and OnDisable takes it out again, so only enabled renderers are considered for
 * drawing.
 */
#include "engine/render/MeshRenderer.h"

#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {

const Material& MeshRenderer::DefaultMaterial() {
  static const Material material("lit", Color::White());
  return material;
}

Material& MeshRenderer::material() {
  if (!own_) {
    own_ = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : DefaultMaterial());
  }
  return *own_;
}

const Material& MeshRenderer::currentMaterial() const {
  if (own_) return *own_;
  if (sharedMaterial) return *sharedMaterial;
  return DefaultMaterial();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<const Material> material) {
  sharedMaterial = std::move(material);
  own_.reset();
}

void MeshRenderer::SetMaterial(const Material& material) {
  own_ = std::make_shared<Material>(material);
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> runtimeMesh) {
  runtimeMesh_ = std::move(runtimeMesh);
  // A run-time mesh may change shape at any time: the renderer is checked every frame.
  if (registered_) world().Get<RenderSystem>().OnMeshChanged(this);
}

const Mesh* MeshRenderer::currentMesh() const {
  if (runtimeMesh_) return runtimeMesh_.get();
  // The lookup is repeated when the name changes, and on each call while no shape has been found.
  if (!builtin_ || builtinName_ != mesh) {
    builtin_ = Mesh::FindBuiltin(mesh);
    builtinName_ = mesh;
    if (!builtin_ && !reportedMissing_) {
      Log(LogLevel::kError, "render",
          gameObject().name() + ": MeshRenderer names no built-in mesh \"" + mesh + "\"");
      reportedMissing_ = true;
    }
  }
  return builtin_.get();
}

const Bounds& MeshRenderer::localBounds() const {
  const Mesh* mesh = currentMesh();
  // The version counts as well as the address, since a run-time mesh can be edited in place.
  if (mesh != boundsMesh_ || (mesh != nullptr && mesh->version() != boundsVersion_)) {
    bounds_ = mesh != nullptr ? mesh->ComputeBounds() : Bounds{};
    boundsMesh_ = mesh;
    boundsVersion_ = mesh != nullptr ? mesh->version() : 0;
  }
  return bounds_;
}

void MeshRenderer::OnEnable() { world().Get<RenderSystem>().Register(this); }

void MeshRenderer::OnDisable() {
  // Tolerates a world without a render system, where there is no list to leave.
  if (auto* system = world().Find<RenderSystem>()) system->Unregister(this);
}

}  // namespace delve::engine
