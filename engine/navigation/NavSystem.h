#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/ColliderNavGeometry.h"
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
  // static colliders are the geometry.
  bool BuildNavMesh(uint32_t layer_mask);
  const std::string& lastError() const { return last_error_; }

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
};

}  // namespace delve::engine
