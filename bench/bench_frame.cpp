// Frames of the real game room, timed on the main thread: each shipped level and generated levels
// from ten times the size of the largest to the largest a map may be, played by the autopilot
// (monsters, pick-ups and props included). Rendering goes through a GL context on SDL's offscreen
// driver; with GALLIUM_NOOP=1 (set unless given) Mesa takes every GL call but draws nothing, so the
// figures are our CPU work: the game, the submission and the driver's call overhead.
//
// Counters (milliseconds): median, p99 and max of the thread's CPU time per frame (the figure that
// counts: the machine may be busy with other work), the part of it spent drawing and presenting
// (render_cpu_*; break_render_cpu_max_ms in the worst break frame), wall time, the draw calls of a
// frame, and the slowest frame in which a block broke or the navigation mesh was rebuilt against
// the median of the others. The autopilot's own planning is not the game's cost: its time inside
// each frame is taken out of the CPU figures and reported apart (autopilot_*, and the frame with
// it); wall time is the whole frame. BM_PeakMemory: the peak resident size (peak_mb) of the program
// playing a level in a process of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Session.h"
#include "engine/assets/LazyTemplate.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Ref.h"
#include "engine/core/ThreadCpuTime.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchFeed.h"
#include "engine/navigation/ColliderNavGeometry.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/navigation/NavSystem.h"
#include "engine/platform/FrameLimiter.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/autoplay/Autopilot.h"
#include "game/boot/LoadingScene.h"
#include "game/levels/LevelManager.h"
#include "game/mine/MineralManager.h"
#include "tools/big_level/BigLevel.h"

namespace {

namespace fs = std::filesystem;
using delve::app::Options;
using delve::app::Session;
using delve::engine::ThreadCpuMs;
namespace engine = delve::engine;

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 30;
constexpr int kMeasuredFrames = 1200;  // 20 s of play
constexpr int kBigLevel = -1;          // 62 x 82
constexpr int kBigLevel160 = -2;       // 160 x 160
constexpr int kBigLevel256 = -3;       // 256 x 256, the largest a map may be

const char* BigLevelPath(int level) {
  switch (level) {
    case kBigLevel160:
      return "levels/big_level_160.tmj";
    case kBigLevel256:
      return "levels/big_level_256.tmj";
    default:
      return "levels/big_level.tmj";
  }
}

const bool kDriverSet = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("GALLIUM_NOOP", "1", 0);
  return true;
}();

// The shipped levels: the game room's level list. Each level benchmark runs on every one of them
// and on the generated level (-1).
int ShippedLevelCount() {
  std::ifstream in(fs::path(DELVE_BENCH_ASSETS) / "scenes/game.json");
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (scene.is_discarded() || !scene.contains("objects")) return 0;
  for (const auto& object : scene["objects"]) {
    for (const auto& component : object.value("components", nlohmann::json::array())) {
      if (component.value("type", "") == "LevelManager" && component.contains("levelRefsList"))
        return static_cast<int>(component["levelRefsList"].size());
    }
  }
  return 0;
}

void EveryLevel(benchmark::internal::Benchmark* b) {
  for (int level = 0; level < ShippedLevelCount(); ++level) b->Arg(level);
  b->Arg(kBigLevel);
}

