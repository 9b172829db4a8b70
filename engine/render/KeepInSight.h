#pragma once
// Keeps its object in sight (the player's character): the screen rectangle it covers, from its
// position up `height`, is handed to the renderer every frame, and world labels over it are drawn
// faint so it shows through; and where something stands in front of it, its boxes and spheres
// show through as a flat silhouette (one instanced draw per shape).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

class MeshRenderer;
class RenderSystem;

class KeepInSight : public Component {
 public:
  float height = 1.4f;                               // world units from its feet to over its head
  Color silhouetteColor{1.0f, 0.85f, 0.35f, 0.55f};  // alpha 0: no silhouette

  void LateUpdate() override;
  void OnDisable() override;

 private:
  void DrawSilhouette(RenderSystem& render);
  int id_ = 0;
  // Its renderers, found again only when the scene changed.
  std::vector<const MeshRenderer*> parts_;
  uint64_t partsVersion_ = 0;
};

}  // namespace delve::engine
