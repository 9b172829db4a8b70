/*
 * Each LateUpdate projects the object's feet and head to the screen, queues the silhouette and
 * hands the rectangle between them to the RenderSystem under this component's id. The same id
 * takes the rectangle back when the object cannot be projected or is disabled.
 */
#include "engine/render/KeepInSight.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {
namespace {
int nextId = 5000;
}

void KeepInSight::LateUpdate() {
  RenderSystem* render = world().Find<RenderSystem>();
  if (render == nullptr) return;
  // Zero means no id yet, which OnDisable relies on; once taken, the id is kept through disabling.
  if (id_ == 0) id_ = ++nextId;
  const Vec3 feetAt = transform().position();
  const Vec3 feet = render->WorldToScreenPoint(feetAt);
  const Vec3 head = render->WorldToScreenPoint(feetAt + Vec3(0, height, 0));
  // Without a usable projection the last rectangle must be withdrawn, or labels would stay faint
  // around a stale place.
  if (feet.z <= 0.0f || head.z <= 0.0f) {
    render->ClearLabelSeeThrough(id_);
    return;
  }
  const float tall = std::abs(head.y - feet.y);
  // A figure 100 pixels tall gets a rectangle 70 wide, centred between feet and head.
  const float wide = std::max(tall * 0.7f, 1.0f);
  if (silhouetteColor.a > 0.0f) DrawSilhouette(*render);
  render->SetLabelSeeThrough(id_, {(feet.x + head.x) * 0.5f - wide * 0.5f, std::min(feet.y, head.y),
                                   wide, std::max(tall, 1.0f)});
}

void KeepInSight::DrawSilhouette(RenderSystem& render) {
  static const Material kSilhouette("silhouette");
  // The stored raw pointers are trusted only while the scene version stands still.
  if (partsVersion_ != world().sceneVersion()) {
    partsVersion_ = world().sceneVersion();
    parts_.clear();
    for (const MeshRenderer* part : gameObject().GetComponentsInChildren<MeshRenderer>())
      parts_.push_back(part);
  }
  // The body's boxes and spheres say enough; thin parts (a brim, a handle) would only add draws.
  for (const MeshRenderer* part : parts_) {
    if (part->mesh != "box" && part->mesh != "sphere") continue;
    const Mesh* mesh = part->currentMesh();
    if (mesh == nullptr) continue;
    render.DrawMesh(*mesh, part->transform().localToWorldMatrix(), kSilhouette, silhouetteColor);
  }
}

void KeepInSight::OnDisable() {
  if (RenderSystem* render = world().Find<RenderSystem>(); render && id_ != 0)
    render->ClearLabelSeeThrough(id_);
}

}  // namespace delve::engine
