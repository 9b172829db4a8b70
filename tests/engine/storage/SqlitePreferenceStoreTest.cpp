/*
 * Tests the SQLite preference store against real files in a temporary folder: round trips, failed
 * writes, a killed process, damaged files, other processes and injected file errors. Many tests
 * build a file, open a store on it and check the records, whether the file was moved aside, and
 * what was logged or thrown. A damaged file is expected to move aside and an empty store to start,
 * while one that is locked, newer or hit by a file error is expected to stay in place. The fault
 * tests share FaultyVfs's global state, which has to be installed before use and reset afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <set>

#include "engine/storage/DataFolderLock.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "tests/engine/storage/FaultyVfs.h"
#include "tests/engine/storage/StorageFiles.h"
#include "tests/support/LogLines.h"

namespace delve::engine {
namespace {

using storage_test::ExecSql;
using storage_test::ReadBytes;
using storage_test::WriteBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// The game's rule for saved values: counts, levels and flags, none negative.
std::string NotNegative(std::string_view, int value) {
  // A non-empty text refuses the value, and the store puts it in its error message.
  return value < 0 ? "must not be negative" : "";
}

// Short waits keep the tests that use up the retries quick. check is the rule that turns away
// negative values; a named vfs routes the store's file calls through FaultyVfs.
SqlitePreferenceStore::Options Quick(std::string vfs = "") {
  SqlitePreferenceStore::Options options;
  options.check = NotNegative;
  options.retry_delay = std::chrono::milliseconds(1);
  options.busy_timeout = std::chrono::milliseconds(20);
  options.vfs = std::move(vfs);
  return options;
}

class StorageSqliteTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "prefs.sqlite"; }
  std::filesystem::path Wal() const { return dir_.path() / "prefs.sqlite-wal"; }
  // Numbers start at 1, and the store is expected to take the first one that is free.
  std::filesystem::path Aside(int n) const {
    return dir_.path() / ("prefs.sqlite.corrupt-" + std::to_string(n));
  }

  storage_test::TempDir dir_;
  test_support::LogLines log_;
};

TEST_F(StorageSqliteTest, ANewInstanceReadsBackWhatWasWritten) {
  {
    // The block ends the store's life, so the next one has to read everything from the file.
    SqlitePreferenceStore store(dir_.path(), Quick());
    EXPECT_EQ(store.FilePath(), File());
    ASSERT_TRUE(store.SetInt("current_level_index", 2));
    ASSERT_TRUE(store.Commit({{"player_gems_collected", 120}, {"Pickaxe_Speed", 3}}));
    ASSERT_TRUE(store.SetInt("current_level_index", 5));
  }
  {
    SqlitePreferenceStore store(dir_.path(), Quick());
    EXPECT_THAT(store.List(), ElementsAre(Pair("Pickaxe_Speed", 3), Pair("current_level_index", 5),
                                          Pair("player_gems_collected", 120)));
    ASSERT_TRUE(store.DeleteAll());
  }
  SqlitePreferenceStore store(dir_.path(), Quick());
  EXPECT_THAT(store.List(), IsEmpty());
  EXPECT_FALSE(store.MovedAsidePath().has_value());
  EXPECT_EQ(log_.str(), "");
}

// A trigger stands in for a write that the disk refuses halfway through a batch.
TEST_F(StorageSqliteTest, AFailedWriteLeavesMemoryAndDiskUnchanged) {
  SqlitePreferenceStore store(dir_.path(), Quick());
  ASSERT_TRUE(store.SetInt("player_gems_collected", 100));
  // The trigger is made through a second connection while the store stays open, so the store meets
  // it in the middle of its next batch.
  ExecSql(File(),
          "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'Pickaxe_Penetration' "
          "BEGIN SELECT RAISE(ABORT, 'disk refused'); END;");

  // The gems are written first, so only a real rollback can undo them.
  EXPECT_FALSE(store.Commit({{"player_gems_collected", 40}, {"Pickaxe_Penetration", 1}}));
  EXPECT_THAT(store.LastError(), HasSubstr("Pickaxe_Penetration"));
  EXPECT_THAT(store.LastError(), HasSubstr(File().string()));
  EXPECT_THAT(store.LastError(), HasSubstr("disk refused"));
  // One failure gives exactly one log line, with the same text as LastError.
  EXPECT_EQ(log_.str(), store.LastError() + "\n");
  EXPECT_FALSE(store.SetInt("Pickaxe_Penetration", 1));
  EXPECT_THAT(store.List(), ElementsAre(Pair("player_gems_collected", 100)));

  // The store keeps working after a failure.
  ASSERT_TRUE(store.SetInt("player_gems_collected", 90));
  ExecSql(File(), "DROP TRIGGER refuse;");
  SqlitePreferenceStore reopened(dir_.path(), Quick());
  EXPECT_THAT(reopened.List(), ElementsAre(Pair("player_gems_collected", 90)));
}

TEST_F(StorageSqliteTest, AValueSurvivesTheProcessBeingKilled) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    SqlitePreferenceStore store(dir_.path());
    bool ok = store.SetInt("current_level_index", 7) &&
              store.Commit({{"player_gems_collected", 33}, {"Player_Speed", 2}});
    // SIGKILL cannot be caught, so no destructor runs and nothing gets flushed on the way out:
    // what the parent finds was handed to the system by the time each write returned.
    if (ok) raise(SIGKILL);
    // A failed write ends the child normally, which the parent sees as status 3 and not as a kill.
    // _exit skips the test program's own cleanup in the forked copy.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  SqlitePreferenceStore store(dir_.path(), Quick());
  EXPECT_THAT(store.List(), ElementsAre(Pair("Player_Speed", 2), Pair("current_level_index", 7),
                                        Pair("player_gems_collected", 33)));
  EXPECT_EQ(log_.str(), "");
}

struct BadFile {
  const char* name;
  // Makes the unusable file at the given path.
  void (*make)(const std::filesystem::path&);
  // Text the log line has to contain.
  const char* problem;
};
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

void Garbage(const std::filesystem::path& file) {
  std::string bytes;
  // A fixed pattern rather than random bytes, so each run sees the same file: it starts 0, 138,
  // 25, which is not the text a SQLite file begins with.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  WriteBytes(file, bytes);
}
void ShortGarbage(const std::filesystem::path& file) { WriteBytes(file, "gems=12\n"); }
void WrongSchema(const std::filesystem::path& file) {
  ExecSql(file,
          "CREATE TABLE scores (name TEXT, points REAL); INSERT INTO scores VALUES ('a', 1);");
}
void WrongColumns(const std::filesystem::path& file) {
  ExecSql(file,
          "CREATE TABLE prefs (name TEXT PRIMARY KEY, amount INTEGER); PRAGMA user_version=1;");
}
// INTEGER in a column's declaration is only a preference in SQLite, so text that does not look
// like a number is stored as text.
void TextValue(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 1; INSERT INTO prefs VALUES ('player_gems_collected', 'lots');");
}
// The column turns 1e12 into the integer 1000000000000, a valid SQLite value but far above the
// 32-bit limit of 2147483647.
void HugeValue(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 1; INSERT INTO prefs VALUES ('player_gems_collected', 1e12);");
}
// A version number no build of the game ever wrote.
void ImpossibleVersion(const std::filesystem::path& file) {
  // The table itself is well formed. Unlike version 3 in a later test, which is refused and left
  // in place, this number counts as damage and the file is moved aside.
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 16777218;");
}
void DamagedPage(const std::filesystem::path& file) {
  {
    // Closing the store at the end of this block brings the commits from the log into the main
    // file, which is edited next.
    SqlitePreferenceStore store(file.parent_path());
    PreferenceStore::Entries many;
    for (int i = 0; i < 2000; ++i) many.emplace_back("artifact_" + std::to_string(i), i);
    if (!store.Commit(many)) throw std::runtime_error("fixture: " + store.LastError());
  }
  std::string bytes = ReadBytes(file);
  if (bytes.size() < 3 * 4096) throw std::runtime_error("fixture: store smaller than expected");
  // With SQLite's usual 4096-byte pages this overwrites bytes 4104 to 4495, inside the second
  // page. The first page stays whole, so the file still opens as a database and the damage is
  // found later.
  for (size_t i = 4096 + 8; i < 4096 + 400; ++i) bytes[i] = '\x5a';
  WriteBytes(file, bytes);
}

// A store the game wrote and closed: gems, a level and an upgrade, plus `artifacts` more keys.
void CheckedStore(const std::filesystem::path& file, int artifacts = 0) {
  // The store closes on return, so the file is complete without a log and callers can edit its
  // bytes.
  SqlitePreferenceStore store(file.parent_path(), Quick());
  PreferenceStore::Entries sets = {
      {"player_gems_collected", 478}, {"current_level_index", 2}, {"Pickaxe_Speed", 3}};
  for (int i = 0; i < artifacts; ++i) sets.emplace_back("artifact_" + std::to_string(i), 1);
  if (!store.Commit(sets)) throw std::runtime_error("fixture: " + store.LastError());
}
// A store still open in the game: its latest commits are only in the log beside it.
void StoreWithLog(const std::filesystem::path& file) {
  storage_test::TempDir elsewhere;
  SqlitePreferenceStore store(elsewhere.path(), Quick());
  for (int gems = 1; gems <= 20; ++gems) store.SetInt("player_gems_collected", gems);
  // The copies are taken while the store is open, because closing it would fold the log into the
  // main file and delete the log.
  std::filesystem::copy_file(store.FilePath(), file);
  std::filesystem::copy_file(store.FilePath().string() + "-wal", file.string() + "-wal");
  // A log with even one commit holds at least one whole page, so a smaller one means there is
  // nothing in it to test with.
  if (std::filesystem::file_size(file.string() + "-wal") < 4096) {
    throw std::runtime_error("fixture: the commits are not in the log");
  }
}
// offset counts from the start of marker, not from its end, and the flip hits the first place the
// marker occurs.
void FlipBitAfter(const std::filesystem::path& file, const std::string& marker, size_t offset) {
  std::string bytes = ReadBytes(file);
  const size_t at = bytes.find(marker);
  if (at == std::string::npos) throw std::runtime_error("fixture: no " + marker + " in the file");
  bytes[at + offset] ^= 0x01;
  WriteBytes(file, bytes);
}
// The key has 21 characters, so offset 22 is the second byte after it. 478 is 0x01DE, and flipping
// the lowest bit gives 0x01DF, or 479: a believable value that the record's checksum has to give
// away.
void ChangedValue(const std::filesystem::path& file) {
  CheckedStore(file);
  // The value's low byte follows the key (478 is stored in two bytes).
  FlipBitAfter(file, "player_gems_collected", std::string("player_gems_collected").size() + 1);
}
// Offset 3 is the k, which becomes j: Picjaxe_Speed. It still sorts before current_level_index, so
// the table's order stays valid and the checksum has to catch the change.
void RenamedKey(const std::filesystem::path& file) {
  CheckedStore(file);
  FlipBitAfter(file, "Pickaxe_Speed", 3);
}
// A version 1 file carries no checksums, so what turns this one away is the NotNegative rule.
void NegativeGems(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 1; INSERT INTO prefs VALUES ('player_gems_collected', -32290);");
}
// The remaining records keep their right checksums, so the loss can only show in what the store
// keeps about the records as a whole.
void LostRecord(const std::filesystem::path& file) {
  CheckedStore(file);
  ExecSql(file, "DELETE FROM prefs WHERE key = 'Pickaxe_Speed';");
}
void Truncated(const std::filesystem::path& file) {
  CheckedStore(file, 600);
  // 8191 is one byte short of two 4096-byte pages, and 600 artifacts make sure there was more than
  // that to cut.
  std::filesystem::resize_file(file, 8191);
}
void GarbageLog(const std::filesystem::path& file) {
  StoreWithLog(file);
  const std::filesystem::path wal = file.string() + "-wal";
  // Same length as the real log, and the main file is untouched, so the log's content is the sole
  // thing wrong.
  std::string bytes(std::filesystem::file_size(wal), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
  WriteBytes(wal, bytes);
}
// SQLite by itself takes a log with a bad header checksum as empty, which would drop the commits
// in it without a word; the store is expected to notice and report it.
void BrokenLogHeader(const std::filesystem::path& file) {
  StoreWithLog(file);
  const std::filesystem::path wal = file.string() + "-wal";
  std::string bytes = ReadBytes(wal);
  bytes[17] ^= 0x40;  // a salt: the header's checksum no longer matches
  WriteBytes(wal, bytes);
}

class StorageSqliteBadFileTest : public StorageSqliteTest,
                                 public ::testing::WithParamInterface<BadFile> {};

TEST_P(StorageSqliteBadFileTest, IsKeptAsideIntactAndTheStoreStartsEmpty) {
  GetParam().make(File());
  const std::string original = ReadBytes(File());
  const bool has_log = std::filesystem::exists(Wal());
  const std::string original_log = has_log ? ReadBytes(Wal()) : "";

  {
    SqlitePreferenceStore store(dir_.path(), Quick());
    EXPECT_THAT(store.List(), IsEmpty());
    EXPECT_EQ(store.MovedAsidePath(), Aside(1));
    EXPECT_EQ(ReadBytes(Aside(1)), original);
    // The log moves together with its file: commits may live in it alone, and left behind it would
    // sit beside the fresh store.
    if (has_log) {
      EXPECT_EQ(ReadBytes(Aside(1).string() + "-wal"), original_log);
    }
    EXPECT_THAT(store.OpeningNotice(), HasSubstr("prefs.sqlite.corrupt-1"));
    const std::string log = log_.str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_THAT(log, HasSubstr(File().string()));
    EXPECT_THAT(log, HasSubstr(Aside(1).string()));
    EXPECT_THAT(log, HasSubstr(GetParam().problem));
    ASSERT_TRUE(store.SetInt("current_level_index", 1));
  }
  // The fresh store is a valid one: it opens again without complaint.
  log_.clear();
  SqlitePreferenceStore again(dir_.path(), Quick());
  EXPECT_EQ(again.GetInt("current_level_index"), 1);
  EXPECT_EQ(log_.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, StorageSqliteBadFileTest,
    ::testing::Values(BadFile{"Garbage", Garbage, "not a SQLite database"},
                      BadFile{"ShortGarbage", ShortGarbage, "not a SQLite database"},
                      BadFile{"WrongSchema", WrongSchema, "unexpected schema (table 'scores')"},
                      BadFile{"WrongColumns", WrongColumns, "must have columns key, value"},
                      BadFile{"TextValue", TextValue, "under key 'player_gems_collected'"},
                      BadFile{"HugeValue", HugeValue, "not a 32-bit integer"},
                      BadFile{"ImpossibleVersion", ImpossibleVersion, "schema version 16777218"},
                      BadFile{"DamagedPage", DamagedPage, "failed its integrity check"},
                      BadFile{"ChangedValue", ChangedValue,
                              "changed record under key "
                              "'player_gems_collected'"},
                      BadFile{"RenamedKey", RenamedKey, "checksum does not match"},
                      BadFile{"NegativeGems", NegativeGems, "-32290: must not be negative"},
                      BadFile{"LostRecord", LostRecord, "records were lost or changed"},
                      BadFile{"Truncated", Truncated, ""},
                      BadFile{"GarbageLog", GarbageLog, "its log has a damaged header"},
                      BadFile{"BrokenLogHeader", BrokenLogHeader, "checksum mismatch"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(StorageSqliteTest, AnEarlierCorruptCopyIsNeverReplaced) {
  WriteBytes(File(), "first bad file");
  { SqlitePreferenceStore store(dir_.path(), Quick()); }
  // With 1 taken by the first opening and 2 by this file, the next free number is 3.
  WriteBytes(Aside(2), "someone else's file");
  WriteBytes(File(), "second bad file");

  SqlitePreferenceStore store(dir_.path(), Quick());
  EXPECT_EQ(store.MovedAsidePath(), Aside(3));
  EXPECT_EQ(ReadBytes(Aside(1)), "first bad file");
  EXPECT_EQ(ReadBytes(Aside(2)), "someone else's file");
  EXPECT_EQ(ReadBytes(Aside(3)), "second bad file");
}

TEST_F(StorageSqliteTest, AFolderInThePlaceOfTheFileIsMovedAside) {
  std::filesystem::create_directory(File());
  WriteBytes(File() / "note.txt", "keep me");

  SqlitePreferenceStore store(dir_.path(), Quick());
  EXPECT_THAT(log_.str(), HasSubstr(File().string()));
  // The folder is moved whole, with what it holds.
  EXPECT_EQ(ReadBytes(Aside(1) / "note.txt"), "keep me");
  EXPECT_TRUE(store.SetInt("current_level_index", 1));
}

// Another program in the middle of a write makes the file unreadable for a moment; that file is
// in use, not broken, and must stay where it is.
TEST_F(StorageSqliteTest, AFileLockedByAnotherProgramIsLeftInPlace) {
  ExecSql(File(),
          "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
          "WITHOUT ROWID; PRAGMA user_version = 1; INSERT INTO prefs VALUES ('Player_Speed', 2);");
  const std::string original = ReadBytes(File());
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // The file is not in WAL mode, so an exclusive transaction keeps readers out as well as writers.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 3;", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);

  // The store gives up after its short waits instead of treating the lock as damage.
  EXPECT_THROW(SqlitePreferenceStore(dir_.path(), Quick()), PreferenceStoreUnavailable);
  EXPECT_FALSE(std::filesystem::exists(Aside(1)));

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ReadBytes(File()), original);
  SqlitePreferenceStore store(dir_.path(), Quick());
  EXPECT_EQ(store.GetInt("Player_Speed"), 2);
}

// A copy of the game in a process of its own: it holds the data folder and runs `body` (none:
// only holds it) until it is killed. `body` calls its argument once it is under way.
class OtherGame {
 public:
  using Body = std::function<void(const std::function<void()>& ready)>;
  // The parent waits on a pipe until the child reports that it is under way. If the child dies
  // first, the last write end closes, read returns 0 and the constructor throws instead of
  // hanging.
  OtherGame(const std::filesystem::path& dir, const Body& body) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(fds[0]);
      // Taken before ready, so the folder is held by the time the parent goes on.
      DataFolderLock lock(dir);
      auto ready = [fd = fds[1]] {
        if (write(fd, "r", 1) != 1) _exit(4);
      };
      if (body) {
        body(ready);
      } else {
        ready();
      }
      // The child must not leave this block: it would go on running the parent's tests, and the
      // lock would be released.
      for (;;) pause();
    }
    // While the parent kept its own write end open, read could wait forever on a dead child.
    close(fds[1]);
    char byte = 0;
    const bool started = read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    if (!started) throw std::runtime_error("the other game did not start");
  }
  ~OtherGame() {
    // Waiting after the kill makes sure the child is gone, and its hold on the folder with it,
    // before the test goes on.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  OtherGame(const OtherGame&) = delete;
  OtherGame& operator=(const OtherGame&) = delete;

 private:
  pid_t pid_ = -1;
};

// A reader beside a game that commits without pause: every opening sees one whole commit.
TEST_F(StorageSqliteTest, AReaderBesideAWritingGameSeesWholeCommitsAndMovesNothing) {
  OtherGame game(dir_.path(), [this](const std::function<void()>& ready) {
    SqlitePreferenceStore store(dir_.path(), Quick());
    for (int n = 1;; ++n) {
      // The level always equals the gems; every third commit adds or changes a record as well,
      // so the number of records (part of the seal) changes too.
      PreferenceStore::Entries sets = {{"player_gems_collected", n}, {"current_level_index", n}};
      // Commit 3 adds artifact_3 and commit 123 changes it, as 123 % 40 is 3. After 120 commits
      // all 40 names exist, so from then on the number of records stays the same and their values
      // change.
      if (n % 3 == 0) sets.emplace_back("artifact_" + std::to_string(n % 40), n);
      if (!store.Commit(sets)) _exit(5);
      if (n == 1) ready();
    }
  });
  SqlitePreferenceStore::Options once = Quick();
  once.open_attempts = 1;  // any problem the reader thinks it sees fails the opening at once
  std::set<int> seen;
  for (int reading = 0; reading < 3000; ++reading) {
    try {
      SqlitePreferenceStore reader(dir_.path(), once);
      ASSERT_FALSE(reader.MovedAsidePath().has_value()) << "reading " << reading;
      const int gems = reader.GetInt("player_gems_collected");
      // The writer commits both keys with the same number each time, so a difference would mean a
      // reading of half a commit.
      ASSERT_EQ(reader.GetInt("current_level_index"), gems) << "reading " << reading;
      seen.insert(gems);
    } catch (const PreferenceStoreUnavailable& e) {
      FAIL() << "reading " << reading << ": " << e.what();
    }
  }
  // The readings fell among many commits, not on one resting state.
  EXPECT_GT(seen.size(), 100u);
  EXPECT_FALSE(std::filesystem::exists(Aside(1)));
}

struct Holder {
  const char* name;
  enum Who { kNobody, kThisProcess, kOtherProcess } who;
};
void PrintTo(const Holder& holder, std::ostream* out) { *out << holder.name; }

class StorageSqliteHolderTest : public StorageSqliteTest,
                                public ::testing::WithParamInterface<Holder> {};

// A damaged store is moved aside by whoever owns the folder (or when nobody does), never by a
// reader beside a running game.
TEST_P(StorageSqliteHolderTest, ADamagedStoreIsMovedOnlyByTheFoldersOwner) {
  WriteBytes(File(), "this is not a database");
  // Both live to the end of the test, so the folder stays held through the checks; when nobody
  // holds it both stay empty.
  std::optional<DataFolderLock> ours;
  std::optional<OtherGame> other;
  if (GetParam().who == Holder::kThisProcess) ours.emplace(dir_.path());
  if (GetParam().who == Holder::kOtherProcess) other.emplace(dir_.path(), nullptr);

  if (GetParam().who != Holder::kOtherProcess) {
    SqlitePreferenceStore store(dir_.path(), Quick());
    EXPECT_EQ(store.MovedAsidePath(), Aside(1));
    EXPECT_EQ(ReadBytes(Aside(1)), "this is not a database");
    return;
  }
  try {
    SqlitePreferenceStore store(dir_.path(), Quick());
    FAIL() << "opened a store beside the game that holds it";
  } catch (const PreferenceStoreUnavailable& e) {
    EXPECT_THAT(e.what(), HasSubstr("not a SQLite database"));
    EXPECT_THAT(e.what(), HasSubstr("a running copy of the game (process "));
    EXPECT_THAT(e.what(), HasSubstr("left as it is"));
  }
  EXPECT_EQ(ReadBytes(File()), "this is not a database");
  EXPECT_FALSE(std::filesystem::exists(Aside(1)));
}

INSTANTIATE_TEST_SUITE_P(Holders, StorageSqliteHolderTest,
                         ::testing::Values(Holder{"Nobody", Holder::kNobody},
                                           Holder{"ThisProcess", Holder::kThisProcess},
                                           Holder{"OtherProcess", Holder::kOtherProcess}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Going back to an older build must not cost the progress a newer one saved.
TEST_F(StorageSqliteTest, AStoreOfANewerVersionIsRefusedAndLeftUntouched) {
  CheckedStore(File());
  // An unknown table alone would count as damage, as in WrongSchema; the higher version has to be
  // judged first for the file to stay in place.
  ExecSql(File(), "CREATE TABLE achievements (name TEXT PRIMARY KEY); PRAGMA user_version = 3;");
  const std::string original = ReadBytes(File());
  try {
    SqlitePreferenceStore store(dir_.path(), Quick());
    FAIL() << "opened a store of a newer version";
  } catch (const PreferenceStoreUnavailable& e) {
    EXPECT_THAT(e.what(), HasSubstr(File().string()));
    EXPECT_THAT(e.what(), HasSubstr("newer version of the game (save format 3"));
    EXPECT_THAT(e.what(), HasSubstr("left as it is"));
  }
  EXPECT_EQ(ReadBytes(File()), original);
  EXPECT_FALSE(std::filesystem::exists(Aside(1)));
  EXPECT_EQ(log_.str(), "");
}

TEST_F(StorageSqliteTest, AMissingFolderIsAClearError) {
  try {
    SqlitePreferenceStore store(dir_.path() / "absent", Quick());
    FAIL() << "opened a store in a folder that does not exist";
  } catch (const std::runtime_error& e) {
    // The store does not create the folder itself; the message names the full path of the file it
    // could not open.
    EXPECT_THAT(e.what(), HasSubstr((dir_.path() / "absent" / "prefs.sqlite").string()));
  }
}

}  // namespace
}  // namespace delve::engine

namespace delve::engine {
namespace {

using storage_test::FaultyVfs;

// The version 1 layout, without a checksum column. It holds the same three records as
// CheckedStore, so kSaved fits both.
void OldStore(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 1; INSERT INTO prefs VALUES ('player_gems_collected', 478), "
      "('current_level_index', 2), ('Pickaxe_Speed', 3);");
}

// In the order List returns: by byte value, capitals first.
const PreferenceStore::Entries kSaved = {
    {"Pickaxe_Speed", 3}, {"current_level_index", 2}, {"player_gems_collected", 478}};

class StorageSqliteFaultTest : public StorageSqliteTest {
 protected:
  void SetUp() override { FaultyVfs::Install(); }
  // The fault settings are global, so a mode left on would reach into the next test.
  void TearDown() override { FaultyVfs::Reset(); }
};

TEST_F(StorageSqliteFaultTest, AnOldStoreIsUpgradedInPlaceOnce) {
  OldStore(File());
  {
    SqlitePreferenceStore store(dir_.path(), Quick());
    EXPECT_EQ(store.List(), kSaved);
    EXPECT_FALSE(store.MovedAsidePath().has_value());
  }
  // A plain connection looks past the store, to read the checksum that the upgrade wrote for one
  // of the old records.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT checksum FROM prefs WHERE key = 'Pickaxe_Speed'", -1,
                               &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(stmt, 0),
            SqlitePreferenceStore::RecordChecksum("Pickaxe_Speed", 3));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  SqlitePreferenceStore again(dir_.path(), Quick());
  EXPECT_EQ(again.List(), kSaved);
  EXPECT_EQ(log_.str(), "");
}

// Whichever single call fails while a good store is opened (or upgraded), the retry opens it
// whole: a passing error never costs the player the saved progress. A failed read comes back as
// the system's VFS returns it for EIO and for any other read error.
TEST_F(StorageSqliteFaultTest, OneFailedCallWhileOpeningNeverCostsAGoodStore) {
  // Each kind of store is opened once without faults to count its file calls, then again for each
  // call number and read error with that one call failing.
  const struct {
    const char* name;
    void (*make)(const std::filesystem::path&);
  } kinds[] = {{"an old store", OldStore},
               {"a closed store", [](const std::filesystem::path& f) { CheckedStore(f); }},
               {"a store with commits in its log", StoreWithLog}};
  for (const auto& kind : kinds) {
    storage_test::TempDir model;
    const std::filesystem::path model_file = model.path() / SqlitePreferenceStore::kFileName;
    kind.make(model_file);
    const std::string model_log = model_file.string() + "-wal";
    const std::string bytes = ReadBytes(model_file);
    const std::string log = std::filesystem::exists(model_log) ? ReadBytes(model_log) : "";
    // Starts each run from the same bytes: an opening may upgrade the file, fold in its log or
    // leave files beside it.
    auto place = [&] {
      std::filesystem::remove_all(dir_.path());
      std::filesystem::create_directory(dir_.path());
      WriteBytes(File(), bytes);
      if (!log.empty()) WriteBytes(Wal(), log);
    };
    place();
    FaultyVfs::Reset();
    PreferenceStore::Entries saved;
    {
      SqlitePreferenceStore counting(dir_.path(), Quick(FaultyVfs::kName));
      saved = counting.List();
    }
    // Read after the counting store has closed, so it covers closing as well. Numbers beyond the
    // opening's own calls simply pass without a fault.
    const int calls = FaultyVfs::Calls();
    // Guards against a loop that tests nothing, for example if the store's calls did not reach
    // FaultyVfs.
    ASSERT_GT(calls, 10);
    ASSERT_FALSE(saved.empty()) << kind.name;
    for (const int read_error : {FaultyVfs::kEio, FaultyVfs::kOtherRead}) {
      for (int nth = 1; nth <= calls; ++nth) {
        place();
        FaultyVfs::Reset(FaultyVfs::Mode::kOnce, nth, read_error);
        SqlitePreferenceStore store(dir_.path(), Quick(FaultyVfs::kName));
        // The fault is cleared before the checks and before the store closes, so it can strike
        // during the opening alone.
        FaultyVfs::Reset();
        SCOPED_TRACE(std::string(kind.name) + ", call " + std::to_string(nth) + " failing (" +
                     std::to_string(read_error) + " on a read)");
        EXPECT_EQ(store.List(), saved);
        EXPECT_FALSE(store.MovedAsidePath().has_value()) << log_.str();
        log_.clear();
      }
    }
  }
}

struct LastingFault {
  const char* name;
  FaultyVfs::Mode mode;
  const char* problem;
  // A store of the current version (already in WAL mode) rather than an old one.
  bool current = false;
};
void PrintTo(const LastingFault& fault, std::ostream* out) { *out << fault.name; }

class StorageSqliteLastingFaultTest : public StorageSqliteFaultTest,
                                      public ::testing::WithParamInterface<LastingFault> {};

// A problem that lasts is reported as what it is, and the file is left exactly as it was.
TEST_P(StorageSqliteLastingFaultTest, IsReportedAndTheFileIsLeftAlone) {
  if (GetParam().current) {
    CheckedStore(File());
  } else {
    OldStore(File());
  }
  const std::string original = ReadBytes(File());
  // The modes used here go on failing, unlike kOnce, so the store's retries cannot get past them.
  FaultyVfs::Reset(GetParam().mode);
  try {
    SqlitePreferenceStore store(dir_.path(), Quick(FaultyVfs::kName));
    FAIL() << "opened a store that cannot be used";
  } catch (const PreferenceStoreUnavailable& e) {
    EXPECT_THAT(e.what(), HasSubstr(File().string()));
    EXPECT_THAT(e.what(), HasSubstr(GetParam().problem));
    EXPECT_THAT(e.what(), HasSubstr("left as it is"));
  }
  FaultyVfs::Reset();
  EXPECT_EQ(ReadBytes(File()), original);
  EXPECT_FALSE(std::filesystem::exists(Aside(1)));
  // Without the fault, and through the system's VFS, the same file has to open with its records:
  // the refusal cost nothing.
  SqlitePreferenceStore store(dir_.path(), Quick());
  EXPECT_EQ(store.List(), kSaved);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StorageSqliteLastingFaultTest,
    ::testing::Values(LastingFault{"FullDisk", FaultyVfs::Mode::kFullDisk, "disk is full"},
                      LastingFault{"ReadOnlyFile", FaultyVfs::Mode::kReadOnly, "for writing"},
                      LastingFault{"Locked", FaultyVfs::Mode::kLockedAlways, "locked"},
                      LastingFault{"ReadsFail", FaultyVfs::Mode::kReadsFail,
                                   "disk I/O error: Input/output error"},
                      LastingFault{"FullDiskAtStart", FaultyVfs::Mode::kNoSpaceForShm,
                                   "cannot be opened: the disk is full", true},
                      LastingFault{"ReadOnlyFolder", FaultyVfs::Mode::kFolderReadOnly,
                                   "cannot be opened: permission denied"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(StorageSqliteFaultTest, WritesOnAFullDiskFailVisiblyAndChangeNothing) {
  CheckedStore(File());
  SqlitePreferenceStore store(dir_.path(), Quick(FaultyVfs::kName));
  // Set after the opening, so that the commit is what meets the full disk.
  FaultyVfs::Reset(FaultyVfs::Mode::kFullDisk);
  EXPECT_FALSE(store.Commit({{"player_gems_collected", 400}, {"Pickaxe_Speed", 4}}));
  EXPECT_TRUE(store.LastWriteFailed());
  EXPECT_THAT(store.LastError(), HasSubstr("full"));
  EXPECT_EQ(store.List(), kSaved);

  FaultyVfs::Reset();
  ASSERT_TRUE(store.SetInt("player_gems_collected", 479));
  EXPECT_FALSE(store.LastWriteFailed());
  SqlitePreferenceStore reopened(dir_.path(), Quick());
  // The failed batch wanted 400 and 4. Finding 479 and 3 shows that no part of it reached the file
  // with the later write.
  EXPECT_EQ(reopened.GetInt("player_gems_collected"), 479);
  EXPECT_EQ(reopened.GetInt("Pickaxe_Speed"), 3);
}

// A release of a lock the system refused (ENOLCK) leaves the lock held, and the connection that
// holds it can never take it again. Saving must neither stall on it nor stop working.
TEST_F(StorageSqliteFaultTest, ALockThatCouldNotBeReleasedNeverStallsOrStopsSaving) {
  // Which release fails: the read mark's update or the write lock, in the first writes after it.
  for (int nth = 1; nth <= 4; ++nth) {
    SCOPED_TRACE("release " + std::to_string(nth) + " refused");
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directory(dir_.path());
    {
      SqlitePreferenceStore store(dir_.path(), Quick(FaultyVfs::kName));
      // One write before the fault, so the releases counted from Reset on belong to ordinary saves
      // and not to the opening.
      ASSERT_TRUE(store.SetInt("player_gems_collected", 1));
      FaultyVfs::Reset(FaultyVfs::Mode::kUnlockFails, nth);
      for (int gems = 2; gems <= 5; ++gems) {
        // The total is never reset, so the difference is what this one save asked for.
        const long slept = FaultyVfs::SleptMicroseconds();
        EXPECT_TRUE(store.SetInt("player_gems_collected", gems)) << store.LastError();
        EXPECT_FALSE(store.LastWriteFailed());
        // The frame's write asks for a few milliseconds of waiting at most (SQLite's own retry
        // would ask for ten seconds).
        EXPECT_LE(FaultyVfs::SleptMicroseconds() - slept, 10'000) << "saving " << gems;
      }
      FaultyVfs::Reset();
    }
    SqlitePreferenceStore reopened(dir_.path(), Quick());
    EXPECT_EQ(reopened.GetInt("player_gems_collected"), 5);
  }
}

TEST_F(StorageSqliteTest, AValueNoWriteMayMakeIsRefused) {
  SqlitePreferenceStore store(dir_.path(), Quick());
  ASSERT_TRUE(store.SetInt("player_gems_collected", 10));
  // Pickaxe_Speed 1 would be fine alone; the batch stands or falls as a whole.
  EXPECT_FALSE(store.Commit({{"player_gems_collected", -5}, {"Pickaxe_Speed", 1}}));
  EXPECT_THAT(store.LastError(), HasSubstr("must not be negative"));
  EXPECT_TRUE(store.LastWriteFailed());
  EXPECT_THAT(store.List(), ElementsAre(Pair("player_gems_collected", 10)));
}

}  // namespace
}  // namespace delve::engine
