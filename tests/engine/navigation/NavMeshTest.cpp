#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "NavTestLevel.h"
#include "engine/navigation/NavMesh.h"

namespace delve::engine {
namespace {

using testing::NavTestLevel;

float PathLength(const NavPath& path) {
  float length = 0.0f;
  for (size_t i = 1; i < path.points.size(); ++i) {
    length += glm::distance(path.points[i - 1], path.points[i]);
  }
  return length;
}

TEST(NavMeshTest, FloorIsWalkableButBlocksAndTheirTopsAreNot) {
  NavTestLevel level;
  for (int x = 8; x <= 10; ++x) level.AddBlockColumn(x, 8, 10);  // a 3x3 pile
  NavMesh mesh;
  ASSERT_TRUE(mesh.Build(level.Geometry())) << mesh.LastError();
  EXPECT_GT(mesh.PolygonCount(), 0);

  EXPECT_TRUE(mesh.IsOnMesh({4.0f, 0.0f, 4.0f}));
  const auto nearest = mesh.NearestPoint({4.0f, 0.5f, 4.0f});
  ASSERT_TRUE(nearest.has_value());
  EXPECT_NEAR(nearest->y, 0.0f, 0.15f);
  EXPECT_FALSE(mesh.IsOnMesh({9.5f, 1.0f, 9.5f})) << "pile top became an island";
  EXPECT_FALSE(mesh.IsOnMesh({9.5f, 2.0f, 1.0f})) << "wall top became an island";
  EXPECT_FALSE(mesh.IsOnMesh({9.5f, 0.0f, 9.5f})) << "floor under the pile";
  EXPECT_FALSE(mesh.IsOnMesh({0.5f, 0.0f, 5.0f})) << "inside the wall";
  EXPECT_FALSE(mesh.IsOnMesh({40.0f, 0.0f, 40.0f}));
}

TEST(NavMeshTest, FloorTrianglesWalkWhicheverWayTheyAreWound) {
  for (bool flipped : {false, true}) {
    NavGeometry geometry;
    const std::vector<glm::vec3> v = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    geometry.AddTriangles(
        v, flipped ? std::vector<int>{0, 1, 2, 0, 2, 3} : std::vector<int>{0, 2, 1, 0, 3, 2});
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(geometry)) << mesh.LastError();
    EXPECT_TRUE(mesh.IsOnMesh({5.0f, 0.0f, 5.0f})) << "flipped " << flipped;
  }
  NavGeometry geometry;
  EXPECT_THROW(geometry.AddTriangles({{0, 0, 0}}, {0, 0, 1}), std::invalid_argument);
}

TEST(NavMeshTest, PathGoesAroundBlocks) {
  NavTestLevel level;
  level.AddBlockColumn(10, 1, 15);  // wall of blocks, open only near the far side
  NavMesh mesh;
  ASSERT_TRUE(mesh.Build(level.Geometry())) << mesh.LastError();
  const NavPath path = mesh.FindPath({5.0f, 0.0f, 3.0f}, {15.0f, 0.0f, 3.0f});
  ASSERT_TRUE(path.complete);
  ASSERT_GE(path.points.size(), 3u);
  EXPECT_NEAR(path.points.back().x, 15.0f, 0.05f);
  EXPECT_GT(PathLength(path), 2 * 13.0f) << "the path must go round the far end";
  for (const glm::vec3& p : path.points) {
    EXPECT_FALSE(p.x > 9.9f && p.x < 11.1f && p.z < 16.0f) << "corner inside the block wall";
  }
  EXPECT_TRUE(mesh.FindPath({5.0f, 0.0f, 3.0f}, {60.0f, 0.0f, 3.0f}).points.empty());
}

// Tile-by-tile rebuild after a change must equal a build from nothing, and redo only the tiles
// the change reaches.
TEST(NavMeshTest, RebuildAfterRemovedBlockMatchesFreshBuild) {
  NavTestLevel level;
  level.width = level.depth = 40;
  for (int z = 2; z < 38; z += 3) level.AddBlockColumn(20, z, z + 1);
  NavMesh incremental;
  ASSERT_TRUE(incremental.Build(level.Geometry()));
  const int tiles = incremental.TileCount();
  EXPECT_EQ(incremental.LastBuildStats().tiles_built, tiles);

  level.blocks.erase({20, 5});
  ASSERT_TRUE(incremental.Build(level.Geometry()));
  EXPECT_GE(incremental.LastBuildStats().tiles_built, 1);
  EXPECT_LT(incremental.LastBuildStats().tiles_built, tiles);
  ASSERT_TRUE(incremental.Build(level.Geometry()));
  EXPECT_EQ(incremental.LastBuildStats().tiles_built, 0) << "unchanged geometry rebuilt";

  NavMesh fresh;
  ASSERT_TRUE(fresh.Build(level.Geometry()));
  ASSERT_EQ(fresh.TileCount(), incremental.TileCount());
  const dtNavMesh* a = incremental.Detour();
  const dtNavMesh* b = fresh.Detour();
  for (int i = 0; i < a->getMaxTiles(); ++i) {
    const dtMeshTile* ta = a->getTile(i);
    if (!ta->header) continue;
    const dtMeshTile* tb = b->getTileAt(ta->header->x, ta->header->y, 0);
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(ta->header->polyCount, tb->header->polyCount);
    ASSERT_EQ(ta->header->vertCount, tb->header->vertCount);
    EXPECT_EQ(0, std::memcmp(ta->verts, tb->verts, sizeof(float) * 3 * ta->header->vertCount));
  }
  EXPECT_TRUE(incremental.IsOnMesh({20.5f, 0.0f, 5.5f}));
  EXPECT_FALSE(incremental.IsOnMesh({20.5f, 0.0f, 2.5f}));
}

TEST(NavMeshTest, BuildInStepsGivesTheSameMeshAndReadersNeverSeeHalfOfIt) {
  NavTestLevel level;
  level.width = level.depth = 40;
  for (int z = 2; z < 38; z += 3) level.AddBlockColumn(20, z, z + 1);
  NavMesh whole;
  ASSERT_TRUE(whole.Build(level.Geometry()));

  NavMesh stepped;
  ASSERT_TRUE(stepped.BuildInSteps(level.Geometry(), 3));
  EXPECT_TRUE(stepped.BuildPending());
  int steps = 0;
  while (!stepped.ContinueBuild(3)) ++steps;
  EXPECT_GT(steps, 3) << "a few tiles a step";
  ASSERT_EQ(stepped.TileCount(), whole.TileCount());
  EXPECT_EQ(stepped.PolygonCount(), whole.PolygonCount());

  // A query while tiles are due builds them first.
  NavMesh read;
  ASSERT_TRUE(read.BuildInSteps(level.Geometry(), 1));
  EXPECT_TRUE(read.IsOnMesh({35.5f, 0.0f, 35.5f}));
  EXPECT_FALSE(read.BuildPending());
  EXPECT_EQ(read.LastBuildStats().tiles_built, whole.TileCount());
  EXPECT_EQ(read.PolygonCount(), whole.PolygonCount());
}

// Byte for byte: the same tiles in the same slots, linked the same way, so poly refs (and every
// path and crowd step made from them) do not depend on how the tiles were built.
void ExpectSameTiles(const dtNavMesh* a, const dtNavMesh* b, const char* what) {
  ASSERT_EQ(a->getMaxTiles(), b->getMaxTiles());
  int tiles = 0;
  for (int i = 0; i < a->getMaxTiles(); ++i) {
    const dtMeshTile* ta = a->getTile(i);
    const dtMeshTile* tb = b->getTile(i);
    ASSERT_EQ(ta->header != nullptr, tb->header != nullptr) << what << ", slot " << i;
    if (!ta->header) continue;
    ++tiles;
    ASSERT_EQ(ta->dataSize, tb->dataSize) << what << ", slot " << i;
    EXPECT_EQ(0, std::memcmp(ta->data, tb->data, ta->dataSize)) << what << ", slot " << i;
  }
  EXPECT_GT(tiles, 50) << what;
}

TEST(NavMeshTest, ABuildOnThreadsGivesTheSteppedBuildsMeshAndReadersWaitForIt) {
  NavTestLevel level;
  level.width = level.depth = 40;
  for (int z = 2; z < 38; z += 3) level.AddBlockColumn(20, z, z + 1);
  // No threads: only a reader builds; several: the tiles are added as they come, a few a call.
  for (const int threads : {0, 1, 3}) {
    SCOPED_TRACE(threads);
    NavMesh whole;
    ASSERT_TRUE(whole.Build(level.Geometry()));
    NavMesh mesh;
    ASSERT_TRUE(mesh.BuildInBackground(level.Geometry(), threads));
    EXPECT_TRUE(mesh.BuildPending());
    mesh.ContinueBuild(2);
    EXPECT_TRUE(mesh.IsOnMesh({35.5f, 0.0f, 35.5f}));
    EXPECT_FALSE(mesh.BuildPending());
    EXPECT_EQ(mesh.LastBuildStats().tiles_built, whole.TileCount());
    ExpectSameTiles(mesh.Detour(), whole.Detour(), "first build");

    // A second build over the first keeps the tiles that did not change, as Build does.
    level.blocks.erase({20, 5});
    ASSERT_TRUE(whole.Build(level.Geometry()));
    ASSERT_TRUE(mesh.BuildInBackground(level.Geometry(), threads));
    while (threads > 0 && !mesh.ContinueBuild(1)) {
    }
    EXPECT_EQ(mesh.LastBuildStats().tiles_built, whole.LastBuildStats().tiles_built);
    EXPECT_EQ(mesh.LastBuildStats().tiles_kept, whole.LastBuildStats().tiles_kept);
    ExpectSameTiles(mesh.Detour(), whole.Detour(), "second build");
    level.blocks.insert({20, 5});
  }
}

// Tiles round a change built on a thread are swapped in by the same calls as tiles built in the
// call, so the mesh is the same after every step, overlapping rebuilds included.
TEST(NavMeshTest, RebuildTilesBuiltOnAThreadChangeTheMeshInTheSameSteps) {
  NavTestLevel level;
  level.width = level.depth = 40;
  for (int z = 2; z < 38; z += 3) level.AddBlockColumn(20, z, z + 1);
  NavMesh inline_, threaded;
  ASSERT_TRUE(inline_.Build(level.Geometry()));
  ASSERT_TRUE(threaded.Build(level.Geometry()));
  const auto rebuild = [&](int x, int z) {
    level.blocks.erase({x, z});
    const glm::vec3 lo(x, 0.0f, z), hi(x + 1.0f, 1.0f, z + 1.0f);
    ASSERT_TRUE(inline_.RebuildAreaInSteps(level.Geometry(), lo, hi, 0));
    ASSERT_TRUE(threaded.RebuildAreaInSteps(level.Geometry(), lo, hi, 1));
  };
  rebuild(20, 5);
  inline_.ContinueRebuilds(1);
  threaded.ContinueRebuilds(1);
  ExpectSameTiles(threaded.Detour(), inline_.Detour(), "first tile");
  rebuild(20, 6);  // takes over the tiles the first one still has due
  rebuild(20, 20);
  int steps = 0;
  while (inline_.RebuildsPending()) {
    ASSERT_TRUE(threaded.RebuildsPending()) << "step " << steps;
    inline_.ContinueRebuilds(1);
    threaded.ContinueRebuilds(1);
    EXPECT_EQ(threaded.BuildCount(), inline_.BuildCount()) << "step " << steps;
    ExpectSameTiles(threaded.Detour(), inline_.Detour(), "step");
    ++steps;
  }
  EXPECT_FALSE(threaded.RebuildsPending());
  EXPECT_GT(steps, 2);
  EXPECT_TRUE(threaded.IsOnMesh({20.5f, 0.0f, 6.5f}));
}

// A build started over one still on its threads, or a mesh let go mid-build, stops the threads
// first (checked by the sanitizers: no tile built from freed geometry, none leaked).
TEST(NavMeshTest, ABuildOnThreadsCanBeReplacedOrDroppedMidWay) {
  NavTestLevel level;
  level.width = level.depth = 60;
  for (int z = 2; z < 58; z += 3) level.AddBlockColumn(30, z, z + 1);
  NavMesh fresh;
  ASSERT_TRUE(fresh.Build(level.Geometry()));
  {
    NavMesh mesh;
    NavTestLevel other = level;
    other.AddBlockColumn(10, 2, 50);
    ASSERT_TRUE(mesh.BuildInBackground(other.Geometry(), 3));
    mesh.ContinueBuild(1);
    ASSERT_TRUE(mesh.BuildInBackground(level.Geometry(), 3));
    mesh.FinishBuild();
    ExpectSameTiles(mesh.Detour(), fresh.Detour(), "replaced build");
  }
  NavMesh dropped;
  ASSERT_TRUE(dropped.BuildInBackground(level.Geometry(), 3));
  // And one let go with tiles round a change still on their thread.
  NavMesh rebuilding;
  ASSERT_TRUE(rebuilding.Build(level.Geometry()));
  level.blocks.erase({30, 5});
  ASSERT_TRUE(rebuilding.RebuildAreaInSteps(level.Geometry(), {30, 0, 5}, {31, 1, 6}, 1));
  EXPECT_TRUE(rebuilding.RebuildsPending());
}

TEST(NavMeshTest, BadSettingsAreNamed) {
  NavMeshSettings settings;
  settings.cell_size = 0.0f;
  try {
    NavMesh mesh(settings);
    FAIL() << "accepted cell_size 0";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("cell_size"), std::string::npos) << e.what();
  }
  settings = {};
  settings.max_tiles = 1 << 16;
  EXPECT_THROW(NavMesh{settings}, std::invalid_argument);
}

