/*
 * Sorts a triangle soup into navigation tiles, keeps one Detour mesh up to date with them and
 * answers nearest-point and path queries on it. MakeTile digests a tile's input and builds the
 * tile if the digest differs from the recorded one; ApplyTile then swaps it into the mesh and
 * records its state in tiles_. Build does this for the whole range in one call, while a pending
 * build and the queue of area rebuilds spread it over several. Workers can run MakeTile on other
 * threads, but ApplyTile stays with the owner. Queries first finish a pending build, not queued
 * rebuilds.
 */
#include "engine/navigation/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/math/MathUtil.h"
#include "engine/platform/ThreadPriority.h"

namespace delve::engine {
namespace {

constexpr int kMaxQueryNodes = 4096;
// A corridor with more polygons than this is cut short; FindPath then sees a last polygon other
// than the goal's and reports the path as incomplete.
constexpr int kMaxPathPolys = 512;
constexpr int kMaxStraightPoints = 256;

glm::vec3 ToVec(const float* v) { return {v[0], v[1], v[2]}; }

// Checked before the builder derives cell counts from them: a zero cell size would divide into
// infinity and then into an int.
const NavMeshSettings& Checked(const NavMeshSettings& settings) {
  // Called from the initialiser of settings_, which is declared before builder_, so a bad setting
  // throws before the builder is made from it or Detour allocates anything.
  const std::string error = settings.Validate();
  if (!error.empty()) throw std::invalid_argument(error);
  return settings;
}

}  // namespace

// Builds a full build's tiles on threads of their own, in bucket order, and hands them out in
// that order. The mesh is read only through MakeTile, which touches none of its state.
class NavMesh::Workers {
 public:
  struct Job {
    std::pair<int, int> coord;
    // Points into the buckets of the Pending or Rebuild that owns these workers; map nodes do not
    // move, so it holds as long as that map is left alone.
    const std::vector<int>* triangles;
    // A copy, because ApplyTile changes tiles_ on the owner's thread while workers still compare
    // against the earlier state.
    std::optional<TileState> before;
  };

  // Keeps references to soup and areas, so both must outlive this object. Results are sized once,
  // from jobs_ and not from the moved-from parameter, so the pointers Next hands out stay valid.
  Workers(const NavMesh& mesh, const std::vector<float>& soup,
          const std::vector<unsigned char>& areas, std::vector<Job> jobs, int threads)
      : mesh_(mesh),
        soup_(soup),
        areas_(areas),
        jobs_(std::move(jobs)),
        results_(jobs_.size()),
        done_(jobs_.size(), 0) {
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this] {
        ThreadPriority::LowerThisThreadForBackgroundWork();
        // The stop flag is looked at between tiles: a destructor waits for the tile each thread is
        // on, not for the rest of the jobs.
        while (!stop_.load(std::memory_order_relaxed) && BuildOne()) {
        }
      });
    }
  }

  ~Workers() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
    // Safe to read without the lock once the threads are joined. Whoever takes a tile's data sets
    // the pointer to null, so this frees just the tiles that were built but never taken.
    for (TileWork& work : results_) {
      if (work.tile.data) dtFree(work.tile.data);
    }
  }

  // The next tile in order once it is built; nullptr when it is not yet (and `wait` is false)
  // or when every tile was handed out. Waiting, this thread builds tiles nobody took yet.
  TileWork* Next(bool wait) {
    while (handed_ < jobs_.size()) {
      {
        std::unique_lock lock(mutex_);
        // Once done, a slot is not written by a worker again, so the caller may use the pointer
        // without the lock.
        if (done_[handed_]) return &results_[handed_++];
      }
      if (!wait) return nullptr;
      // BuildOne takes the first free job, which need not be the one waited for. With workers busy
      // on jobs 0 and 1, this thread builds job 2 and then looks at job 0 again. When no job is
      // free, the awaited one is in a worker's hands, so the wait ends.
      if (!BuildOne()) {
        std::unique_lock lock(mutex_);
        built_.wait(lock, [this] { return done_[handed_] != 0; });
      }
    }
    return nullptr;
  }
  bool Done() const { return handed_ == jobs_.size(); }

 private:
  // Takes the first job nobody took and builds it; false when none is left.
  bool BuildOne() {
    // The atomic increment gives each index to one thread. The counter may run past the end, which
    // just makes later calls return false.
    const size_t i = next_.fetch_add(1);
    if (i >= jobs_.size()) return false;
    const Job& job = jobs_[i];
    // Done outside the lock, so that threads build side by side and take turns only to store a
    // result.
    TileWork work = mesh_.MakeTile(soup_, areas_, job.coord, *job.triangles,
                                   job.before ? &*job.before : nullptr);
    {
      std::unique_lock lock(mutex_);
      results_[i] = std::move(work);
      done_[i] = 1;
    }
    built_.notify_all();
    return true;
  }

  const NavMesh& mesh_;
  const std::vector<float>& soup_;
  const std::vector<unsigned char>& areas_;
  const std::vector<Job> jobs_;
  std::vector<TileWork> results_;
  std::vector<char> done_;  // under mutex_
  std::mutex mutex_;
  std::condition_variable built_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  size_t handed_ = 0;  // the owner's thread only
  // Declared last: the constructor starts threads that use the members above, which must exist by
  // then.
  std::vector<std::thread> threads_;
};

