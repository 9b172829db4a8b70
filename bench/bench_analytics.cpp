// What analytics cost the frame: logging one event (a committed outbox row) with the sender idle
// or busy posting to a collector on this machine, the frame limiter's CPU use while idle, and how
// long quitting takes while a collector hangs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"
#include "engine/platform/FrameLimiter.h"
#include "tests/engine/analytics/LoopbackCollector.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty folder under the system's temporary one. The process id keeps runs at the same
// time apart: "idle" in process 4242 gives delve-bench-idle-4242. Anything left there under the
// same name is deleted first.
fs::path BenchDir(const char* name) {
  const fs::path dir = fs::temp_directory_path() /
                       (std::string("delve-bench-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Shared body of the two logging benchmarks; they differ only in the folder and in whether the
// settings name a collector.
void LogOneEvent(benchmark::State& state, bool sending) {
  const fs::path dir = BenchDir(sending ? "sending" : "idle");
  // Declared outside the world's block, so the collector outlives the service that posts to it.
  delve::testing_support::LoopbackCollector collector;
  delve::engine::AnalyticsSettings settings;
  if (sending) {
    settings.collectorUrl = collector.url();
    settings.gameKey = "bench";
    settings.secretKey = "bench-secret";
  }
  {
    // The inner block destroys the world, and the service with it, before the folder is removed
    // below.
    delve::engine::World world;
    auto& service = world.Get<delve::engine::AnalyticsService>();
    service.Open(dir, settings);
    service.SetCloseGrace(std::chrono::milliseconds(0));
    auto& ga = service.gameAnalytics();
    ga.Initialize();
    // Only the logging call is timed; opening and initializing happen before the loop.
    for (auto _ : state)
      ga.NewProgressionEvent(delve::engine::GAProgressionStatus::Start, "level_3");
  }
  fs::remove_all(dir);
}

void BM_LogEventSenderIdle(benchmark::State& state) { LogOneEvent(state, false); }
void BM_LogEventWhileSending(benchmark::State& state) { LogOneEvent(state, true); }
BENCHMARK(BM_LogEventSenderIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogEventWhileSending)->Unit(benchmark::kMicrosecond);

// User plus system time of the whole process, all threads included, so a helper thread's work
// counts too. Only the difference between two calls is of use here.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// An idle game loop at 60 frames per second: 1 ms of work per frame, then the limiter.
void BM_FrameLimiterIdle60(benchmark::State& state) {
  for (auto _ : state) {
    delve::engine::FrameLimiter limiter;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    constexpr int kFrames = 120;
    for (int frame = 0; frame < kFrames; ++frame) {
      // The work is a busy wait, not a sleep, so that it uses CPU time as real work would. At 60
      // frames a second it alone makes a cpu_share of about 0.06 (1 ms of 16.7 ms).
      const auto work = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      while (std::chrono::steady_clock::now() < work) {
      }
      limiter.Wait(60);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 120 frames in 2.0 s give 60. In the next counter, 1.0 would mean one core kept fully busy.
    state.counters["fps"] = kFrames / wall;
    state.counters["cpu_share"] = (CpuSeconds() - cpuStart) / wall;
  }
}
// One iteration is enough, as it already averages over 120 frames, about 2 s.
BENCHMARK(BM_FrameLimiterIdle60)->Iterations(1)->Unit(benchmark::kMillisecond);

// Closing the analytics (what quitting does) while both collectors hold their requests unanswered.
void BM_QuitWhileCollectorsHang(benchmark::State& state) {
  const fs::path dir = BenchDir("hang");
  for (auto _ : state) {
    // Declared before the world, so both collectors are still there while the world is destroyed.
    delve::testing_support::LoopbackCollector progression, appEvents;
    std::promise<void> release;
    // Shared, because the responders of both collectors wait on the same signal, each through its
    // own copy.
    std::shared_future<void> released = release.get_future().share();
    auto hang = [released](const delve::testing_support::CollectedRequest&) {
      // Returns as soon as the promise is set; the 30 s limit keeps a request from waiting
      // forever.
      released.wait_for(std::chrono::seconds(30));
      return delve::testing_support::CollectorAnswer{0, ""};
    };
    progression.SetResponder(hang);
    appEvents.SetResponder(hang);
    delve::engine::AnalyticsSettings settings;
    settings.collectorUrl = progression.url();
    settings.gameKey = "bench";
    settings.secretKey = "bench-secret";
    settings.appEventsUrl = appEvents.url();
    settings.appId = "1";
    settings.clientToken = "bench-token";
    delve::engine::World world;
    auto& service = world.Get<delve::engine::AnalyticsService>();
    service.Open(dir, settings);
    auto& fb = service.facebook();
    fb.Init({});
    fb.Update();
    fb.ActivateApp();
    auto sent = [](const auto& requests) { return !requests.empty(); };
    // Both collectors must have a request in hand before the clock starts, or Close could be timed
    // with nothing hanging.
    progression.WaitFor(sent);
    appEvents.WaitFor(sent);
    const auto start = std::chrono::steady_clock::now();
    service.Close();
    // Only Close counts towards the result; the setup and the waits above are left out.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Lets the held requests finish before the collectors are destroyed at the end of the
    // iteration.
    release.set_value();
  }
  fs::remove_all(dir);
}
// Manual time makes the library use the figure from SetIterationTime. The count is fixed at 5
// because the library would otherwise choose it from the measured time, which leaves out the
// setup.
BENCHMARK(BM_QuitWhileCollectorsHang)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
