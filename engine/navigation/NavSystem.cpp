#include "engine/navigation/NavSystem.h"

#include <algorithm>
#include <thread>

#include "engine/navigation/NavMeshAgent.h"

namespace delve::engine {
namespace {

// Where there are threads, a first build's tiles are made on them and only added to the mesh
// between frames; the largest map's 4,500 tiles are about a second of Recast work.
#ifdef __EMSCRIPTEN__
constexpr bool kBuildOnThreads = false;
#else
constexpr bool kBuildOnThreads = true;
#endif
// Adding a built tile to the mesh links it to its neighbours: a few microseconds.
constexpr int kAddedTilesPerFrame = 32;
int BuildThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, 3);
}
// Without threads, about 1 ms of Recast work at 4-unit tiles: a level of 60 tiles is whole ten
// frames after start. The build's own frame (a level's first) already carries the collection and
// the level itself.
constexpr int kTilesPerFrame = 6;
constexpr int kTilesAtOnce = 2;
// A rebuild round a broken block replaces a few tiles of a mesh agents already walk on; one a
// frame keeps the frames after a break as short as the others.
constexpr int kRebuildTilesPerFrame = 1;

}  // namespace

NavSystem::NavSystem(World& world)
    : Subsystem(world),
      mesh_(std::make_unique<NavMesh>()),
      crowd_(std::make_unique<NavCrowd>(*mesh_)) {}

NavSystem::~NavSystem() {
  // Agents outliving the system (world teardown order) must not reach back into it.
  for (NavMeshAgent* agent : agents_) {
    agent->system_ = nullptr;
    agent->id_ = -1;
  }
}

bool NavSystem::BuildNavMesh(uint32_t layer_mask) {
  last_error_.clear();
  // Without a source of its own, the mesh comes from the world's static colliders.
  NavGeometrySource* source = source_ ? source_ : &colliderSource_;
  NavGeometry geometry;
  source->CollectNavGeometry(layer_mask, geometry);
  built_ = true;
  built_mask_ = layer_mask;
  // The build keeps the geometry for its steps; a refused one leaves it for the checks below.
  const bool started = kBuildOnThreads
                           ? mesh_->BuildInBackground(std::move(geometry), BuildThreads())
                           : mesh_->BuildInSteps(std::move(geometry), kTilesAtOnce);
  if (!started) {
    last_error_ = mesh_->LastError();
    const bool outOfRange =
        !geometry.AllFinite() ||
        !mesh_->RangeProblem(geometry.BoundsMin(), geometry.BoundsMax()).empty();
    if (outOfRange && source == &colliderSource_) {
      const std::string outermost = colliderSource_.OutermostObject();
      if (!outermost.empty()) last_error_ += " (farthest out: object '" + outermost + "')";
    }
    return false;
  }
  return true;
}

bool NavSystem::RebuildNavMeshAround(uint32_t layer_mask, const glm::vec3& lo,
                                     const glm::vec3& hi) {
  if (!built_ || layer_mask != built_mask_) return BuildNavMesh(layer_mask);
  last_error_.clear();
  NavGeometrySource* source = source_ ? source_ : &colliderSource_;
  glm::vec3 region_lo, region_hi;
  if (!mesh_->AreaRegion(lo, hi, region_lo, region_hi)) return true;  // outside the mesh
  NavGeometry geometry;
  if (!source->CollectRemainingNavGeometryIn(layer_mask, region_lo, region_hi, geometry))
    return BuildNavMesh(layer_mask);
  // The tiles round a change are built on a thread of their own where there are threads; they
  // are swapped in one a frame all the same.
  return mesh_->RebuildAreaInSteps(std::move(geometry), lo, hi, kBuildOnThreads ? 1 : 0);
}

void NavSystem::OnFrame(float dt) {
  // A build's remaining tiles, a few a frame; agents need the whole mesh before they move.
  if (mesh_->BuildPending()) {
    if (agents_.empty()) {
      mesh_->ContinueBuild(kBuildOnThreads ? kAddedTilesPerFrame : kTilesPerFrame);
    } else {
      mesh_->FinishBuild();
    }
  } else if (mesh_->RebuildsPending()) {
    // The old tiles round a change stay walkable until their new ones are in.
    mesh_->ContinueRebuilds(kRebuildTilesPerFrame);
  }
  for (NavMeshAgent* agent : agents_) agent->SyncToCrowd();
  crowd_->Update(dt);
  for (NavMeshAgent* agent : agents_) agent->WriteTransform();
}

void NavSystem::Register(NavMeshAgent* agent) { agents_.push_back(agent); }

void NavSystem::Unregister(NavMeshAgent* agent) {
  agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
}

}  // namespace delve::engine