// Both are defined here because destroying a unique_ptr<Workers> needs the full class, which the
// header only declares.
NavMesh::Pending::~Pending() = default;
NavMesh::Rebuild::~Rebuild() = default;

NavMesh::NavMesh(const NavMeshSettings& settings)
    : settings_(Checked(settings)), builder_(settings_) {
  nav_ = dtAllocNavMesh();
  query_ = dtAllocNavMeshQuery();
  filter_ = new dtQueryFilter();
  dtNavMeshParams params{};
  // With the origin at zero, Detour's tile (tx, tz) starts at tx * tile size, which matches the
  // floor divisions used for tile coordinates below.
  params.orig[0] = params.orig[1] = params.orig[2] = 0.0f;
  params.tileWidth = params.tileHeight = builder_.TileWorldSize();
  params.maxTiles = settings_.max_tiles;
  params.maxPolys = settings_.max_polys_per_tile;
  if (!nav_ || !query_ || dtStatusFailed(nav_->init(&params)) ||
      dtStatusFailed(query_->init(nav_, kMaxQueryNodes))) {
    // A constructor that throws gets no destructor call, so what was allocated is released by
    // hand; the Detour functions accept null.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(nav_);
    delete filter_;
    throw std::invalid_argument("navigation mesh: Detour rejected the mesh parameters");
  }
}

NavMesh::~NavMesh() {
  // Their threads read the builder and the height range, which go before them.
  pending_.reset();
  rebuilds_.clear();
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(nav_);
  delete filter_;
}

const dtQueryFilter& NavMesh::Filter() const { return *filter_; }

// Does nothing where no tile is present. The null outputs leave the tile's memory to Detour, which
// owns it through DT_TILE_FREE_DATA.
void NavMesh::RemoveTile(int tx, int tz) {
  const dtTileRef ref = nav_->getTileRefAt(tx, tz, 0);
  if (ref) nav_->removeTile(ref, nullptr, nullptr);
}

