// Navigation-mesh builds and crowd updates on mine levels of the game's sizes.
#include <benchmark/benchmark.h>

#include <set>
#include <utility>

#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavMesh.h"

namespace {

using delve::engine::NavCrowd;
using delve::engine::NavGeometry;
using delve::engine::NavMesh;

// A closed level of size x size: floor, walls, and 1x1x1 blocks on every cell whose (x + 2z) % 5
// is 0 (a fifth of the floor, with walkable lanes between).
std::set<std::pair<int, int>> Blocks(int size) {
  std::set<std::pair<int, int>> blocks;
  for (int z = 2; z < size - 2; ++z) {
    for (int x = 2; x < size - 2; ++x) {
      if ((x + 2 * z) % 5 == 0) blocks.insert({x, z});
    }
  }
  return blocks;
}

NavGeometry Level(int size, const std::set<std::pair<int, int>>& blocks) {
  NavGeometry g;
  const float s = static_cast<float>(size);
  g.AddBox({s / 2, -0.5f, s / 2}, {s / 2, 0.5f, s / 2});
  g.AddBox({s / 2, 1.0f, 0.5f}, {s / 2, 1.0f, 0.5f});
  g.AddBox({s / 2, 1.0f, s - 0.5f}, {s / 2, 1.0f, 0.5f});
  g.AddBox({0.5f, 1.0f, s / 2}, {0.5f, 1.0f, s / 2});
  g.AddBox({s - 0.5f, 1.0f, s / 2}, {0.5f, 1.0f, s / 2});
  for (const auto& [x, z] : blocks) g.AddBox({x + 0.5f, 0.5f, z + 0.5f}, {0.5f, 0.5f, 0.5f});
  return g;
}

void BM_NavMeshFullBuild(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const auto blocks = Blocks(size);
  const NavGeometry geometry = Level(size, blocks);
  for (auto _ : state) {
    NavMesh mesh;  // fresh mesh: every tile is built
    if (!mesh.Build(geometry)) state.SkipWithError(mesh.LastError().c_str());
    benchmark::DoNotOptimize(mesh.PolygonCount());
  }
  state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_NavMeshFullBuild)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// BuildNavMesh after one broken block: the whole geometry is handed over again, only the tiles
// the block touched are rebuilt. Alternates between removing and restoring the block.
void BM_NavMeshRebuildAfterBlockRemoved(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  auto blocks = Blocks(size);
  const NavGeometry full = Level(size, blocks);
  blocks.erase(blocks.begin());
  const NavGeometry broken = Level(size, blocks);
  NavMesh mesh;
  mesh.Build(full);
  bool is_broken = false;
  for (auto _ : state) {
    is_broken = !is_broken;
    mesh.Build(is_broken ? broken : full);
    benchmark::DoNotOptimize(mesh.LastBuildStats().tiles_built);
  }
  state.counters["tiles_rebuilt"] = mesh.LastBuildStats().tiles_built;
}
BENCHMARK(BM_NavMeshRebuildAfterBlockRemoved)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// 20 monsters chasing a target that walks round the level, destination set every frame.
void BM_NavCrowdUpdate20Agents(benchmark::State& state) {
  const int size = 40;
  NavMesh mesh;
  mesh.Build(Level(size, Blocks(size)));
  NavCrowd crowd(mesh);
  std::vector<int> ids;
  for (int i = 0; i < 20; ++i) {
    ids.push_back(crowd.AddAgent(
        {3.5f + static_cast<float>(i % 5) * 8.0f, 0.0f, 3.5f + static_cast<float>(i / 5) * 8.0f}));
  }
  int frame = 0;
  for (auto _ : state) {
    const float t = static_cast<float>(frame++ % 2000) / 2000.0f;
    const glm::vec3 target(3.5f + 33.0f * t, 0.0f, 36.5f - 33.0f * t);
    for (int id : ids) crowd.SetDestination(id, target);
    crowd.Update(1.0f / 60.0f);
  }
  benchmark::DoNotOptimize(crowd.Position(ids[0]));
}
BENCHMARK(BM_NavCrowdUpdate20Agents)->Unit(benchmark::kMicrosecond);

}  // namespace
