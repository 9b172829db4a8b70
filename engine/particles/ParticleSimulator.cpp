/*
 * Drives the particle systems and trails of a world and turns them into mesh draws. Components add
 * and remove themselves, and the two lists hold them as references that may have gone empty, so
 * each walk checks for null. OnFrame moves the particles; OnLateFrame then records trail points
 * and hands both kinds to the RenderSystem, so what is drawn reflects the same frame's movement.
 */
#include "engine/particles/ParticleSimulator.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {
namespace {

// Builds translation * rotation * scale directly: scaling the rotation's columns applies the scale
// along the mesh's own axes, before it is turned.
Mat4 Placement(Vec3 position, const Quat& rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

}  // namespace

void ParticleSimulator::Add(ParticleSystem& system) { systems_.Add(system); }
void ParticleSimulator::Remove(ParticleSystem& system) { systems_.Remove(system); }
void ParticleSimulator::Add(TrailRenderer& trail) { trails_.Add(trail); }
void ParticleSimulator::Remove(TrailRenderer& trail) { trails_.Remove(trail); }

void ParticleSimulator::OnFrame(float dt) {
  // A stop action may disable a system (its entry is emptied in place) or enable another (added
  // at the end, simulated from the next frame): walk by index up to the count at the start.
  const size_t count = systems_.Items().size();
  for (size_t i = 0; i < count; ++i) {
    if (ParticleSystem* s = systems_.Items()[i].get(); s != nullptr && s->IsLive()) s->Simulate(dt);
  }
  // Pruning waits until the walk is over, so that the indices above stay valid.
  systems_.Prune();
}

void ParticleSimulator::OnLateFrame(float /*dt*/) {
  trails_.Prune();
  for (const Ref<TrailRenderer>& r : trails_.Items()) {
    if (TrailRenderer* t = r.get(); t != nullptr && t->IsLive()) t->Record();
  }
  // Without a RenderSystem the simulation and the trail recording still run; only the drawing is
  // left out.
  if (RenderSystem* render = world().Find<RenderSystem>()) Draw(*render);
}

void ParticleSimulator::Draw(RenderSystem& render) {
  const Camera* camera = render.MainCamera();
  // Without a main camera billboards keep the identity rotation.
  const Quat facing = camera != nullptr ? camera->transform().rotation() : kIdentityRotation;
  for (const Ref<ParticleSystem>& r : systems_.Items()) {
    const ParticleSystem* s = r.get();
    if (s == nullptr || !s->IsLive() || !s->drawInScene || s->particleCount() == 0) continue;
    const std::shared_ptr<Mesh> mesh = Mesh::FindBuiltin(s->mesh);
    if (!mesh) continue;
    // Only the "quad" mesh turns to the camera; other meshes keep the random rotation each
    // particle got when it spawned.
    const bool billboard = s->mesh == "quad";
    for (const Particle& p : s->particles()) {
      const Quat rotation = billboard ? facing : p.rotation;
      render.DrawMesh(*mesh, Placement(s->WorldPosition(p), rotation, Vec3(s->CurrentSize(p))),
                      s->CurrentColor(p));
    }
  }
  // Trail points carry world time, so their ages are measured against the same clock.
  const double now = world().time().time;
  for (const Ref<TrailRenderer>& r : trails_.Items()) {
    const TrailRenderer* t = r.get();
    if (t == nullptr || !t->IsActiveAndEnabled() || t->positionCount() < 2) continue;
    const std::shared_ptr<Mesh> mesh = Mesh::FindBuiltin(t->mesh);
    if (!mesh) continue;
    const auto& points = t->points();
    for (size_t i = 1; i < points.size(); ++i) {
      const Vec3 a = points[i - 1].position;
      const Vec3 b = points[i].position;
      const float length = glm::distance(a, b);
      // Points this close give no usable direction for LookRotation.
      if (length < 1e-5f) continue;
      // One age serves the whole segment, taken at its middle: points recorded at 2.0 and 2.5
      // seconds have an age of 0.75 at time 3.0.
      const double age = now - 0.5 * (points[i - 1].time + points[i].time);
      const float width = t->WidthAt(age);
      // Flat ribbon: wide across, a fifth of that thick, along the segment.
      render.DrawMesh(
          *mesh, Placement((a + b) * 0.5f, LookRotation(b - a), Vec3(width, width * 0.2f, length)),
          t->ColorAt(age));
    }
  }
}

}  // namespace delve::engine
