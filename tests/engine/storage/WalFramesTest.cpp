#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "engine/storage/SqlitePreferenceStore.h"
#include "engine/storage/WalFrames.h"
#include "tests/engine/storage/StorageFiles.h"
#include "tests/support/LogLines.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;
using storage_test::ExecSql;
using storage_test::ReadBytes;
using storage_test::TempDir;
using storage_test::WriteBytes;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Progress = std::map<std::string, int>;

constexpr const char* kSidecars[] = {"-wal", "-shm"};

SqlitePreferenceStore::Options QuickStore() {
  SqlitePreferenceStore::Options options;
  options.check = [](std::string_view, int value) {
    return value < 0 ? std::string("must not be negative") : std::string();
  };
  options.retry_delay = std::chrono::milliseconds(1);
  options.busy_timeout = std::chrono::milliseconds(20);
  return options;
}

Progress ProgressOf(const SqlitePreferenceStore& store) {
  const PreferenceStore::Entries entries = store.List();
  return Progress(entries.begin(), entries.end());
}

// Ends the process at once, as a phone kills a game: nothing is closed.
[[noreturn]] void Kill() {
  raise(SIGKILL);
  _exit(4);
}

// Runs `play` in a child process, which must end with Kill() while its stores are still open.
void PlayAndKill(const std::function<void()>& play) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    try {
      play();
    } catch (...) {
      _exit(3);
    }
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
}

// A run of play, one commit each: artifacts found (the file grows, so page 1 changes), then gems
// and a purchase now and then.
std::vector<PreferenceStore::Entries> Commits(int count, int first) {
  std::vector<PreferenceStore::Entries> commits;
  for (int i = first; i < first + count; ++i) {
    if (i == first) {
      PreferenceStore::Entries artifacts;
      for (int a = 0; a < 60; ++a) artifacts.emplace_back("artifact_" + std::to_string(i + a), 1);
      commits.push_back(artifacts);
    } else if (i % 5 == 0) {
      commits.push_back({{"player_gems_collected", i}, {"Pickaxe_Speed", i / 5}});
    } else {
      commits.push_back({{"player_gems_collected", i}});
    }
  }
  return commits;
}

void CommitAll(SqlitePreferenceStore& store, const std::vector<PreferenceStore::Entries>& commits) {
  for (const auto& sets : commits) {
    if (!store.Commit(sets)) throw std::runtime_error(store.LastError());
  }
}

// The files a game killed in the middle of play leaves, and the progress each commit in them
// made. The log holds, in order: the commits since its last restart, frames of a transaction
// cut off before its commit, and frames of the log's earlier round that no one needs any more.
class KilledStore {
 public:
  KilledStore() {
    const auto earlier = Commits(30, 0);
    const auto later = Commits(12, 100);
    PlayAndKill([&] {
      SqlitePreferenceStore store(dir_.path(), QuickStore());
      CommitAll(store, earlier);
      // Everything is in the file now: the next commit starts the log over from its beginning.
      ExecSql(File(), "PRAGMA wal_checkpoint(PASSIVE);");
      CommitAll(store, later);
      // A batch too big for memory reaches the log before its commit, which never comes.
      sqlite3* db = nullptr;
      sqlite3_open(File().c_str(), &db);
      sqlite3_exec(db,
                   "PRAGMA cache_size = 1; BEGIN IMMEDIATE;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                   "  INSERT INTO prefs SELECT 'unsaved_' || i, i, 0 FROM n;",
                   nullptr, nullptr, nullptr);
      Kill();
    });
    Progress progress;
    for (const auto& commits : {earlier, later}) {
      for (const auto& sets : commits) {
        for (const auto& [key, value] : sets) progress[key] = value;
        states_.push_back(progress);
      }
    }
    for (const char* name : {"", "-wal", "-shm"}) files_[name] = ReadBytes(File().string() + name);
    at_restart_ = states_[earlier.size() - 1];
  }

