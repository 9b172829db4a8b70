#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace delve::engine {

// Draws a mesh with a material at its object's transform. `mesh` names a built-in shape unless a
// run-time mesh was given with SetMesh. A renderer that stands still is culled by the bounds it
// had when it settled: another built-in shape named in `mesh` is one of the same unit size.
class MeshRenderer : public Component {
 public:
  std::string mesh = "box";
  std::shared_ptr<const Material> sharedMaterial;

 private:
  // What every frame reads of a renderer in view, kept together after the two fields above.
  friend class RenderSystem;
  std::shared_ptr<Material> own_;
  std::shared_ptr<Mesh> runtimeMesh_;
  mutable std::shared_ptr<Mesh> builtin_;
  mutable std::string builtinName_;
  const Mesh* gridMesh_ = nullptr;  // the mesh its grid bounds were taken from
  uint64_t gridMeshVersion_ = 0;
  // In the render grid's cell gridCell_ at gridIndex_, or (-1) in the list of moving renderers at
  // gridIndex_, looked at every frame.
  int gridCell_ = -1;
  int gridIndex_ = -1;

 public:
  bool castShadows = true;

  // This renderer's own copy of its material, made on the first call; later edits affect only
  // this renderer.
  Material& material();
  // The material drawn: the own copy, else the shared one, else a plain white "lit" material.
  const Material& currentMaterial() const;
  bool HasOwnMaterial() const { return own_ != nullptr; }

  // Both drop the own copy; the next material() call copies the new material.
  void SetSharedMaterial(std::shared_ptr<const Material> material);
  void SetMaterial(std::shared_ptr<const Material> material) {
    SetSharedMaterial(std::move(material));
  }
  // Gives this renderer its own copy of `material`.
  void SetMaterial(const Material& material);

  void SetMesh(std::shared_ptr<Mesh> runtimeMesh);
  // The mesh drawn, or null when `mesh` names no built-in shape (logged once).
  const Mesh* currentMesh() const;

  void OnEnable() override;
  void OnDisable() override;

  static const Material& DefaultMaterial();

  // The drawn mesh's bounds in the object's space (empty without a mesh), kept until the mesh
  // changes.
  const Bounds& localBounds() const;

 private:
  bool registered_ = false;
  uint64_t renderOrder_ = 0;  // registration order: renderers are batched in it
  int64_t lastMovedFrame_ = 0;
  mutable const Mesh* boundsMesh_ = nullptr;
  mutable uint64_t boundsVersion_ = 0;
  mutable Bounds bounds_;
  mutable bool reportedMissing_ = false;
};

}  // namespace delve::engine