std::string NavMesh::RangeProblem(const glm::vec3& lo, const glm::vec3& hi) const {
  // Every step in double: the bounds of bad geometry may be far outside what an int holds.
  char text[160];
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(lo[axis]) || !std::isfinite(hi[axis]) || lo[axis] < -kWorldLimit ||
        hi[axis] > kWorldLimit) {
      std::snprintf(text, sizeof text, "reaches %c = %g .. %g, beyond %g units from the origin",
                    "xyz"[axis], static_cast<double>(lo[axis]), static_cast<double>(hi[axis]),
                    static_cast<double>(kWorldLimit));
      return std::string("navigation geometry ") + text;
    }
  }
  const double tile = builder_.TileWorldSize();
  // Both end tiles count. With tiles of 10 units, x from -5 to 25 covers tiles -1 to 2, so 2 -
  // (-1) + 1 = 4 across. Tiles without triangles count too, since Bucket makes an entry for the
  // whole rectangle.
  const double across = std::floor(hi.x / tile) - std::floor(lo.x / tile) + 1.0;
  const double along = std::floor(hi.z / tile) - std::floor(lo.z / tile) + 1.0;
  if (across * along > static_cast<double>(settings_.max_tiles)) {
    std::snprintf(text, sizeof text,
                  "spans %.0f x %.0f navigation tiles of %g units, more than max_tiles %d", across,
                  along, tile, settings_.max_tiles);
    return std::string("navigation geometry ") + text;
  }
  return {};
}

// Empty geometry is accepted and leaves has_range_ false; the build then has no buckets and
// removes the tiles it finds.
bool NavMesh::BeginBuild(const NavGeometry& geometry) {
  if (!geometry.Empty()) {
    std::string problem = geometry.AllFinite()
                              ? RangeProblem(geometry.BoundsMin(), geometry.BoundsMax())
                              : "navigation geometry has a corner that is not a finite number";
    if (!problem.empty()) {
      FinishBuild();  // a build under way ends as it would have
      // Set after FinishBuild, which may write an error of its own here.
      last_error_ = std::move(problem);
      return false;
    }
  }
  pending_.reset();  // this build looks at every tile again
  rebuilds_.clear();
  ++build_count_;
  last_error_.clear();
  last_stats_ = {};
  has_range_ = !geometry.Empty();
  if (has_range_) {
    const float tile_world = builder_.TileWorldSize();
    // Floor rather than a plain cast, which rounds toward zero: with tiles of 10 units, x = -5
    // gives -0.5 and belongs to tile -1, not 0.
    tiles_x0_ = static_cast<int>(std::floor(geometry.BoundsMin().x / tile_world));
    tiles_x1_ = static_cast<int>(std::floor(geometry.BoundsMax().x / tile_world));
    tiles_z0_ = static_cast<int>(std::floor(geometry.BoundsMin().z / tile_world));
    tiles_z1_ = static_cast<int>(std::floor(geometry.BoundsMax().z / tile_world));
    // Worker threads read the height range in MakeTile, so it may change only after pending_ and
    // rebuilds_, and with them their threads, are gone. It is also part of each tile's digest: a
    // new lowest or highest point makes the whole level rebuild.
    min_y_ = geometry.BoundsMin().y;
    max_y_ = geometry.BoundsMax().y;
  }
  return true;
}

bool NavMesh::Build(const NavGeometry& geometry) {
  if (!BeginBuild(geometry)) return false;
  std::map<std::pair<int, int>, std::vector<int>> buckets;
  if (has_range_) Bucket(geometry, tiles_x0_, tiles_x1_, tiles_z0_, tiles_z1_, buckets);

  // Buckets hold the full tile range, even tiles without triangles, so this removes tiles outside
  // the new range. A tile inside it that lost its triangles goes through UpdateTiles with an empty
  // list.
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (buckets.count(it->first)) {
      ++it;
      continue;
    }
    RemoveTile(it->first.first, it->first.second);
    ++last_stats_.tiles_removed;
    it = tiles_.erase(it);
  }
  return UpdateTiles(geometry, buckets);
}

