/*
 * Turns a triangle soup into Detour data, one square tile at a time. The constructor converts
 * world sizes to whole cells, MarkWalkable sorts triangles by slope, and BuildTile takes those
 * flags through voxels, regions, contours and polygons to a packed tile. Each stage reads the
 * result of the one before, so their order is fixed. Intermediate results sit in owning pointers,
 * which frees them on every early return. Building changes no member of the builder.
 */
#include "engine/navigation/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <memory>

namespace delve::engine {
namespace {

constexpr unsigned char kWalkableArea = RC_WALKABLE_AREA;
constexpr unsigned short kWalkableFlag = 1;  // the default query filter skips flag 0

// Recast objects come from its own allocator, so each kind needs its matching free function
// instead of delete.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Keeps only walkable spans reachable from the floor through walkable neighbour links, so tops
// of blocks and walls (higher than a climb) do not become islands agents could be put on.
void KeepFloorConnected(rcCompactHeightfield& chf, float floor_y, float max_climb) {
  // One extra cell height allows for span heights being rounded to whole cells: 0.3 + 0.1 gives
  // 0.4 with the default settings.
  const float tolerance = max_climb + chf.ch;
  std::vector<unsigned char> reached(chf.spanCount, 0);
  std::vector<int> stack;
  const int w = chf.width;
  const int h = chf.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const rcCompactCell& cell = chf.cells[x + y * w];
      for (int i = static_cast<int>(cell.index), end = static_cast<int>(cell.index + cell.count);
           i < end; ++i) {
        if (chf.areas[i] == RC_NULL_AREA) continue;
        // Spans store height in cells above the bottom of the box, so this brings it back to world
        // units for comparison with floor_y.
        const float top = chf.bmin[1] + chf.spans[i].y * chf.ch;
        if (std::fabs(top - floor_y) <= tolerance && !reached[i]) {
          reached[i] = 1;
          // An entry is two ints: the column, with x in the low 16 bits and y above them, then the
          // span index. The loop below pops them in reverse order.
          stack.push_back(x | (y << 16));
          stack.push_back(i);
        }
      }
    }
  }
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int packed = stack.back();
    stack.pop_back();
    const int x = packed & 0xffff;
    const int y = packed >> 16;
    const rcCompactSpan& span = chf.spans[i];
    for (int dir = 0; dir < 4; ++dir) {
      if (rcGetCon(span, dir) == RC_NOT_CONNECTED) continue;
      const int nx = x + rcGetDirOffsetX(dir);
      const int ny = y + rcGetDirOffsetY(dir);
      // A connection holds the neighbour span's offset within its cell, not an index into the
      // whole span array, so the cell's first index is added. Links exist only where the step is
      // within the climb and there is head room.
      const int ni = static_cast<int>(chf.cells[nx + ny * w].index) + rcGetCon(span, dir);
      if (reached[ni] || chf.areas[ni] == RC_NULL_AREA) continue;
      reached[ni] = 1;
      stack.push_back(nx | (ny << 16));
      stack.push_back(ni);
    }
  }
  // Spans the flood didn't reach become unwalkable, and the later stages pass over them.
  for (int i = 0; i < chf.spanCount; ++i) {
    if (!reached[i]) chf.areas[i] = RC_NULL_AREA;
  }
}

}  // namespace

NavMeshBuilder::NavMeshBuilder(const NavMeshSettings& settings) : settings_(settings) {
  const float cs = settings_.cell_size;
  const float ch = settings_.cell_height;
  // The 1e-4 absorbs division error: 4.0 / 0.2 landing just above 20 would otherwise round up to
  // 21 cells. Radius and height round up and climb rounds down, so rounding to cells doesn't
  // loosen a limit. The defaults give 20 tile cells, radius 2, height 18 and climb 3.
  tile_cells_ = static_cast<int>(std::ceil(settings_.tile_size / cs - 1e-4f));
  walkable_radius_ = std::max(1, static_cast<int>(std::ceil(settings_.agent_radius / cs - 1e-4f)));
  walkable_height_ = std::max(3, static_cast<int>(std::ceil(settings_.agent_height / ch - 1e-4f)));
  walkable_climb_ = static_cast<int>(std::floor(settings_.max_climb / ch + 1e-4f));
  // The border must be wider than the erosion radius, so that erosion from the edge of the padded
  // area stops short of the tile itself. With a radius of 2 it is 5 cells, or 1 world unit.
  border_cells_ = walkable_radius_ + 3;
}

