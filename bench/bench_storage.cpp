// The cost of one saved change (a gem picked up, a purchase) on a real store in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/storage/SqlitePreferenceStore.h"

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "delve-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_GemPickUp(benchmark::State& state) {
  ScratchFolder folder;
  delve::engine::SqlitePreferenceStore store(folder.path());
  int gems = 0;
  for (auto _ : state) {
    if (!store.SetInt("player_gems_collected", ++gems)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_GemPickUp)->Unit(benchmark::kMicrosecond);

void BM_Purchase(benchmark::State& state) {
  ScratchFolder folder;
  delve::engine::SqlitePreferenceStore store(folder.path());
  int level = 0;
  for (auto _ : state) {
    ++level;
    if (!store.Commit({{"player_gems_collected", 100000 - level}, {"Pickaxe_Speed", level}})) {
      state.SkipWithError("write failed");
    }
  }
}
BENCHMARK(BM_Purchase)->Unit(benchmark::kMicrosecond);

}  // namespace