bool NavMesh::TilesAround(const glm::vec3& lo, const glm::vec3& hi, glm::vec3* region_lo,
                          glm::vec3* region_hi, int* x0, int* x1, int* z0, int* z1) const {
  if (!has_range_) return false;
  const float tile_world = builder_.TileWorldSize();
  const float pad = builder_.TilePadding();
  // Tiles whose padded bounds the area touches: the ones a full build would give new input.
  *x0 = std::max(tiles_x0_, static_cast<int>(std::floor((lo.x - pad) / tile_world)));
  *x1 = std::min(tiles_x1_, static_cast<int>(std::floor((hi.x + pad) / tile_world)));
  *z0 = std::max(tiles_z0_, static_cast<int>(std::floor((lo.z - pad) / tile_world)));
  *z1 = std::min(tiles_z1_, static_cast<int>(std::floor((hi.z + pad) / tile_world)));
  // The area lies outside the last build's range once clipped to it. Otherwise, with tiles of 10
  // and a padding of 1, a change from x = 9.5 to 12 gives floor(0.85) = 0 to floor(1.3) = 1, and
  // the region for those two tiles runs from -1 to 21.
  if (*x0 > *x1 || *z0 > *z1) return false;
  *region_lo = {*x0 * tile_world - pad, min_y_, *z0 * tile_world - pad};
  *region_hi = {(*x1 + 1) * tile_world + pad, max_y_, (*z1 + 1) * tile_world + pad};
  return true;
}

bool NavMesh::AreaRegion(const glm::vec3& lo, const glm::vec3& hi, glm::vec3& region_lo,
                         glm::vec3& region_hi) const {
  int x0, x1, z0, z1;
  return TilesAround(lo, hi, &region_lo, &region_hi, &x0, &x1, &z0, &z1);
}

// Returns true also when no tile is affected and nothing is queued. Failures of single tiles
// appear in LastError() as ContinueRebuilds reaches them.
bool NavMesh::RebuildAreaInSteps(NavGeometry&& geometry, const glm::vec3& lo, const glm::vec3& hi,
                                 int threads) {
  FinishBuild();  // a first build's tiles come before any change to them
  last_error_.clear();
  last_stats_ = {};
  glm::vec3 region_lo, region_hi;
  int x0, x1, z0, z1;
  if (!TilesAround(lo, hi, &region_lo, &region_hi, &x0, &x1, &z0, &z1)) return true;
  auto rebuild = std::make_unique<Rebuild>();
  // Moved into the heap object before bucketing and before workers start, as these keep references
  // to its data; the deque moves only the pointer.
  rebuild->geometry = std::move(geometry);
  Bucket(rebuild->geometry, x0, x1, z0, z1, rebuild->buckets);
  // Must come before the jobs copy their earlier states: an older rebuild still holding a tile
  // could swap in another version and make that copy stale.
  DropQueuedTiles(rebuild->buckets);
  rebuild->areas = builder_.MarkWalkable(rebuild->geometry.Soup());
  std::vector<Workers::Job> jobs;
  for (const auto& [coord, triangles] : rebuild->buckets) {
    rebuild->remaining.insert(coord);
    // No other queued rebuild holds this tile now, so its state stays this one until it is
    // swapped in.
    const auto before = tiles_.find(coord);
    jobs.push_back(
        {coord, &triangles, before == tiles_.end() ? std::nullopt : std::optional(before->second)});
  }
  if (threads > 0) {
    rebuild->workers = std::make_unique<Workers>(*this, rebuild->geometry.Soup(), rebuild->areas,
                                                 std::move(jobs), threads);
  }
  rebuilds_.push_back(std::move(rebuild));
  return true;
}

void NavMesh::DropQueuedTiles(const std::map<std::pair<int, int>, std::vector<int>>& buckets) {
  for (const std::unique_ptr<Rebuild>& queued : rebuilds_) {
    for (const auto& entry : buckets) queued->remaining.erase(entry.first);
  }
  // Destroying a rebuild joins its worker threads, so this can wait for the tiles they are
  // building. A rebuild that keeps some tiles goes on, and its results for the lost ones are
  // thrown away in ContinueRebuilds.
  std::erase_if(rebuilds_, [](const std::unique_ptr<Rebuild>& r) { return r->remaining.empty(); });
}