  fs::path File() const { return dir_.path() / SqlitePreferenceStore::kFileName; }
  // The bytes of the store ("") and its sidecars.
  const std::map<std::string, std::string>& Files() const { return files_; }
  // The progress after each commit, the last one first.
  const std::vector<Progress>& States() const { return states_; }
  const Progress& Final() const { return states_.back(); }
  // The progress when the log started over: what the store file holds without its log.
  const Progress& AtRestart() const { return at_restart_; }

  // Writes the files into `folder`, with the log as given, and the log's index if `index`.
  void CopyTo(const fs::path& folder, const std::string& wal, bool index = true) const {
    const fs::path file = folder / SqlitePreferenceStore::kFileName;
    WriteBytes(file, files_.at(""));
    WriteBytes(file.string() + "-wal", wal);
    if (index) WriteBytes(file.string() + "-shm", files_.at("-shm"));
  }
  size_t FrameSize() const {
    const std::string& wal = files_.at("-wal");
    size_t page = 0;
    for (int i = 8; i < 12; ++i) page = page << 8 | static_cast<unsigned char>(wal[i]);
    return 24 + page;
  }
  // Where frame `n` (from 1) begins in the log.
  size_t FrameAt(size_t n) const { return 32 + (n - 1) * FrameSize(); }
  // The number of frames the index records as committed.
  uint32_t CommittedFrames() const {
    uint32_t frames = 0;
    std::memcpy(&frames, files_.at("-shm").data() + 16, sizeof frames);
    return frames;
  }

 private:
  TempDir dir_;
  std::vector<Progress> states_;
  Progress at_restart_;
  std::map<std::string, std::string> files_;
};

const KilledStore& Killed() {
  static const KilledStore store;
  return store;
}

class StorageWalTest : public ::testing::Test {
 protected:
  fs::path File() const { return dir_.path() / SqlitePreferenceStore::kFileName; }
  fs::path Aside() const { return dir_.path() / "prefs.sqlite.corrupt-1"; }

  TempDir dir_;
  test_support::LogLines log_;
};

// What a kill leaves is not damage: the frames after the last commit, and (told by the log's
// index) a commit frame cut off between its header and its page, since that write never returned.
TEST_F(StorageWalTest, AKilledGameOpensSilentlyWithEveryCommit) {
  const KilledStore& killed = Killed();
  ASSERT_FALSE(HasFailure());
  std::string cut = killed.Files().at("-wal");
  ASSERT_LT(killed.FrameAt(killed.CommittedFrames() + 2), cut.size())
      << "no frames after the commits";
  // The header of a commit frame over a frame written earlier, with the checksum of a page that
  // never reached the log.
  const size_t header = killed.FrameAt(killed.CommittedFrames() + 1);
  cut[header + 7] = 5;
  cut[header + 17] ^= 0x5a;
  struct Case {
    const char* name;
    const std::string& wal;
    bool index;
  };
  for (const Case& c : {Case{"as killed", killed.Files().at("-wal"), true},
                        Case{"as killed, without the index", killed.Files().at("-wal"), false},
                        Case{"a cut commit", cut, true}}) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    killed.CopyTo(folder.path(), c.wal, c.index);
    log_.clear();
    SqlitePreferenceStore store(folder.path(), QuickStore());
    EXPECT_EQ(ProgressOf(store), killed.Final());
    EXPECT_EQ(store.OpeningNotice(), "");
    EXPECT_FALSE(fs::exists(folder.path() / "prefs.sqlite.corrupt-1"));
    EXPECT_EQ(log_.str(), "");
  }
}

// Every bit flipped anywhere past the log's header either changes nothing the player has, or is
// reported with the damaged files kept exactly as found and the progress of an earlier commit
// restored. Set DELVE_WAL_FLIPS for a longer run.
// A folder for the flip runs. They open the store hundreds of times and each opening ends with a
// checkpoint that waits for the disk, so the folder is in memory where the system offers that.
class FlipFolder {
 public:
  FlipFolder() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "delve-flips-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
  }
  ~FlipFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  FlipFolder(const FlipFolder&) = delete;
  FlipFolder& operator=(const FlipFolder&) = delete;
  const fs::path& path() const { return path_; }
  void Empty() const {
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
  }

 private:
  fs::path path_;
};