// A scratch folder: a copy of the assets with the generated levels added, and data folders.
class Scratch {
 public:
  Scratch() : root_(fs::temp_directory_path() / ("delve-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(DELVE_BENCH_ASSETS, assets(), fs::copy_options::recursive);
    std::ofstream(assets() / BigLevelPath(kBigLevel))
        << delve::tools::MakeBigLevel().dump() << "\n";
    for (const int size : {160, 256}) {
      delve::tools::BigLevelOptions options;
      options.width = options.height = size;
      std::ofstream(assets() / BigLevelPath(size == 160 ? kBigLevel160 : kBigLevel256))
          << delve::tools::MakeBigLevel(options).dump() << "\n";
    }
  }
  ~Scratch() { fs::remove_all(root_); }
  fs::path assets() const { return root_ / "assets"; }
  // A copy of the assets whose first level is the generated one, for a program of its own to
  // start on with --level 0.
  fs::path AssetsStartingWith(int level) {
    const fs::path copy = root_ / ("assets-first" + std::to_string(level));
    if (!fs::exists(copy)) {
      fs::copy(assets(), copy, fs::copy_options::recursive);
      fs::copy_file(assets() / BigLevelPath(level), copy / "levels/level1.tmj",
                    fs::copy_options::overwrite_existing);
    }
    return copy;
  }
  fs::path FreshDataDir() {
    const fs::path dir = root_ / ("data-" + std::to_string(++runs_));
    fs::create_directories(dir);
    return dir;
  }

 private:
  fs::path root_;
  int runs_ = 0;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i =
      std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}
double Max(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// Hands the input step to another feed (the autopilot) and keeps the thread CPU time it took.
class TimedFeed : public engine::TouchFeed {
 public:
  explicit TimedFeed(engine::TouchFeed& inner) : inner_(inner) {}
  void Feed(engine::Input& input) override {
    const double c0 = ThreadCpuMs();
    inner_.Feed(input);
    cpuMs_ += ThreadCpuMs() - c0;
  }
  double cpuMs() const { return cpuMs_; }

 private:
  engine::TouchFeed& inner_;
  double cpuMs_ = 0.0;
};

// The game room at `level` (kBigLevel: the generated one), in a window unless headless.
struct Game {
  std::unique_ptr<TimedFeed> pilot;  // outlives the session, whose input holds it
  std::unique_ptr<Session> session;
  std::shared_ptr<engine::Window> window;
  engine::World& world() { return session->world(); }
};

// Steps through the loading scene in frames of no time, as the headless runner does, and picks
// the level once the game room is there (before its level list starts). Returns the time of the
// frame that loaded the game room.
double PassLoadingScene(Game& game, int level) {
  engine::World& world = game.world();
  double loadMs = 0.0;
  for (int i = 0; i < 600; ++i) {
    auto* levels = world.FindObjectOfType<delve::game::LevelManager>();
    if (levels != nullptr && world.FindObjectOfType<delve::game::LoadingScene>() == nullptr) {
      if (level < 0) {
        // Named, not loaded: the level is read from its map in the frame that builds it, as a
        // shipped level is.
        levels->levelRefsList.push_back(
            {engine::LazyTemplate(game.session->assets(), BigLevelPath(level))});
        level = static_cast<int>(levels->levelRefsList.size() - 1);
      }
      levels->ShouldStartChoosenLevel = true;
      levels->IndexLevelToChoosen = level;
      return loadMs;
    }
    const double w0 = WallMs();
    world.Step(0.0f);
    loadMs = WallMs() - w0;
  }
  throw std::runtime_error("the game room never loaded");
}

enum class Play { kNobody, kAutopilot };

Game StartGame(int level, bool windowed, Play play) {
  Scratch& scratch = TheScratch();
  Options options;
  options.mode = windowed ? Options::Mode::kPlay : Options::Mode::kHeadless;
  options.assetsDir = scratch.assets().string();
  options.dataDir = scratch.FreshDataDir().string();
  Game game;
  game.session = std::make_unique<Session>(options);
  if (windowed) {
    engine::WindowOptions window;
    window.hidden = true;
    window.vsync = false;
    game.window = std::make_shared<engine::Window>(window);
    game.world().Get<engine::RenderSystem>().SetWindow(game.window);
  }
  game.session->Start();
  PassLoadingScene(game, level);
  if (play == Play::kAutopilot) {
    auto& autopilot = game.world().Get<delve::game::Autopilot>();
    autopilot.Start(1000);
    auto& input = game.world().Get<engine::Input>();
    input.RemoveFeed(&autopilot);
    game.pilot = std::make_unique<TimedFeed>(autopilot);
    input.AddFeed(game.pilot.get());
  }
  return game;
}

int NavBuilds(engine::World& world) {
  auto* nav = world.Find<engine::NavSystem>();
  return nav == nullptr ? 0 : nav->mesh().BuildCount();
}

// Paced as the window paces its frames: the frame's work, then a sleep until the next 1/60 s is
// due, so caches are as cold as they are between real frames. The autopilot plays; its time is
// counted apart.
void BM_Frame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  std::vector<double> wall, cpu, pilotCpu, withPilotCpu, breakCpu, steadyCpu, drawCalls, renderCpu,
      breakRenderCpu;
  double blocksBroken = 0;
  for (auto _ : state) {
    Game game = StartGame(level, true, Play::kAutopilot);
    engine::World& world = game.world();
    auto& render = world.Get<engine::RenderSystem>();
    engine::FrameLimiter limiter;
    for (int i = 0; i < kWarmUpFrames; ++i) {
      world.Step(kFrameTime);
      limiter.Wait(60);
    }
    std::vector<engine::Ref<engine::GameObject>> blocks;
    for (auto* block : world.FindObjectsOfType<delve::game::MineralManager>())
      blocks.emplace_back(&block->gameObject());
    size_t broken = 0;
    for (int i = 0; i < kMeasuredFrames; ++i) {
      const int builds = NavBuilds(world);
      const double pilot0 = game.pilot->cpuMs();
      const double w0 = WallMs(), c0 = ThreadCpuMs();
      world.Step(kFrameTime);
      const double w = WallMs() - w0, all = ThreadCpuMs() - c0;
      const double pilot = game.pilot->cpuMs() - pilot0;
      const double c = all - pilot;
      wall.push_back(w);
      cpu.push_back(c);
      pilotCpu.push_back(pilot);
      withPilotCpu.push_back(all);
      drawCalls.push_back(render.drawCallsLastFrame());
      renderCpu.push_back(render.lastFrameStats().cpuMs);
      const size_t nowBroken = static_cast<size_t>(
          std::count_if(blocks.begin(), blocks.end(), [](const auto& b) { return !b; }));
      const bool breakFrame = nowBroken != broken || NavBuilds(world) != builds;
      broken = nowBroken;
      (breakFrame ? breakCpu : steadyCpu).push_back(c);
      if (breakFrame) breakRenderCpu.push_back(render.lastFrameStats().cpuMs);
      limiter.Wait(60);
    }
    blocksBroken += static_cast<double>(broken);
  }
  const double steadyMedian = Percentile(steadyCpu, 0.5);
  state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
  state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
  state.counters["cpu_max_ms"] = Max(cpu);
  state.counters["wall_median_ms"] = Percentile(wall, 0.5);
  state.counters["wall_p99_ms"] = Percentile(wall, 0.99);
  state.counters["autopilot_cpu_median_ms"] = Percentile(pilotCpu, 0.5);
  state.counters["autopilot_cpu_p99_ms"] = Percentile(pilotCpu, 0.99);
  state.counters["with_autopilot_cpu_median_ms"] = Percentile(withPilotCpu, 0.5);
  state.counters["with_autopilot_cpu_p99_ms"] = Percentile(withPilotCpu, 0.99);
  state.counters["render_cpu_median_ms"] = Percentile(renderCpu, 0.5);
  state.counters["render_cpu_p99_ms"] = Percentile(renderCpu, 0.99);
  state.counters["draw_calls"] = Percentile(drawCalls, 0.5);
  state.counters["draw_calls_max"] = Max(drawCalls);
  state.counters["blocks_broken"] = blocksBroken;
  state.counters["break_frames"] = static_cast<double>(breakCpu.size());
  state.counters["break_cpu_max_ms"] = Max(breakCpu);
  state.counters["break_max_x_steady"] = steadyMedian > 0 ? Max(breakCpu) / steadyMedian : 0.0;
  state.counters["break_render_cpu_max_ms"] = Max(breakRenderCpu);
}
// Arg: the level index (0-based); -1 the generated 62 x 82 level, -2 a 160 x 160 one, -3 the
// largest map a level may be (256 x 256).
BENCHMARK(BM_Frame)
    ->Apply(EveryLevel)
    ->Arg(kBigLevel160)
    ->Arg(kBigLevel256)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The frame in which a block breaks under the pickaxe, and the one after (when a block that
// hatches a monster has the navigation mesh rebuilt round it), against the frames between, in
// thread CPU time of paced frames. Blocks nearest the miner first, each given the hits it has
// left; ten plain frames between.
void BM_BreakFrame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Game game = StartGame(level, true, Play::kNobody);
  engine::World& world = game.world();
  engine::FrameLimiter limiter;
  // One paced frame, its thread CPU time.
  auto frame = [&] {
    const double c0 = ThreadCpuMs();
    world.Step(kFrameTime);
    const double c = ThreadCpuMs() - c0;
    limiter.Wait(60);
    return c;
  };
  for (int i = 0; i < kWarmUpFrames; ++i) frame();
  auto blocks = world.FindObjectsOfType<delve::game::MineralManager>();
  const engine::GameObject* player = world.FindWithTag("Player");
  const engine::Vec3 from = player != nullptr ? player->transform().position() : engine::Vec3(0);
  std::sort(blocks.begin(), blocks.end(), [&](auto* a, auto* b) {
    return glm::distance(a->transform().position(), from) <
           glm::distance(b->transform().position(), from);
  });
  std::vector<engine::Ref<delve::game::MineralManager>> queue(blocks.begin(), blocks.end());
  std::vector<double> breakMs, afterMs, steadyMs;
  size_t next = 0;
  for (auto _ : state) {
    while (next < queue.size() && !queue[next]) ++next;
    if (next == queue.size()) {
      state.SkipWithError("ran out of blocks");
      break;
    }
    delve::game::MineralManager& block = *queue[next++];
    const double c0 = ThreadCpuMs();
    block.OnHitAction(block.transform().position(), block.HitCountBeforeDestroy - block.HitCount);
    breakMs.push_back(ThreadCpuMs() - c0 + frame());
    afterMs.push_back(frame());
    for (int i = 0; i < 10; ++i) steadyMs.push_back(frame());
  }
  const double steady = Percentile(steadyMs, 0.5);
  state.counters["steady_cpu_median_ms"] = steady;
  state.counters["break_cpu_median_ms"] = Percentile(breakMs, 0.5);
  state.counters["break_cpu_max_ms"] = Max(breakMs);
  state.counters["after_cpu_median_ms"] = Percentile(afterMs, 0.5);
  state.counters["after_cpu_max_ms"] = Max(afterMs);
  state.counters["break_x_steady"] = steady > 0 ? Percentile(breakMs, 0.5) / steady : 0.0;
  state.counters["after_x_steady"] = steady > 0 ? Percentile(afterMs, 0.5) / steady : 0.0;
}
BENCHMARK(BM_BreakFrame)->Apply(EveryLevel)->Iterations(30)->Unit(benchmark::kMillisecond);

// A first load as a player meets it, in a (hidden) window with the sound device open: the frame
// in which the loading scene hands over to the game room, and the game room's first frame, in
// which the level is built from its map and drawn (its meshes and textures uploaded), then the
// navigation build to its end and the sounds ready to play. Memory: the resident size then.
double ResidentMb() {
  std::ifstream in("/proc/self/statm");
  double pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_LevelLoad(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  double scene = 0, first = 0, rest = 0, resident = 0;
  for (auto _ : state) {
    Options options;
    options.mode = Options::Mode::kPlay;
    options.assetsDir = TheScratch().assets().string();
    options.dataDir = TheScratch().FreshDataDir().string();
    Game game;
    game.session = std::make_unique<Session>(options);
    engine::WindowOptions window;
    window.hidden = true;
    window.vsync = false;
    game.window = std::make_shared<engine::Window>(window);
    game.world().Get<engine::RenderSystem>().SetWindow(game.window);
    game.world().Get<engine::AudioSystem>().OpenDevice();
    game.session->Start();
    const double sceneMs = PassLoadingScene(game, level);
    double w0 = WallMs();
    game.world().Step(kFrameTime);
    const double firstMs = WallMs() - w0;
    w0 = WallMs();
    if (auto* nav = game.world().Find<engine::NavSystem>()) nav->mesh().FinishBuild();
    game.world().Get<engine::AudioSystem>().WaitForSounds();
    const double restMs = WallMs() - w0;
    state.SetIterationTime((sceneMs + firstMs + restMs) * 1e-3);
    scene += sceneMs;
    first += firstMs;
    rest += restMs;
    resident = std::max(resident, ResidentMb());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["room_load_ms"] = n > 0 ? scene / n : 0.0;
  state.counters["level_build_ms"] = n > 0 ? first / n : 0.0;
  state.counters["nav_and_sounds_ms"] = n > 0 ? rest / n : 0.0;
  state.counters["resident_mb"] = resident;
}
BENCHMARK(BM_LevelLoad)
    ->Apply(EveryLevel)
    ->Arg(kBigLevel160)
    ->Arg(kBigLevel256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Starts the program for BM_PeakMemory from a small process forked before the benchmarks grow:
// Linux counts a child's peak from the size of the process it was forked from, so a child of
// this one, hundreds of megabytes in by then, could not tell its own.
class Launcher {
 public:
  Launcher() {
    int request[2], reply[2];
    if (pipe(request) != 0 || pipe(reply) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(request[1]);
      close(reply[0]);
      Serve(request[0], reply[1]);
      _exit(0);
    }
    close(request[0]);
    close(reply[1]);
    out_ = request[1];
    in_ = reply[0];
  }
  ~Launcher() {
    if (pid_ <= 0) return;
    close(out_);
    waitpid(pid_, nullptr, 0);
    close(in_);
  }
  // Runs the program with `args` (the first: its path) to its end; its peak resident size in
  // kilobytes, or -1 when it could not run or failed.
  long PeakKb(const std::vector<std::string>& args) {
    if (pid_ <= 0) return -1;
    std::string message;
    for (const std::string& a : args) message += a + '\0';
    const uint32_t size = static_cast<uint32_t>(message.size());
    long peak = -1;
    if (write(out_, &size, sizeof size) != sizeof size ||
        write(out_, message.data(), size) != static_cast<ssize_t>(size) ||
        read(in_, &peak, sizeof peak) != sizeof peak)
      return -1;
    return peak;
  }

 private:
  static void Serve(int in, int out) {
    for (;;) {
      uint32_t size = 0;
      if (read(in, &size, sizeof size) != sizeof size) return;
      std::string message(size, '\0');
      for (size_t got = 0; got < size;) {
        const ssize_t n = read(in, message.data() + got, size - got);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
      std::vector<char*> argv;
      for (size_t i = 0; i < message.size(); i += std::strlen(&message[i]) + 1)
        argv.push_back(&message[i]);
      argv.push_back(nullptr);
      long peak = -1;
      const pid_t child = fork();
      if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
      }
      int status = 0;
      rusage usage{};
      if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
          WEXITSTATUS(status) == 0)
        peak = usage.ru_maxrss;
      if (write(out, &peak, sizeof peak) != sizeof peak) return;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
};
// Made while the process is still small (after the driver settings above, which it passes on).
Launcher& TheLauncher() {
  static Launcher launcher;
  return launcher;
}
const bool kLauncherStarted = (TheLauncher(), true);

// The peak memory of the program playing a level: started headless in a process of its own on
// the level, two seconds of play, its peak resident size as the system counts it.
void BM_PeakMemory(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const std::string assets =
      (level < 0 ? TheScratch().AssetsStartingWith(level) : TheScratch().assets()).string();
  double peakMb = 0;
  for (auto _ : state) {
    const double w0 = WallMs();
    const long peakKb =
        TheLauncher().PeakKb({DELVE_BENCH_PROGRAM, "--headless", "--assets", assets, "--data-dir",
                              TheScratch().FreshDataDir().string(), "--level",
                              std::to_string(std::max(level, 0)), "--frames", "120"});
    if (peakKb < 0) {
      state.SkipWithError("the program failed on the level");
      break;
    }
    state.SetIterationTime((WallMs() - w0) * 1e-3);
    peakMb = std::max(peakMb, static_cast<double>(peakKb) / 1024.0);
  }
  state.counters["peak_mb"] = peakMb;
}
BENCHMARK(BM_PeakMemory)
    ->Apply(EveryLevel)
    ->Arg(kBigLevel160)
    ->Arg(kBigLevel256)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The navigation mesh of a loaded level: a full build against the rebuild the game does after one
// block breaks.
void BM_NavRebuildAfterBreak(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Game game = StartGame(level, false, Play::kNobody);
  engine::World& world = game.world();
  for (int i = 0; i < 5; ++i) world.Step(kFrameTime);
  auto* surface = world.FindObjectOfType<engine::NavMeshSurface>();
  auto blocks = world.FindObjectsOfType<delve::game::MineralManager>();
  if (surface == nullptr || blocks.empty()) {
    state.SkipWithError("no navigation surface or no blocks");
    return;
  }
  // Blocks in turn, each broken (switched off) and rebuilt round, then restored with a full
  // build outside the timing.
  size_t next = 0;
  double tilesRebuilt = 0, rebuilds = 0;
  for (auto _ : state) {
    engine::GameObject& block = blocks[next++ % blocks.size()]->gameObject();
    const engine::Vec3 half = glm::abs(block.transform().lossyScale()) * 0.5f;
    const engine::Vec3 at = block.transform().position();
    block.SetActive(false);
    surface->RebuildNavMeshAround(at - half, at + half);
    state.PauseTiming();
    tilesRebuilt += world.Get<engine::NavSystem>().mesh().LastBuildStats().tiles_built;
    ++rebuilds;
    block.SetActive(true);
    surface->BuildNavMesh();
    world.Get<engine::NavSystem>().mesh().FinishBuild();
    state.ResumeTiming();
  }
  state.counters["tiles_rebuilt"] = rebuilds > 0 ? tilesRebuilt / rebuilds : 0.0;
  state.counters["tiles"] = world.Get<engine::NavSystem>().mesh().TileCount();
}
void BM_NavFullBuild(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  Game game = StartGame(level, false, Play::kNobody);
  engine::World& world = game.world();
  for (int i = 0; i < 5; ++i) world.Step(kFrameTime);
  auto* surface = world.FindObjectOfType<engine::NavMeshSurface>();
  if (surface == nullptr) {
    state.SkipWithError("no navigation surface");
    return;
  }
  for (auto _ : state) {
    engine::NavGeometry geometry;
    engine::ColliderNavGeometry(world).CollectNavGeometry(surface->layerMask, geometry);
    engine::NavMesh mesh;  // fresh: every tile is built
    benchmark::DoNotOptimize(mesh.Build(geometry));
  }
}
BENCHMARK(BM_NavFullBuild)->Apply(EveryLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavRebuildAfterBreak)->Apply(EveryLevel)->Unit(benchmark::kMillisecond);

// The program from its start to the first frame that shows the mine, in a (hidden, offscreen)
// window with a fresh data folder. The level is built in the frame that draws it first: the run
// ends with that frame (after its swap) and writes its report then, before shutting down; the time
// is taken when the report is there. Every run is one iteration; median and spread are counters.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
  std::vector<double> runs;
  for (auto _ : state) {
    const fs::path data = TheScratch().FreshDataDir();
    const fs::path report = data / "report.json";
    const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                                DELVE_BENCH_PROGRAM + " --report-on OnLevelStarted --report " +
                                report.string() + " --data-dir " + data.string() +
                                " > /dev/null 2>&1";
    const double w0 = WallMs();
    FILE* program = popen(command.c_str(), "r");
    if (program == nullptr) {
      state.SkipWithError("cannot start the program");
      break;
    }
    double shownMs = -1;
    while (shownMs < 0) {
      std::ifstream in(report);
      if (in && !nlohmann::json::parse(in, nullptr, false).is_discarded()) {
        shownMs = WallMs() - w0;
        break;
      }
      usleep(500);
      if (WallMs() - w0 > 30000) break;
    }
    const int status = pclose(program);
    if (shownMs < 0 || status != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    // The level was built in the run's last frame: that frame showed the mine first.
    std::ifstream in(report);
    const nlohmann::json written = nlohmann::json::parse(in, nullptr, false);
    if (!written.contains("event") || written["event"].value("frame", -1) != written["frames"]) {
      state.SkipWithError("the run did not end with the frame that built the level");
      break;
    }
    state.SetIterationTime(shownMs * 1e-3);
    runs.push_back(shownMs);
  }
  if (runs.empty()) return;
  state.counters["median_ms"] = Percentile(runs, 0.5);
  state.counters["min_ms"] = Percentile(runs, 0.0);
  state.counters["max_ms"] = Max(runs);
}
BENCHMARK(BM_ColdStartToFirstFrame)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