// Tiles whose input did not change are passed over without using up the budget, as are those a
// newer rebuild took over.
bool NavMesh::ContinueRebuilds(int tiles) {
  int built = 0;
  bool ok = true;
  while (!rebuilds_.empty() && (tiles < 0 || built < tiles)) {
    Rebuild& rebuild = *rebuilds_.front();
    if (rebuild.workers) {
      // Built in bucket order, as the tiles are redone below: the next one still due is the
      // first handed out that a newer rebuild did not take over.
      TileWork* work = rebuild.workers->Next(true);
      if (work == nullptr) {  // cannot be: every tile still due has a job
        rebuilds_.pop_front();
        continue;
      }
      if (!rebuild.remaining.erase(work->coord)) {
        if (work->tile.data) dtFree(work->tile.data);
        work->tile.data = nullptr;
        continue;
      }
      if (ApplyTile(*work, ok)) ++built;
    } else {
      // The set is sorted like the bucket map, so tiles change in the same order as with workers.
      // The coordinate is copied because its entry is erased below.
      const auto coord = *rebuild.remaining.begin();
      if (ProcessTile(rebuild.geometry.Soup(), rebuild.areas, coord, rebuild.buckets.at(coord),
                      ok)) {
        ++built;
      }
      rebuild.remaining.erase(rebuild.remaining.begin());
    }
    if (rebuild.remaining.empty()) rebuilds_.pop_front();
  }
  // Agents search again after a change, so they find the openings the new tiles made.
  if (built > 0) ++build_count_;
  return rebuilds_.empty();
}

void NavMesh::Bucket(const NavGeometry& geometry, int x0, int x1, int z0, int z1,
                     std::map<std::pair<int, int>, std::vector<int>>& buckets) const {
  const std::vector<float>& soup = geometry.Soup();
  const float tile_world = builder_.TileWorldSize();
  const float pad = builder_.TilePadding();
  // Every tile of the range, and each triangle in every tile whose padded bounds it touches.
  for (int tz = z0; tz <= z1; ++tz) {
    // Indexing creates an empty list, so a tile without triangles is still visited and can lose
    // its old mesh.
    for (int tx = x0; tx <= x1; ++tx) buckets[{tx, tz}];
  }
  for (int t = 0; t < geometry.TriangleCount(); ++t) {
    const float* v = &soup[t * 9];
    const float lo_x = std::min({v[0], v[3], v[6]}), hi_x = std::max({v[0], v[3], v[6]});
    const float lo_z = std::min({v[2], v[5], v[8]}), hi_z = std::max({v[2], v[5], v[8]});
    // The padding puts a triangle near an edge into both tiles. With tiles of 10 and a padding of
    // 1, x from 9.5 to 9.8 gives floor(0.85) = 0 and floor(1.08) = 1. Triangles are appended in
    // soup order, on which the digest depends.
    const int a0 = std::max(x0, static_cast<int>(std::floor((lo_x - pad) / tile_world)));
    const int a1 = std::min(x1, static_cast<int>(std::floor((hi_x + pad) / tile_world)));
    const int b0 = std::max(z0, static_cast<int>(std::floor((lo_z - pad) / tile_world)));
    const int b1 = std::min(z1, static_cast<int>(std::floor((hi_z + pad) / tile_world)));
    for (int tz = b0; tz <= b1; ++tz) {
      for (int tx = a0; tx <= a1; ++tx) buckets[{tx, tz}].push_back(t);
    }
  }
}

// Areas are marked once for the whole soup and looked up by triangle index. A failing tile clears
// ok but does not stop the others.
bool NavMesh::UpdateTiles(const NavGeometry& geometry,
                          const std::map<std::pair<int, int>, std::vector<int>>& buckets) {
  const std::vector<unsigned char> areas = builder_.MarkWalkable(geometry.Soup());
  bool ok = true;
  for (const auto& [coord, triangles] : buckets)
    ProcessTile(geometry.Soup(), areas, coord, triangles, ok);
  return ok;
}