class StorageWalFlipTest : public StorageWalTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StorageWalFlipTest, NoFlippedBitInTheLogSilentlyChangesProgress) {
  const bool index = GetParam();
  const KilledStore& killed = Killed();
  ASSERT_FALSE(HasFailure());
  const std::string& wal = killed.Files().at("-wal");
  const char* wanted = std::getenv("DELVE_WAL_FLIPS");
  const int flips = wanted ? std::atoi(wanted) : 300;
  std::mt19937_64 random(20261225);
  std::uniform_int_distribution<size_t> offset(32, wal.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  // Every bit of the last commit frame's header (its salts, its marker, its checksum), where a
  // flip is easiest to take for the end of the log, then bits at random.
  std::vector<std::pair<size_t, int>> bits;
  const size_t last_commit = killed.FrameAt(killed.CommittedFrames());
  for (size_t at = last_commit; at < last_commit + 24; ++at) {
    for (int b = 0; b < 8; ++b) bits.emplace_back(at, b);
  }
  for (int i = 0; i < flips; ++i) bits.emplace_back(offset(random), bit(random));
  int harmless = 0, reported = 0;
  const FlipFolder folder;
  for (const auto& [at, b] : bits) {
    std::string damaged = wal;
    damaged[at] = static_cast<char>(damaged[at] ^ (1 << b));
    folder.Empty();
    killed.CopyTo(folder.path(), damaged, index);
    const fs::path file = folder.path() / SqlitePreferenceStore::kFileName;
    const fs::path aside = folder.path() / "prefs.sqlite.corrupt-1";
    log_.clear();
    SqlitePreferenceStore store(folder.path(), QuickStore());
    const Progress progress = ProgressOf(store);
    SCOPED_TRACE("bit " + std::to_string(b) + " of byte " + std::to_string(at) + " of the log");
    if (store.OpeningNotice().empty()) {
      ++harmless;
      EXPECT_EQ(progress, killed.Final());
      EXPECT_FALSE(fs::exists(aside));
      EXPECT_EQ(log_.str(), "");
    } else {
      ++reported;
      EXPECT_EQ(store.OpeningNotice(),
                "recent progress could not be restored (kept as prefs.sqlite.corrupt-1)");
      EXPECT_THAT(log_.str(), HasSubstr(file.string()));
      EXPECT_EQ(ReadBytes(aside), killed.Files().at(""));
      EXPECT_EQ(ReadBytes(aside.string() + "-wal"), damaged);
      if (index) {
        EXPECT_EQ(ReadBytes(aside.string() + "-shm"), killed.Files().at("-shm"));
      }
      EXPECT_NE(std::find(killed.States().begin(), killed.States().end(), progress),
                killed.States().end())
          << "not the progress of any commit";
    }
    if (HasFailure()) break;
  }
  std::printf("%zu flips: %d changed nothing, %d reported\n", bits.size(), harmless, reported);
  // The log must hold both kinds of frames, or the run proves nothing.
  EXPECT_GT(harmless, 0);
  EXPECT_GT(reported, 0);
}

INSTANTIATE_TEST_SUITE_P(Logs, StorageWalFlipTest, ::testing::Bool(), [](const auto& test_case) {
  return std::string(test_case.param ? "WithItsIndex" : "WithoutItsIndex");
});

// The store with the rest of its log cut off goes on as any store: killed again after new
// commits, it opens with them and without a second report.
TEST_F(StorageWalTest, AfterAReportTheStoreGoesOnAsUsual) {
  const KilledStore& killed = Killed();
  ASSERT_FALSE(HasFailure());
  std::string damaged = killed.Files().at("-wal");
  damaged[killed.FrameAt(10) + 24 + 200] ^= 0x10;  // the tenth frame's page
  Progress expected;
  {
    TempDir elsewhere;
    killed.CopyTo(elsewhere.path(), damaged);
    SqlitePreferenceStore store(elsewhere.path(), QuickStore());
    ASSERT_THAT(store.OpeningNotice(), HasSubstr("recent progress could not be restored"));
    expected = ProgressOf(store);
  }
  ASSERT_NE(expected, killed.AtRestart()) << "the damage must leave commits before it";
  killed.CopyTo(dir_.path(), damaged);
  PlayAndKill([&] {
    SqlitePreferenceStore store(dir_.path(), QuickStore());
    if (store.OpeningNotice().empty()) throw std::runtime_error("the damage was not reported");
    for (int gems = 1; gems <= 3; ++gems) store.SetInt("player_gems_collected", 900 + gems);
    Kill();
  });
  expected["player_gems_collected"] = 903;
  log_.clear();
  SqlitePreferenceStore store(dir_.path(), QuickStore());
  EXPECT_EQ(ProgressOf(store), expected);
  EXPECT_EQ(store.OpeningNotice(), "");
  EXPECT_FALSE(fs::exists(dir_.path() / "prefs.sqlite.corrupt-2"));
  EXPECT_EQ(log_.str(), "");
}

// A log left over from an earlier copy of the store would put its old pages over newer ones. It
// can be told from the store's own log once the store has grown since (the file's size is kept
// on page 1, so page 1 changed).
TEST_F(StorageWalTest, ALogOlderThanItsStoreIsNotReplayedOverIt) {
  std::string old_log;
  {
    SqlitePreferenceStore store(dir_.path(), QuickStore());
    CommitAll(store, Commits(6, 0));
    old_log = ReadBytes(File().string() + "-wal");
  }
  Progress latest;
  {
    SqlitePreferenceStore store(dir_.path(), QuickStore());
    CommitAll(store, Commits(4, 200));
    PreferenceStore::Entries relics;
    for (int i = 0; i < 400; ++i) relics.emplace_back("relic_" + std::to_string(i), i);
    ASSERT_TRUE(store.Commit(relics));
    latest = ProgressOf(store);
  }
  ASSERT_FALSE(fs::exists(File().string() + "-wal"));
  WriteBytes(File().string() + "-wal", old_log);

  SqlitePreferenceStore store(dir_.path(), QuickStore());
  EXPECT_EQ(ProgressOf(store), latest);
  EXPECT_THAT(store.OpeningNotice(), HasSubstr("recent progress could not be restored"));
  EXPECT_THAT(log_.str(), HasSubstr("its log is older than the store"));
  EXPECT_EQ(ReadBytes(Aside().string() + "-wal"), old_log);
}

// While a connection has the store open its log is being written: a half-written frame there is
// not damage, so the log is not judged at all.
TEST_F(StorageWalTest, ALogInUseIsNotJudged) {
  const KilledStore& killed = Killed();
  ASSERT_FALSE(HasFailure());
  std::string damaged = killed.Files().at("-wal");
  damaged[killed.FrameAt(1) + 24 + 200] ^= 0x10;
  killed.CopyTo(dir_.path(), damaged);
  ASSERT_THAT(WalFrames(File()).Damage(), HasSubstr("damaged at frame 1;"));

  {
    sqlite3* here = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &here), SQLITE_OK);
    // Closing must leave the log as it is for the second half.
    sqlite3_db_config(here, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(here, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const WalFrames frames(File());
    EXPECT_TRUE(frames.InUse());
    EXPECT_THAT(frames.Damage(), IsEmpty());
    sqlite3_close(here);
  }

  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    sqlite3* there = nullptr;
    sqlite3_open(File().c_str(), &there);
    sqlite3_exec(there, "SELECT count(*) FROM prefs", nullptr, nullptr, nullptr);
    close(ready[0]);
    close(done[1]);
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) _exit(3);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const WalFrames frames(File());
  EXPECT_TRUE(frames.InUse());
  EXPECT_THAT(frames.Damage(), IsEmpty());
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], done[0]}) close(fd);
}

}  // namespace
}  // namespace delve::engine
