// An explosive pickaxe going off in the real game room: the blast that breaks about 20 blocks at
// once (gems spilled, break and explosion effects, each block shattered into pieces, one
// navigation-mesh rebuild per block staggered over the next seconds), timed frame by frame on the
// main thread against the median frame of the same scene before the blast. Rendering goes through
// a GL context on SDL's offscreen driver with GALLIUM_NOOP=1 (set unless given): Mesa takes every
// GL call but draws nothing, so the figures are our CPU work and the driver's call overhead.
// Frames are paced at 60 Hz as the window paces them (a sleep until the next frame is due), so
// the steady median has the cold caches of a real frame.
//
// Counters (milliseconds): the steady median frame, the blast's own frame, the worst frame of the
// 4.5 s after it and that worst frame as a multiple of the steady median, as measured (the work of
// the frame) and as shown at 60 frames a second (a frame lasts its work or 1/60 s, whichever is
// longer), and the worst frame's share of a 60 Hz frame; the same median, blast frame and worst
// in the thread's CPU time (what the game itself spent, whatever else the machine runs), with
// the blast frame and the worst as multiples of the steady median; the most draw calls of a
// frame before the blast and after it; the blocks broken, the pieces made (counted once every
// block has shattered) and the navigation-mesh rebuilds done.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Session.h"
#include "engine/assets/Template.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/ThreadCpuTime.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/FrameLimiter.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/core/GameAction.h"
#include "game/mine/LevelParameters.h"
#include "game/mine/MeshDestroy.h"
#include "game/mine/MineralManager.h"
#include "game/pickaxes/ExtraPickaxeThrower.h"
#include "game/pickaxes/TNTPickaxeManagerOnHit.h"