NavMesh::TileDigest NavMesh::Digest(const std::vector<float>& soup,
                                    const std::vector<unsigned char>& areas, float min_y,
                                    float max_y) {
  // Two 64-bit hashes of different constants over the same words, and the counts: a changed
  // tile that kept both would be a 128-bit collision. Eight bytes a step: a tile's input is tens
  // of kilobytes and every tile of a level is hashed when it is built.
  TileDigest d{14695981039346656037ull, 0x84222325cbf29ce4ull, soup.size(), areas.size()};
  const auto word = [&d](uint64_t w) {
    d.a = (d.a ^ w) * 0x100000001b3ull;
    d.a ^= d.a >> 32;
    d.b = (d.b + w) * 0x9e3779b97f4a7c15ull;
    d.b ^= d.b >> 29;
  };
  const auto mix = [&word](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t w;
      std::memcpy(&w, bytes + i, 8);
      word(w);
    }
    uint64_t tail = 0;
    if (i < size) std::memcpy(&tail, bytes + i, size - i);
    // The number of leftover bytes, 0 to 7, goes into the top byte. Areas {1, 1} and {1, 1, 0}
    // would otherwise give the same zero-filled word; here they carry 2 and 3.
    word(tail ^ (static_cast<uint64_t>(size - i) << 56));
  };
  mix(soup.data(), soup.size() * sizeof(float));
  mix(areas.data(), areas.size());
  mix(&min_y, sizeof min_y);
  mix(&max_y, sizeof max_y);
  return d;
}

// Runs on worker threads as well, so it must stay free of writes to the mesh object and of reads
// of tiles_; the earlier state comes in through `before`.
NavMesh::TileWork NavMesh::MakeTile(const std::vector<float>& soup,
                                    const std::vector<unsigned char>& areas,
                                    const std::pair<int, int>& coord,
                                    const std::vector<int>& triangles,
                                    const TileState* before) const {
  TileWork work;
  work.coord = coord;
  std::vector<float> tile_soup;
  std::vector<unsigned char> tile_areas;
  tile_soup.reserve(triangles.size() * 9);
  tile_areas.reserve(triangles.size());
  for (int t : triangles) {
    tile_soup.insert(tile_soup.end(), soup.begin() + t * 9, soup.begin() + t * 9 + 9);
    tile_areas.push_back(areas[t]);
  }
  // The tile's input (its triangles, their areas and the level's height range) is kept as a
  // digest: a copy of every tile's triangles would be the whole level's geometry once more.
  work.digest = Digest(tile_soup, tile_areas, min_y_, max_y_);
  // A tile whose last attempt failed has has_input false and is built again even when its input is
  // the same.
  if (before != nullptr && before->has_input && before->digest == work.digest) {
    work.kept = true;
    return work;
  }
  work.tile =
      builder_.BuildTile(tile_soup.data(), tile_areas.data(), static_cast<int>(triangles.size()),
                         coord.first, coord.second, min_y_, max_y_);
  return work;
}