TEST(NavMeshTest, EmptyGeometryClearsTheMesh) {
  NavMesh mesh;
  ASSERT_TRUE(mesh.Build(NavTestLevel{}.Geometry()));
  ASSERT_GT(mesh.TileCount(), 0);
  ASSERT_TRUE(mesh.Build(NavGeometry{}));
  EXPECT_EQ(mesh.TileCount(), 0);
  EXPECT_FALSE(mesh.IsOnMesh({5.0f, 0.0f, 5.0f}));
}

// Geometry far out, huge or not a number is refused before a tile is allocated for it; the mesh
// built before stays as it was.
TEST(NavMeshTest, GeometryOutOfRangeIsRefusedAndTheMeshKept) {
  const float nan = std::nanf("");
  const struct {
    const char* what;
    glm::vec3 centre, half;
    const char* mentions;
  } cases[] = {
      {"a position past an int", {-2147483649.0f, 0, 0}, {0.5f, 0.5f, 0.5f}, "x = -2.14748e+09"},
      {"a floor scaled 1e7", {0, -0.5f, 0}, {5e6f, 0.5f, 5e6f}, "beyond 10000 units"},
      {"a size past an int", {0, 0, 0}, {1.0f, 1.0f, 1073741824.5f}, "z = -1.07374e+09"},
      {"not a number", {nan, 0, 0}, {0.5f, 0.5f, 0.5f}, "not a finite number"},
      // Inside the limit, but 2,500 x 2,500 tiles: far more than the mesh holds.
      {"a floor of 10,000 units", {0, -0.5f, 0}, {5000, 0.5f, 5000}, "more than max_tiles 8192"},
  };
  for (const auto& c : cases) {
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(NavTestLevel{}.Geometry()));
    const int tiles = mesh.TileCount();
    NavGeometry geometry = NavTestLevel{}.Geometry();
    geometry.AddBox(c.centre, c.half);
    for (const int how : {0, 1, 2}) {
      EXPECT_FALSE(how == 0   ? mesh.Build(geometry)
                   : how == 1 ? mesh.BuildInSteps(geometry, 2)
                              : mesh.BuildInBackground(NavGeometry(geometry), 2))
          << c.what;
      EXPECT_NE(mesh.LastError().find(c.mentions), std::string::npos)
          << c.what << ": " << mesh.LastError();
      EXPECT_FALSE(mesh.BuildPending());
      EXPECT_EQ(mesh.TileCount(), tiles) << c.what;
      EXPECT_TRUE(mesh.IsOnMesh({5.0f, 0.0f, 5.0f})) << c.what;
    }
  }
}

}  // namespace
}  // namespace delve::engine