namespace {

namespace fs = std::filesystem;
namespace engine = delve::engine;
namespace game = delve::game;
using delve::app::Options;
using delve::app::Session;
using delve::engine::ThreadCpuMs;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 60;
constexpr int kSteadyFrames = 240;
constexpr int kAfterFrames = 270;  // 20 rebuilds 0.2 s apart, and the pieces' whole life
constexpr int kMineralLayer = 11;
constexpr size_t kTargetBlocks = 20;
constexpr double kDisplayFrameMs = 1000.0 / 60.0;

const bool kDriverSet = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("GALLIUM_NOOP", "1", 0);
  return true;
}();

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The block centre whose blast sphere reaches the number of blocks nearest to kTargetBlocks (the
// most when none reaches it).
engine::Vec3 BlastCentre(engine::World& world, float radius, size_t* reached) {
  auto& physics = world.Get<engine::PhysicsSystem>();
  engine::Vec3 best{0, 0, 0};
  size_t bestCount = 0;
  for (auto* block : world.FindObjectsOfType<game::MineralManager>()) {
    const engine::Vec3 at = block->transform().position();
    const size_t count = physics.OverlapSphere(at, radius, 1u << kMineralLayer).size();
    const auto distance = [](size_t n) {
      return n > kTargetBlocks ? n - kTargetBlocks : kTargetBlocks - n;
    };
    if (bestCount == 0 || distance(count) < distance(bestCount)) {
      best = at;
      bestCount = count;
    }
  }
  *reached = bestCount;
  return best;
}

void BM_TntBlast(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  std::vector<double> steady, after, steadyCpu, afterCpu, steadyRenderCpu;
  int steadyDrawCalls = 0, afterDrawCalls = 0;
  double renderCpuWorstAfter = 0.0;
  double blastFrame = 0, blastFrameCpu = 0, blocksBroken = 0, pieces = 0, rebuilds = 0;
  for (auto _ : state) {
    const fs::path data =
        fs::temp_directory_path() / ("delve-bench-blast-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    Options options;
    options.mode = Options::Mode::kPlay;
    options.assetsDir = DELVE_BENCH_ASSETS;
    options.dataDir = data.string();
    options.level = level;
    Session session(options);
    engine::WindowOptions windowOptions;
    windowOptions.hidden = true;
    windowOptions.vsync = false;
    auto window = std::make_shared<engine::Window>(windowOptions);
    engine::World& world = session.world();
    world.Get<engine::RenderSystem>().SetWindow(window);
    session.Start();
    for (int i = 0; i < kWarmUpFrames; ++i) world.Step(kFrameTime);

    // The explosive pickaxe in flight: its own template, thrown (armed) and placed at the centre.
    auto tntTemplate = session.assets().LoadTemplate("templates/pickaxes/tnt_pickaxe.json");
    engine::GameObject& tnt = engine::Instantiate(world, *tntTemplate);
    auto* blast = tnt.GetComponent<game::TNTPickaxeManagerOnHit>();
    auto* thrower = tnt.GetComponent<game::ExtraPickaxeThrower>();
    world.Step(kFrameTime);
    size_t reached = 0;
    const engine::Vec3 centre =
        BlastCentre(world, blast->dataContainerAsset->TNTPickaxe_RadiusToDestroy, &reached);
    tnt.transform().SetPosition(centre);
    thrower->PickaxeState = game::ExtraPickaxeThrower::EPickaxeState::THROWING;
    thrower->TimeToHitSomething = 1e6f;

    engine::FrameLimiter limiter;
    limiter.Wait(60);
    for (int i = 0; i < kSteadyFrames; ++i) {
      const double t0 = WallMs(), c0 = ThreadCpuMs();
      world.Step(kFrameTime);
      steady.push_back(WallMs() - t0);
      steadyCpu.push_back(ThreadCpuMs() - c0);
      steadyDrawCalls =
          std::max(steadyDrawCalls, world.Get<engine::RenderSystem>().drawCallsLastFrame());
      steadyRenderCpu.push_back(world.Get<engine::RenderSystem>().lastFrameStats().cpuMs);
      limiter.Wait(60);
    }
    auto* levelParameters = world.FindObjectOfType<game::LevelParameters>();
    const int rebuildsBefore = levelParameters->navMeshRebuilds();
    const size_t blocksBefore = world.FindObjectsOfType<game::MineralManager>().size();

    // It goes off as in play: at the contact its now solid collider makes with the block it
    // overlaps, in the next physics step.
    int blasts = 0;
    engine::Subscription counting = game::GameAction::ExtraPickaxeDestroyed.Subscribe(
        [&](game::ExtraPickaxeThrower*) { ++blasts; });
    thrower->PickaxeCollider->isTrigger = false;
    thrower->PickaxeCollider->SetEnabled(true);
    for (int i = 0; i < 10 && blasts == 0; ++i) {
      const double t0 = WallMs(), c0 = ThreadCpuMs();
      world.Step(kFrameTime);
      if (blasts > 0) {
        blastFrame += WallMs() - t0;
        blastFrameCpu += ThreadCpuMs() - c0;
        after.push_back(WallMs() - t0);
        afterCpu.push_back(ThreadCpuMs() - c0);
      }
      limiter.Wait(60);
    }
    if (blasts == 0) state.SkipWithError("the explosive pickaxe did not go off");
    for (int i = 0; i < kAfterFrames; ++i) {
      const double s = WallMs(), c = ThreadCpuMs();
      world.Step(kFrameTime);
      after.push_back(WallMs() - s);
      afterCpu.push_back(ThreadCpuMs() - c);
      afterDrawCalls =
          std::max(afterDrawCalls, world.Get<engine::RenderSystem>().drawCallsLastFrame());
      renderCpuWorstAfter =
          std::max(renderCpuWorstAfter, world.Get<engine::RenderSystem>().lastFrameStats().cpuMs);
      if (i == 10) {  // every block shattered by now; the pieces carry colliders
        for (auto* piece : world.FindObjectsOfType<game::MeshDestroy>())
          pieces += piece->GetComponent<engine::Collider>() != nullptr ? 1.0 : 0.0;
      }
      limiter.Wait(60);
    }
    rebuilds += levelParameters->navMeshRebuilds() - rebuildsBefore;
    // Counted at the end: the blast breaks the farther blocks over the frames after its own.
    const size_t blocksAfter = world.FindObjectsOfType<game::MineralManager>().size();
    blocksBroken += static_cast<double>(blocksBefore - blocksAfter);

    if (reached < kTargetBlocks) state.SkipWithError("no spot on this level reaches 20 blocks");
    fs::remove_all(data);
  }
  const double n = static_cast<double>(state.iterations());
  const double median = Median(steady);
  const double worst = after.empty() ? 0.0 : *std::max_element(after.begin(), after.end());
  state.counters["steady_median_ms"] = median;
  state.counters["blast_frame_ms"] = blastFrame / n;
  state.counters["worst_after_ms"] = worst;
  state.counters["worst_x_median"] = median > 0 ? worst / median : 0.0;
  state.counters["shown_worst_x_median"] =
      std::max(worst, kDisplayFrameMs) / std::max(median, kDisplayFrameMs);
  state.counters["worst_share_of_60hz"] = worst / kDisplayFrameMs;
  const double cpuMedian = Median(steadyCpu);
  const double cpuWorst =
      afterCpu.empty() ? 0.0 : *std::max_element(afterCpu.begin(), afterCpu.end());
  state.counters["cpu_steady_median_ms"] = cpuMedian;
  state.counters["cpu_blast_frame_ms"] = blastFrameCpu / n;
  state.counters["cpu_blast_x_median"] = cpuMedian > 0 ? blastFrameCpu / n / cpuMedian : 0.0;
  state.counters["cpu_worst_after_ms"] = cpuWorst;
  state.counters["cpu_worst_x_median"] = cpuMedian > 0 ? cpuWorst / cpuMedian : 0.0;
  state.counters["draw_calls_steady_max"] = steadyDrawCalls;
  // Drawing's own share: the steady frames' median and the worst frame after the blast.
  state.counters["render_cpu_steady_median_ms"] = Median(steadyRenderCpu);
  state.counters["render_cpu_worst_after_ms"] = renderCpuWorstAfter;
  state.counters["draw_calls_after_max"] = afterDrawCalls;
  state.counters["blocks_broken"] = blocksBroken / n;
  state.counters["pieces"] = pieces / n;
  state.counters["nav_rebuilds"] = rebuilds / n;
}
// Arg: the level index (0-based).
BENCHMARK(BM_TntBlast)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