bool NavMesh::ApplyTile(TileWork& work, bool& ok) {
  const std::pair<int, int>& coord = work.coord;
  TileState& state = tiles_[coord];
  if (work.kept) {
    ++last_stats_.tiles_kept;
    return false;
  }
  state.digest = work.digest;
  state.has_input = true;
  // Detour refuses a second tile at the same place, so the old one goes first. If the new one then
  // fails or is empty, the place stays without a tile.
  if (state.has_tile) RemoveTile(coord.first, coord.second);
  state.has_tile = false;
  ++last_stats_.tiles_built;
  NavMeshBuilder::Tile tile = std::move(work.tile);
  // From here on this function owns the data; left in place, the pointer would be freed a second
  // time by ~Workers.
  work.tile.data = nullptr;
  if (!tile.error.empty()) {
    state.has_input = false;  // retry on the next build
    // The first failure since ok was last true is the one reported; later ones do not overwrite
    // it.
    if (ok) last_error_ = tile.error;
    ok = false;
    return true;
  }
  // No error and no data means the input gave no mesh. has_input stays true, so the same input is
  // skipped next time.
  if (!tile.data) return true;
  if (dtStatusFailed(nav_->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
    // Detour takes over the data only when the tile is added, so after a failure it is freed here.
    dtFree(tile.data);
    state.has_input = false;
    if (ok) {
      last_error_ = "navigation tile (" + std::to_string(coord.first) + ", " +
                    std::to_string(coord.second) + ") could not be added: more than max_tiles " +
                    std::to_string(settings_.max_tiles) + " tiles?";
    }
    ok = false;
    return true;
  }
  state.has_tile = true;
  return true;
}

bool NavMesh::ProcessTile(const std::vector<float>& soup, const std::vector<unsigned char>& areas,
                          const std::pair<int, int>& coord, const std::vector<int>& triangles,
                          bool& ok) {
  const auto before = tiles_.find(coord);
  TileWork work =
      MakeTile(soup, areas, coord, triangles, before == tiles_.end() ? nullptr : &before->second);
  return ApplyTile(work, ok);
}

bool NavMesh::BuildInSteps(const NavGeometry& geometry, int tiles_now) {
  NavGeometry copy = geometry;
  return BuildInSteps(std::move(copy), tiles_now);
}

bool NavMesh::BeginPending(NavGeometry&& geometry) {
  if (!BeginBuild(geometry)) return false;
  auto pending = std::make_unique<Pending>();
  pending->geometry = std::move(geometry);
  // Uses the moved geometry; BeginBuild took it by reference and left it untouched, so a refused
  // build returns the caller's geometry intact.
  if (has_range_)
    Bucket(pending->geometry, tiles_x0_, tiles_x1_, tiles_z0_, tiles_z1_, pending->buckets);
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    if (pending->buckets.count(it->first)) {
      ++it;
      continue;
    }
    RemoveTile(it->first.first, it->first.second);
    ++last_stats_.tiles_removed;
    it = tiles_.erase(it);
  }
  pending->areas = builder_.MarkWalkable(pending->geometry.Soup());
  // Stays valid because the map lives in the heap object and is not changed after this.
  pending->next = pending->buckets.begin();
  pending_ = std::move(pending);
  return true;
}

bool NavMesh::BuildInSteps(NavGeometry&& geometry, int tiles_now) {
  if (!BeginPending(std::move(geometry))) return false;
  ContinueBuild(tiles_now);
  // ContinueBuild drops pending_ when it finishes; the outcome is then read from last_error_,
  // which BeginBuild cleared.
  return pending_ ? pending_->ok : last_error_.empty();
}

bool NavMesh::BuildInBackground(NavGeometry&& geometry, int threads) {
  if (!BeginPending(std::move(geometry))) return false;
  std::vector<Workers::Job> jobs;
  jobs.reserve(pending_->buckets.size());
  for (const auto& [coord, triangles] : pending_->buckets) {
    const auto before = tiles_.find(coord);
    jobs.push_back(
        {coord, &triangles, before == tiles_.end() ? std::nullopt : std::optional(before->second)});
  }
  // Started after BeginPending has stored everything in pending_, so the references the workers
  // keep point to its final place.
  pending_->workers = std::make_unique<Workers>(*this, pending_->geometry.Soup(), pending_->areas,
                                                std::move(jobs), threads);
  return true;
}

bool NavMesh::ContinueBuild(int tiles) {
  if (!pending_) return true;
  Pending& p = *pending_;
  int built = 0;
  if (p.workers) {
    while (tiles < 0 || built < tiles) {
      // Waits only when asked for all tiles. A null result means either not built yet or all
      // handed out, which Done tells apart below. Unchanged tiles count toward the budget here,
      // unlike in the loop without workers.
      TileWork* work = p.workers->Next(tiles < 0);
      if (work == nullptr) break;
      ApplyTile(*work, p.ok);
      ++built;
    }
    if (!p.workers->Done()) return false;
  } else {
    while (p.next != p.buckets.end() && (tiles < 0 || built < tiles)) {
      if (ProcessTile(p.geometry.Soup(), p.areas, p.next->first, p.next->second, p.ok)) ++built;
      ++p.next;
    }
    if (p.next != p.buckets.end()) return false;
  }
  pending_.reset();
  return true;
}

