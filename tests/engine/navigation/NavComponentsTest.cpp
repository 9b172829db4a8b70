#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NavTestLevel.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavSystem.h"
#include "engine/physics/BoxCollider.h"

namespace delve::engine {
namespace {

// Stands in for the physics colliders: the level on layer 0, a blocking wall on layer 3.
class LevelSource : public NavGeometrySource {
 public:
  void CollectNavGeometry(uint32_t layer_mask, NavGeometry& out) override {
    last_mask = layer_mask;
    if (layer_mask & 1u) out = level.Geometry();
    if (layer_mask & (1u << 3)) out.AddBox({10.5f, 0.5f, 10.0f}, {0.5f, 0.5f, 9.0f});
  }
  testing::NavTestLevel level;
  uint32_t last_mask = 0;
};

TEST(NavComponentsTest, SurfaceBuildsFromSourceAndAgentMovesItsObject) {
  World world;
  LevelSource source;
  NavSystem& nav = world.Get<NavSystem>();
  GameObject& level = world.CreateObject("Level");
  NavMeshSurface& surface = level.AddComponent<NavMeshSurface>();
  // Without a source of its own the world's colliders are used: none here, so nothing is walkable.
  EXPECT_TRUE(surface.BuildNavMesh());
  EXPECT_FALSE(nav.mesh().IsOnMesh({0, 0, 0}));

  nav.SetGeometrySource(&source);
  surface.layerMask = 1u;  // the wall on layer 3 does not count
  ASSERT_TRUE(surface.BuildNavMesh()) << nav.lastError();
  EXPECT_EQ(source.last_mask, 1u);
  EXPECT_TRUE(nav.mesh().IsOnMesh({10.5f, 0.0f, 10.0f}));

  GameObject& monster = world.CreateObject("Monster");
  monster.transform().SetPosition({4.0f, 0.0f, 10.0f});
  NavMeshAgent& agent = monster.AddComponent<NavMeshAgent>();
  agent.stoppingDistance = 0.5f;
  ASSERT_TRUE(agent.isOnNavMesh());
  ASSERT_TRUE(agent.SetDestination({16.0f, 0.0f, 10.0f}));
  agent.Stop();
  for (int i = 0; i < 30; ++i) world.Step(1.0f / 60.0f);
  EXPECT_EQ(monster.transform().position().x, 4.0f);
  EXPECT_TRUE(agent.hasPath());

  agent.Resume();
  agent.speed = 6.0f;  // picked up on the next frame
  world.Step(1.0f / 60.0f);
  EXPECT_GT(monster.transform().position().x, 4.0f);
  EXPECT_NEAR(monster.transform().position().y, 0.0f, 0.15f);
  const Vec3 forward = monster.transform().forward();
  EXPECT_GT(forward.x, 0.0f) << "turned towards its motion";
  EXPECT_LT(std::acos(std::clamp(forward.z, -1.0f, 1.0f)), glm::radians(120.0f / 60.0f + 0.1f))
      << "turned faster than angularSpeed";
  int frames = 0;
  while (agent.remainingDistance() > 0.5f && frames++ < 300) world.Step(1.0f / 60.0f);
  EXPECT_LT(frames, 160) << "about 12 units at speed 6";
  EXPECT_NEAR(monster.transform().position().x, 15.5f, 0.2f);

  world.Destroy(&monster);
  world.Step(1.0f / 60.0f);
  EXPECT_EQ(nav.crowd().AgentCount(), 0);
}

// Tile by tile, the same polygons at the same places.
void ExpectSameMesh(NavMesh& a, NavMesh& b, const char* when) {
  ASSERT_EQ(a.TileCount(), b.TileCount()) << when;
  const dtNavMesh* da = a.Detour();
  const dtNavMesh* db = b.Detour();
  for (int i = 0; i < da->getMaxTiles(); ++i) {
    const dtMeshTile* ta = da->getTile(i);
    if (!ta->header) continue;
    const dtMeshTile* tb = db->getTileAt(ta->header->x, ta->header->y, 0);
    ASSERT_NE(tb, nullptr) << when;
    ASSERT_EQ(ta->header->polyCount, tb->header->polyCount) << when;
    ASSERT_EQ(ta->header->vertCount, tb->header->vertCount) << when;
    EXPECT_EQ(0, std::memcmp(ta->verts, tb->verts, sizeof(float) * 3 * ta->header->vertCount))
        << when;
  }
}

// A wall of blocks splits the floor; an agent walks up to it on a tile that the break of the
// block in front of it replaces while it walks. It keeps going without a jump and goes through
// the gap once the new tiles are in.
TEST(NavComponentsTest, AnAgentOnTilesBeingRebuiltWalksOnAndThroughTheNewGap) {
  World world;
  GameObject& floor = world.CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {30, 1, 30};
  GameObject* gap = nullptr;
  for (int z = -15; z < 15; ++z) {
    GameObject& block = world.CreateObject("Block");
    block.transform().SetPosition({0.5f, 0.5f, z + 0.5f});
    block.AddComponent<BoxCollider>();
    if (z == 0) gap = &block;
  }
  GameObject& level = world.CreateObject("Level");
  NavMeshSurface& surface = level.AddComponent<NavMeshSurface>();
  NavSystem& nav = world.Get<NavSystem>();
  ASSERT_TRUE(surface.BuildNavMesh()) << nav.lastError();

  GameObject& monster = world.CreateObject("Monster");
  monster.transform().SetPosition({-3.5f, 0.0f, 2.5f});
  NavMeshAgent& agent = monster.AddComponent<NavMeshAgent>();
  agent.stoppingDistance = 0.3f;
  const Vec3 goal{5.0f, 0.0f, 0.5f};
  ASSERT_TRUE(agent.SetDestination(goal));
  const float dt = 1.0f / 60;
  const float maxStep = agent.speed * dt + 0.05f;
  Vec3 last = monster.transform().position();
  auto step = [&](const char* when) {
    world.Step(dt);
    const Vec3 now = monster.transform().position();
    EXPECT_LE(glm::distance(now, last), maxStep) << when << ": the agent jumped";
    EXPECT_TRUE(agent.isOnNavMesh()) << when;
    last = now;
  };
  for (int i = 0; i < 15; ++i) step("before the break");
  ASSERT_LT(last.x, -0.4f) << "still in front of the wall";

  const Vec3 at = gap->transform().position();
  world.Destroy(gap);
  world.Step(dt);
  last = monster.transform().position();
  ASSERT_TRUE(surface.RebuildNavMeshAround(at - Vec3(0.5f), at + Vec3(0.5f))) << nav.lastError();
  ASSERT_TRUE(nav.mesh().RebuildsPending());
  int moving = 0, frames = 0;
  while (nav.mesh().RebuildsPending() && frames++ < 8) {
    const Vec3 before = last;
    step("while its tiles are rebuilt");
    moving += glm::distance(last, before) > 0.01f ? 1 : 0;
  }
  ASSERT_FALSE(nav.mesh().RebuildsPending());
  EXPECT_GE(nav.mesh().LastBuildStats().tiles_built, 2) << "the gap straddles a tile edge";
  EXPECT_EQ(moving, frames) << "the agent stood still while its tiles were rebuilt";

  frames = 0;
  while (glm::distance(last, goal) > 0.5f && frames++ < 300) step("after the rebuild");
  EXPECT_LT(glm::distance(last, goal), 0.5f) << "through the gap at x = 0.5";
  EXPECT_LT(frames, 200);
}

// Placed in code, past what a template may give, a collider far out is named when the build of
// the world's colliders refuses it.
TEST(NavComponentsTest, AColliderFarOutIsNamedWhenTheBuildRefusesIt) {
  World world;
  GameObject& level = world.CreateObject("Level");
  GameObject& floor = world.CreateObject("Floor", &level);
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {30, 1, 30};
  GameObject& rock = world.CreateObject("Rock", &level);
  rock.transform().SetPosition({-2147483649.0f, 0.5f, 0});
  rock.AddComponent<BoxCollider>();
  NavMeshSurface& surface = level.AddComponent<NavMeshSurface>();
  EXPECT_FALSE(surface.BuildNavMesh());
  const std::string error = world.Get<NavSystem>().lastError();
  EXPECT_NE(error.find("beyond 10000 units"), std::string::npos) << error;
  EXPECT_NE(error.find("object 'Level/Rock'"), std::string::npos) << error;
  // Moved back in, the same colliders build.
  rock.transform().SetPosition({3.5f, 0.5f, 0});
  EXPECT_TRUE(surface.BuildNavMesh()) << world.Get<NavSystem>().lastError();
  EXPECT_TRUE(world.Get<NavSystem>().mesh().IsOnMesh({-5.0f, 0.0f, -5.0f}));
}

TEST(NavComponentsTest, RebuildRoundABrokenBlockGivesTheFullBuildsMesh) {
  World world;
  GameObject& floor = world.CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {30, 1, 30};
  std::vector<GameObject*> blocks;
  for (int x = -12; x < 12; x += 2) {
    for (int z = -12; z < 12; z += 3) {
      GameObject& block = world.CreateObject("Block");
      block.transform().SetPosition({x + 0.5f, 0.5f, z + 0.5f});
      block.AddComponent<BoxCollider>();
      blocks.push_back(&block);
    }
  }
  GameObject& level = world.CreateObject("Level");
  NavMeshSurface& surface = level.AddComponent<NavMeshSurface>();
  NavSystem& nav = world.Get<NavSystem>();
  // Before any full build there is nothing to rebuild round: the whole mesh is built.
  ASSERT_TRUE(surface.RebuildNavMeshAround({-1, 0, -1}, {1, 1, 1})) << nav.lastError();
  const int tiles = nav.mesh().TileCount();
  EXPECT_EQ(nav.mesh().LastBuildStats().tiles_built, tiles);

  // Blocks inside a tile, on tile edges and corners (tiles start at multiples of the tile size),
  // and one switched off instead of destroyed.
  for (size_t pick : {size_t{0}, size_t{13}, size_t{40}, size_t{77}, blocks.size() - 1}) {
    GameObject* block = blocks[pick];
    const Vec3 at = block->transform().position();
    if (pick == 40) {
      block->SetActive(false);
    } else {
      world.Destroy(block);
    }
    world.Step(1.0f / 60);
    ASSERT_TRUE(surface.RebuildNavMeshAround(at - Vec3(0.5f), at + Vec3(0.5f))) << nav.lastError();
    // The old tiles stay until the next frames replace them, one a frame.
    EXPECT_FALSE(nav.mesh().IsOnMesh({at.x, 0, at.z})) << pick;
    int frames = 0;
    while (nav.mesh().RebuildsPending() && frames < 8) {
      world.Step(1.0f / 60);
      ++frames;
    }
    ASSERT_FALSE(nav.mesh().RebuildsPending()) << pick;
    EXPECT_GE(nav.mesh().LastBuildStats().tiles_built, 1) << pick;
    EXPECT_LE(nav.mesh().LastBuildStats().tiles_built, 4) << pick;
    EXPECT_GE(frames, nav.mesh().LastBuildStats().tiles_built) << pick;
    EXPECT_TRUE(nav.mesh().IsOnMesh({at.x, 0, at.z})) << "the broken block's cell is walkable";

    NavGeometry geometry;
    ColliderNavGeometry(world).CollectNavGeometry(surface.layerMask, geometry);
    NavMesh fresh;
    ASSERT_TRUE(fresh.Build(geometry));
    ExpectSameMesh(nav.mesh(), fresh, std::to_string(pick).c_str());
  }
}

}  // namespace
}  // namespace delve::engine