std::vector<unsigned char> NavMeshBuilder::MarkWalkable(const std::vector<float>& soup) const {
  // Comparing the normal's y with a cosine avoids an acos per triangle; 45 degrees gives about
  // 0.707, and flat ground has 1.
  const float threshold = std::cos(settings_.max_slope_degrees / 180.0f * RC_PI);
  const size_t count = soup.size() / 9;
  std::vector<unsigned char> areas(count, RC_NULL_AREA);
  for (size_t t = 0; t < count; ++t) {
    const float* v = &soup[t * 9];
    float e0[3], e1[3], n[3];
    rcVsub(e0, v + 3, v);
    rcVsub(e1, v + 6, v);
    rcVcross(n, e0, e1);
    const float len = std::sqrt(rcVdot(n, n));
    // Triangles without area stay unwalkable and are never divided by zero. Winding matters: a
    // face wound to point down has a negative y and fails too.
    if (len > 0.0f && n[1] / len > threshold) areas[t] = kWalkableArea;
  }
  return areas;
}

NavMeshBuilder::Tile NavMeshBuilder::BuildTile(const float* soup, const unsigned char* areas,
                                               int triangle_count, int tx, int tz, float min_y,
                                               float max_y) const {
  Tile tile;
  if (triangle_count == 0) return tile;
  rcContext ctx(false);
  const float cs = settings_.cell_size;
  const float ch = settings_.cell_height;
  const float tile_world = TileWorldSize();
  const float pad = TilePadding();
  const int size = tile_cells_ + 2 * border_cells_;

  rcConfig cfg{};
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = settings_.max_slope_degrees;
  cfg.walkableHeight = walkable_height_;
  cfg.walkableClimb = walkable_climb_;
  cfg.walkableRadius = walkable_radius_;
  cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are in cells: 64 cells of 0.2 by 0.2 cover 2.56 square units. Smaller isolated
  // regions are dropped.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = tile_cells_;
  cfg.borderSize = border_cells_;
  cfg.width = size;
  cfg.height = size;
  cfg.detailSampleDist = cs * 6.0f;
  cfg.detailSampleMaxError = ch;
  // The box is the tile plus its padding on each side. With the defaults, tile 1 spans 4 to 8 and
  // its box 3 to 9.
  cfg.bmin[0] = tx * tile_world - pad;
  cfg.bmin[1] = min_y - 1.0f;
  cfg.bmin[2] = tz * tile_world - pad;
  cfg.bmax[0] = (tx + 1) * tile_world + pad;
  cfg.bmax[1] = max_y + settings_.agent_height + 1.0f;
  cfg.bmax[2] = (tz + 1) * tile_world + pad;

  // Records which step failed and returns the tile with data still null, so a caller can tell a
  // failure from an empty tile by the error text.
  auto fail = [&tile, tx, tz](const char* step) {
    tile.error = std::string("navigation tile (") + std::to_string(tx) + ", " + std::to_string(tz) +
                 "): " + step + " failed";
    return tile;
  };

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return fail("creating the heightfield");
  }
  if (!rcRasterizeTriangles(&ctx, soup, areas, triangle_count, *solid, cfg.walkableClimb)) {
    return fail("rasterising");
  }
  // The first filter lets walkable ground continue over low obstacles; the next two remove ledges
  // and spots without head room. They must come before compaction, which copies only walkable
  // spans.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    return fail("compacting the heightfield");
  }
  solid.reset();
  if (settings_.floor_connected_only) {
    // Flooding before erosion keeps ground that joins the floor only through a passage erosion
    // will close.
    KeepFloorConnected(*chf, settings_.floor_y, settings_.max_climb);
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding");
  // Region building grows its regions from this distance field, so it has to exist first.
  if (!rcBuildDistanceField(&ctx, *chf)) return fail("building the distance field");
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    return fail("building regions");
  }

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
    return fail("building contours");
  }
  // No contours means nothing walkable, which is a valid empty tile and not an error.
  if (contours->nconts == 0) return tile;

  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) {
    return fail("building polygons");
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    return fail("building the detail mesh");
  }
  if (pmesh->npolys == 0) return tile;
  if (pmesh->npolys > settings_.max_polys_per_tile) {
    tile.error = "navigation tile (" + std::to_string(tx) + ", " + std::to_string(tz) + ") has " +
                 std::to_string(pmesh->npolys) + " polygons, more than max_polys_per_tile " +
                 std::to_string(settings_.max_polys_per_tile);
    return tile;
  }
  // Recast leaves polygon flags to its caller, and queries depend on them.
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = pmesh->areas[i] == kWalkableArea ? kWalkableFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // These three are in world units, unlike the cell counts in cfg.
  params.walkableHeight = settings_.agent_height;
  params.walkableRadius = settings_.agent_radius;
  params.walkableClimb = settings_.max_climb;
  params.tileX = tx;
  // Detour's tile y is the second ground axis, which is z here.
  params.tileY = tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  // The arrays are copied into one buffer, so both meshes may be freed on return.
  if (!dtCreateNavMeshData(&params, &tile.data, &tile.size)) return fail("creating tile data");
  return tile;
}

}  // namespace delve::engine