void NavMesh::FinishBuild() const {
  // Reading the mesh while tiles are still due builds them first: readers always see a whole mesh.
  if (pending_) const_cast<NavMesh*>(this)->ContinueBuild(-1);
}

int NavMesh::TileCount() const {
  FinishBuild();
  int count = 0;
  // The const pointer selects Detour's public getTile; the non-const overload is private. Unused
  // slots have a null header.
  const dtNavMesh* nav = nav_;
  for (int i = 0; i < nav->getMaxTiles(); ++i) {
    const dtMeshTile* tile = nav->getTile(i);
    if (tile && tile->header) ++count;
  }
  return count;
}

int NavMesh::PolygonCount() const {
  FinishBuild();
  int count = 0;
  const dtNavMesh* nav = nav_;
  for (int i = 0; i < nav->getMaxTiles(); ++i) {
    const dtMeshTile* tile = nav->getTile(i);
    if (tile && tile->header) count += tile->header->polyCount;
  }
  return count;
}

std::optional<glm::vec3> NavMesh::NearestPoint(const glm::vec3& point,
                                               const glm::vec3& half_extents) const {
  FinishBuild();
  dtPolyRef ref = 0;
  float nearest[3];
  // Detour also reports success when no polygon is in the box, leaving the reference at 0, so both
  // are checked.
  if (dtStatusFailed(query_->findNearestPoly(&point.x, &half_extents.x, filter_, &ref, nearest)) ||
      !ref) {
    return std::nullopt;
  }
  return ToVec(nearest);
}

bool NavMesh::IsOnMesh(const glm::vec3& point, float tolerance) const {
  const glm::vec3 extents(tolerance, settings_.max_climb + tolerance, tolerance);
  const std::optional<glm::vec3> nearest = NearestPoint(point, extents);
  if (!nearest) return false;
  const glm::vec2 d(nearest->x - point.x, nearest->z - point.z);
  // The search box has corners beyond the tolerance. With 0.05, a point off by 0.04 on both axes
  // gives 0.0032 against 0.0025 and is rejected.
  return glm::dot(d, d) <= tolerance * tolerance &&
         std::fabs(nearest->y - point.y) <= settings_.max_climb + tolerance;
}

NavPath NavMesh::FindPath(const glm::vec3& from, const glm::vec3& to) const {
  FinishBuild();
  NavPath path;
  dtPolyRef start_ref = 0, end_ref = 0;
  float start[3], end[3];
  query_->findNearestPoly(&from.x, &kDefaultExtents.x, filter_, &start_ref, start);
  query_->findNearestPoly(&to.x, &kDefaultExtents.x, filter_, &end_ref, end);
  // The search results are not checked above, as a reference that stays 0 already means that end
  // found no polygon.
  if (!start_ref || !end_ref) return path;
  dtPolyRef polys[kMaxPathPolys];
  int poly_count = 0;
  if (dtStatusFailed(query_->findPath(start_ref, end_ref, start, end, filter_, polys, &poly_count,
                                      kMaxPathPolys)) ||
      poly_count == 0) {
    return path;
  }
  float goal[3];
  std::memcpy(goal, end, sizeof(goal));
  // An unreachable goal still gives a corridor, ending at the polygon Detour found nearest to it.
  // The goal is then pulled onto that polygon so that the straight path ends inside the corridor.
  path.complete = polys[poly_count - 1] == end_ref;
  if (!path.complete) {
    query_->closestPointOnPoly(polys[poly_count - 1], end, goal, nullptr);
  }
  float points[kMaxStraightPoints * 3];
  int point_count = 0;
  if (dtStatusFailed(query_->findStraightPath(start, goal, polys, poly_count, points, nullptr,
                                              nullptr, &point_count, kMaxStraightPoints))) {
    return path;
  }
  for (int i = 0; i < point_count; ++i) path.points.push_back(ToVec(&points[i * 3]));
  return path;
}

}  // namespace delve::engine
