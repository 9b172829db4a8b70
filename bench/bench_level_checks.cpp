// The proof the game runs when it loads a level (LevelChecks: a clear start, everything that wins
// the level reachable, a closed mine) on generated maps up to the largest a map may be, 256 x 256.
// The map is read and reduced once; only the proof is timed, in the thread's CPU time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/tiled/TiledMapReader.h"
#include "game/levels/LevelChecks.h"
#include "game/levels/LevelMap.h"
#include "game/levels/LevelPieces.h"
#include "tools/big_level/BigLevel.h"

namespace {

namespace fs = std::filesystem;
namespace engine = delve::engine;
namespace game = delve::game;

void BM_LoadProof(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const fs::path levels = fs::path(DELVE_BENCH_ASSETS) / "levels";
  delve::tools::BigLevelOptions options;
  options.width = options.height = side;
  // The tileset is found next to the map, as for a shipped level.
  const engine::TiledMap map =
      engine::TiledMapReader::FromJson(delve::tools::MakeBigLevel(options), levels / "big.tmj");
  const engine::AssetDatabase assets(DELVE_BENCH_ASSETS);
  const game::LevelMap level = game::LevelMap::FromTiled(map, game::LevelPieces::Load(assets));
  size_t problems = 0;
  for (auto _ : state) {
    const std::vector<std::string> found = game::LevelChecks::Problems(level);
    problems += found.size();
    benchmark::DoNotOptimize(found.data());
  }
  if (problems != 0) state.SkipWithError("the generated map should pass the proof");
  state.counters["cells"] = static_cast<double>(side) * side;
}
BENCHMARK(BM_LoadProof)
    ->Arg(62)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
