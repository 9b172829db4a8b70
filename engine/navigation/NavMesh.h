#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavMeshBuilder.h"
#include "engine/navigation/NavMeshSettings.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace delve::engine {

struct NavPath {
  std::vector<glm::vec3> points;  // corners from start to end, both included
  bool complete = false;          // false: the end is unreachable, points lead as near as possible
};

struct NavBuildStats {
  int tiles_built = 0;    // tiles whose geometry changed and were rebuilt
  int tiles_kept = 0;     // tiles whose geometry did not change
  int tiles_removed = 0;  // tiles that no longer have geometry
};

// The level's navigation mesh. One Detour mesh lives as long as this object; Build swaps its
// tiles, so crowds and queries made on it stay valid across rebuilds.
class NavMesh {
 public:
  static constexpr glm::vec3 kDefaultExtents{1.0f, 2.0f, 1.0f};

  // Throws std::invalid_argument naming the bad setting.
  explicit NavMesh(const NavMeshSettings& settings = {});
  ~NavMesh();
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  // Rebuilds the mesh from the whole current geometry. Only tiles whose input changed are
  // redone, which gives the same mesh as building every tile. Returns false with LastError() set
  // when a tile fails; the other tiles are still up to date.
  bool Build(const NavGeometry& geometry);
  const std::string& LastError() const { return last_error_; }
  const NavBuildStats& LastBuildStats() const { return last_stats_; }
  // Goes up by one with every Build, so users can tell that refs from before are stale.
  int BuildCount() const { return build_count_; }
  int TileCount() const;
  int PolygonCount() const;

  std::optional<glm::vec3> NearestPoint(const glm::vec3& point,
                                        const glm::vec3& half_extents = kDefaultExtents) const;
  // True when the mesh lies within `tolerance` horizontally of the point and within a climb
  // (plus the tolerance) vertically.
  bool IsOnMesh(const glm::vec3& point, float tolerance = 0.05f) const;
  // Straight path between the mesh points nearest to `from` and `to` (searched within
  // kDefaultExtents). Empty points when either end is off the mesh.
  NavPath FindPath(const glm::vec3& from, const glm::vec3& to) const;

  const NavMeshSettings& Settings() const { return settings_; }
  dtNavMesh* Detour() { return nav_; }
  dtNavMeshQuery* Query() const { return query_; }
  const dtQueryFilter& Filter() const;

 private:
  struct TileState {
    std::vector<float> input;  // triangles and areas the tile was built from
    bool has_tile = false;
  };

  void RemoveTile(int tx, int tz);

  NavMeshSettings settings_;
  NavMeshBuilder builder_;
  dtNavMesh* nav_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtQueryFilter* filter_ = nullptr;
  std::map<std::pair<int, int>, TileState> tiles_;
  std::string last_error_;
  NavBuildStats last_stats_;
  int build_count_ = 0;
};

}  // namespace delve::engine
