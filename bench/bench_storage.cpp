// The cost of one saved change (a gem picked up, a purchase) on a real store in a temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/storage/SqlitePreferenceStore.h"
#include "engine/storage/WalFrames.h"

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

// The check of the log at opening, on a log of state.range(0) MiB that was never checkpointed (a
// normal one holds a few hundred KiB; SQLite folds it into the file at 4 MiB).
void BM_JudgeLog(benchmark::State& state) {
  namespace fs = std::filesystem;
  ScratchFolder writing, copy;
  const fs::path file = writing.path() / "prefs.sqlite";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
               "CREATE TABLE filler (bytes BLOB);",
               nullptr, nullptr, nullptr);
  const std::string batch =
      "INSERT INTO filler SELECT randomblob(3900) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION "
      "ALL SELECT i + 1 FROM n WHERE i < 256) SELECT i FROM n);";
  for (int64_t mib = 0; mib < state.range(0); ++mib) {
    sqlite3_exec(db, batch.c_str(), nullptr, nullptr, nullptr);
  }
  // Copied while the connection is open: the copy is a log as a killed game leaves it.
  const fs::path copied = copy.path() / "prefs.sqlite";
  fs::copy_file(file, copied);
  fs::copy_file(file.string() + "-wal", copied.string() + "-wal");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close(db);
  const auto bytes = static_cast<int64_t>(fs::file_size(copied.string() + "-wal"));
  for (auto _ : state) {
    delve::engine::WalFrames frames(copied);
    if (!frames.Damage().empty()) state.SkipWithError(frames.Damage().c_str());
    benchmark::DoNotOptimize(frames.KeptBytes());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_JudgeLog)->Arg(4)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
