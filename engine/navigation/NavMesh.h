#pragma once

#include <cstdint>
#include <deque>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
  // The padded bounds of the tiles RebuildAreaInSteps(lo, hi) redoes; false when it would redo
  // none (outside the mesh, or nothing built yet).
  bool AreaRegion(const glm::vec3& lo, const glm::vec3& hi, glm::vec3& region_lo,
                  glm::vec3& region_hi) const;
  // Queues the tiles a change inside [lo, hi] (world space) can touch, to be redone from
  // `geometry`, which must hold every triangle of the region AreaRegion gives, in the order a
  // full build would see them. Tiles and height range stay those of the last Build, so the mesh
  // is the one a full build would make as long as the change keeps within them (a broken
  // block). ContinueRebuilds redoes them a few at a time. Each old tile stays in the mesh until
  // its new one replaces it, so agents walking on it keep going, and readers do not wait for the
  // queue. A later rebuild over the same tiles takes them over with its newer geometry; a full
  // build drops the queue. With `threads` > 0 the tiles are built at once on that many worker
  // threads, and ContinueRebuilds only swaps them in (waiting for one not built yet): the tiles
  // change in the same calls either way.
  bool RebuildAreaInSteps(NavGeometry&& geometry, const glm::vec3& lo, const glm::vec3& hi,
                          int threads = 0);
  // Redoes up to `tiles` queued tiles (all with -1); true when none is left. BuildCount goes up
  // when a tile was replaced.
  bool ContinueRebuilds(int tiles);
  bool RebuildsPending() const { return !rebuilds_.empty(); }
  // Like Build, but only the first `tiles_now` tiles that need building are built now; the rest
  // follow with ContinueBuild, or at once when anything reads the mesh (queries, counts, stats,
  // Detour()), so readers always see the whole mesh. The result is the same as Build's.
  bool BuildInSteps(const NavGeometry& geometry, int tiles_now);
  // The same, keeping `geometry` for the steps instead of a copy of it (it is left empty when
  // the build starts, and as it was when the build is refused).
  bool BuildInSteps(NavGeometry&& geometry, int tiles_now);
  // Like BuildInSteps, but every tile is built on `threads` worker threads (of the lowest
  // priority) and added to the mesh here, in the order BuildInSteps adds them, so both give the
  // same mesh. ContinueBuild(n) adds up to n of the tiles built so far without waiting for more;
  // FinishBuild (and so every reader) waits for the rest and builds some of them itself. Errors
  // show in LastError() once the tile's turn comes. For platforms with threads; the browser
  // build uses BuildInSteps.
  bool BuildInBackground(NavGeometry&& geometry, int threads);
  // Builds up to `tiles` more (all with -1); true when nothing is left.
  bool ContinueBuild(int tiles);
  bool BuildPending() const { return pending_ != nullptr; }
  void FinishBuild() const;
  const std::string& LastError() const {
    FinishBuild();
    return last_error_;
  }
  const NavBuildStats& LastBuildStats() const {
    FinishBuild();
    return last_stats_;
  }
  // Empty when geometry with these bounds can be built: finite, within kWorldLimit of the
  // origin, and over no more tiles than max_tiles. Else what is wrong, in words. Build and
  // BuildInSteps refuse such geometry this way before anything is allocated for its tiles.
  std::string RangeProblem(const glm::vec3& lo, const glm::vec3& hi) const;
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
  dtNavMesh* Detour() {
    FinishBuild();
    return nav_;
  }
  dtNavMeshQuery* Query() const {
    FinishBuild();
    return query_;
  }
  const dtQueryFilter& Filter() const;

 private:
  // Starts a full build: forgets any build in progress and takes the geometry's tile range.
  // False, with last_error_ set and the mesh left as it was, for geometry out of range.
  bool BeginBuild(const NavGeometry& geometry);
  struct TileDigest {
    uint64_t a = 0, b = 0;
    size_t floats = 0, areas = 0;
    bool operator==(const TileDigest&) const = default;
  };
  static TileDigest Digest(const std::vector<float>& soup, const std::vector<unsigned char>& areas,
                           float min_y, float max_y);
  struct TileState {
    TileDigest digest;  // of the triangles, areas and height range the tile was built from
    bool has_input = false;
    bool has_tile = false;
  };

  // A tile's new state, made from its input and the settings alone (nothing of the mesh is
  // touched), so that worker threads can make it. ApplyTile then puts it in the mesh.
  struct TileWork {
    std::pair<int, int> coord;
    TileDigest digest;
    bool kept = false;  // the same input as the tile was built from: nothing to do
    NavMeshBuilder::Tile tile;
  };
  TileWork MakeTile(const std::vector<float>& soup, const std::vector<unsigned char>& areas,
                    const std::pair<int, int>& coord, const std::vector<int>& triangles,
                    const TileState* before) const;
  // True when the tile had to be built. Takes the tile's data. Clears `ok` on failure.
  bool ApplyTile(TileWork& work, bool& ok);
  class Workers;
  // Starts a full build whose tiles follow later (BuildInSteps, BuildInBackground).
  bool BeginPending(NavGeometry&& geometry);

  void RemoveTile(int tx, int tz);
  bool TilesAround(const glm::vec3& lo, const glm::vec3& hi, glm::vec3* region_lo,
                   glm::vec3* region_hi, int* x0, int* x1, int* z0, int* z1) const;
  void Bucket(const NavGeometry& geometry, int x0, int x1, int z0, int z1,
              std::map<std::pair<int, int>, std::vector<int>>& buckets) const;
  bool UpdateTiles(const NavGeometry& geometry,
                   const std::map<std::pair<int, int>, std::vector<int>>& buckets);
  // Brings one tile up to date; true when it had to be built. Clears `ok` on failure.
  bool ProcessTile(const std::vector<float>& soup, const std::vector<unsigned char>& areas,
                   const std::pair<int, int>& coord, const std::vector<int>& triangles, bool& ok);

  struct Pending {
    NavGeometry geometry;
    std::vector<unsigned char> areas;
    std::map<std::pair<int, int>, std::vector<int>> buckets;
    std::map<std::pair<int, int>, std::vector<int>>::const_iterator next;
    bool ok = true;
    // The threads of a BuildInBackground; last, so they stop before what they read goes.
    std::unique_ptr<Workers> workers;
    ~Pending();
  };
  std::unique_ptr<Pending> pending_;  // tiles of a BuildInSteps still to build

  // One RebuildAreaInSteps: its geometry, its tiles, and those still to redo from it.
  struct Rebuild {
    NavGeometry geometry;
    std::vector<unsigned char> areas;
    std::map<std::pair<int, int>, std::vector<int>> buckets;  // kept whole: workers read it
    std::set<std::pair<int, int>> remaining;
    std::unique_ptr<Workers> workers;  // last, so they stop before what they read goes
    ~Rebuild();
  };
  // Forgets queued tiles that newer geometry redoes (`buckets`), oldest queue first.
  void DropQueuedTiles(const std::map<std::pair<int, int>, std::vector<int>>& buckets);
  std::deque<std::unique_ptr<Rebuild>> rebuilds_;  // oldest first

  NavMeshSettings settings_;
  NavMeshBuilder builder_;
  dtNavMesh* nav_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtQueryFilter* filter_ = nullptr;
  std::map<std::pair<int, int>, TileState> tiles_;
  std::string last_error_;
  NavBuildStats last_stats_;
  int build_count_ = 0;
  // The tile range and height range of the last full build.
  bool has_range_ = false;
  int tiles_x0_ = 0, tiles_x1_ = -1, tiles_z0_ = 0, tiles_z1_ = -1;
  float min_y_ = 0.0f, max_y_ = 0.0f;
};

}  // namespace delve::engine
