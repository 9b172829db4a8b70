#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/navigation/ColliderNavGeometry.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavGeometrySource.h"
#include "engine/navigation/NavMesh.h"

namespace delve::engine {

class NavMeshAgent;

// The world's navigation: one mesh and one crowd for the whole world, agents moved after the
// every-frame callbacks (so destinations set in Update apply the same frame).
class NavSystem : public Subsystem {
 public:
  explicit NavSystem(World& world);
  ~NavSystem() override;

  NavMesh& mesh() { return *mesh_; }
  NavCrowd& crowd() { return *crowd_; }

  // Not owned; pass nullptr to unregister. The source must unregister before it goes away.
  void SetGeometrySource(NavGeometrySource* source) { source_ = source; }
  NavGeometrySource* geometrySource() const { return source_; }

  // Rebuilds the whole mesh from the source's geometry on the given layers. False (with the
  // reason in mesh().LastError()) when nothing could be built. Without a source set, the world's
  // static colliders are the geometry. The tiles are built on worker threads and added over the
  // next frames (without threads: two now and six a frame), or at once as soon as anything reads
  // the mesh or an agent walks: a level's start is not one long frame, and no reader sees half a
  // mesh, so what agents see does not depend on how fast the threads were.
  bool BuildNavMesh(uint32_t layer_mask);
  // After colliders inside the box [lo, hi] were removed or switched off (a broken block):
  // redoes only the tiles they touched, from the geometry of the last full build that remains.
  // The same mesh as BuildNavMesh for such a change, at a fraction of the cost. The tiles are
  // redone one a frame from the next OnFrame on, the old ones in use until then (agents walking
  // on them keep going). Falls back to a full build before the first one, for another layer
  // mask, or for a source that cannot.
  bool RebuildNavMeshAround(uint32_t layer_mask, const glm::vec3& lo, const glm::vec3& hi);
  const std::string& lastError() const {
    return last_error_.empty() ? mesh_->LastError() : last_error_;
  }

  void OnFrame(float dt) override;

 private:
  friend class NavMeshAgent;
  void Register(NavMeshAgent* agent);
  void Unregister(NavMeshAgent* agent);

  std::unique_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  NavGeometrySource* source_ = nullptr;
  ColliderNavGeometry colliderSource_{world()};
  std::vector<NavMeshAgent*> agents_;  // enabled agents, in the order they were enabled
  std::string last_error_;
  bool built_ = false;
  uint32_t built_mask_ = 0;
};

}  // namespace delve::engine
