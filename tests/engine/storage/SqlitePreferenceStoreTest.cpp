#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

#include "engine/storage/SqlitePreferenceStore.h"
#include "tests/engine/storage/TempDir.h"

namespace delve::engine {
namespace {

using storage_test::ExecSql;
using storage_test::ReadBytes;
using storage_test::WriteBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

class StorageSqliteTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "prefs.sqlite"; }
  std::filesystem::path Aside(int n) const {
    return dir_.path() / ("prefs.sqlite.corrupt-" + std::to_string(n));
  }

  storage_test::TempDir dir_;
  std::ostringstream log_;
};

TEST_F(StorageSqliteTest, ANewInstanceReadsBackWhatWasWritten) {
  {
    SqlitePreferenceStore store(dir_.path(), log_);
    EXPECT_EQ(store.FilePath(), File());
    ASSERT_TRUE(store.SetInt("current_level_index", 2));
    ASSERT_TRUE(store.Commit({{"player_gems_collected", 120}, {"Pickaxe_Speed", 3}}));
    ASSERT_TRUE(store.SetInt("current_level_index", 5));
  }
  {
    SqlitePreferenceStore store(dir_.path(), log_);
    EXPECT_THAT(store.List(), ElementsAre(Pair("Pickaxe_Speed", 3), Pair("current_level_index", 5),
                                          Pair("player_gems_collected", 120)));
    ASSERT_TRUE(store.DeleteAll());
  }
  SqlitePreferenceStore store(dir_.path(), log_);
  EXPECT_THAT(store.List(), IsEmpty());
  EXPECT_FALSE(store.MovedAsidePath().has_value());
  EXPECT_EQ(log_.str(), "");
}

// A trigger stands in for a write that the disk refuses halfway through a batch.
TEST_F(StorageSqliteTest, AFailedWriteLeavesMemoryAndDiskUnchanged) {
  SqlitePreferenceStore store(dir_.path(), log_);
  ASSERT_TRUE(store.SetInt("player_gems_collected", 100));
  ExecSql(File(),
          "CREATE TRIGGER refuse BEFORE INSERT ON prefs WHEN NEW.key = 'Pickaxe_Penetration' "
          "BEGIN SELECT RAISE(ABORT, 'disk refused'); END;");

  // The gems are written first, so only a real rollback can undo them.
  EXPECT_FALSE(store.Commit({{"player_gems_collected", 40}, {"Pickaxe_Penetration", 1}}));
  EXPECT_THAT(store.LastError(), HasSubstr("Pickaxe_Penetration"));
  EXPECT_THAT(store.LastError(), HasSubstr(File().string()));
  EXPECT_THAT(store.LastError(), HasSubstr("disk refused"));
  EXPECT_EQ(log_.str(), store.LastError() + "\n");
  EXPECT_FALSE(store.SetInt("Pickaxe_Penetration", 1));
  EXPECT_THAT(store.List(), ElementsAre(Pair("player_gems_collected", 100)));

  // The store keeps working after a failure.
  ASSERT_TRUE(store.SetInt("player_gems_collected", 90));
  ExecSql(File(), "DROP TRIGGER refuse;");
  SqlitePreferenceStore reopened(dir_.path(), log_);
  EXPECT_THAT(reopened.List(), ElementsAre(Pair("player_gems_collected", 90)));
}

TEST_F(StorageSqliteTest, AValueSurvivesTheProcessBeingKilled) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::ostringstream child_log;
    SqlitePreferenceStore store(dir_.path(), child_log);
    bool ok = store.SetInt("current_level_index", 7) &&
              store.Commit({{"player_gems_collected", 33}, {"Player_Speed", 2}});
    if (ok) raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

  SqlitePreferenceStore store(dir_.path(), log_);
  EXPECT_THAT(store.List(), ElementsAre(Pair("Player_Speed", 2), Pair("current_level_index", 7),
                                        Pair("player_gems_collected", 33)));
  EXPECT_EQ(log_.str(), "");
}

struct BadFile {
  const char* name;
  // Makes the unusable file at the given path.
  void (*make)(const std::filesystem::path&);
  const char* problem;
};
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

void Garbage(const std::filesystem::path& file) {
  std::string bytes;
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
void TextValue(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 1; INSERT INTO prefs VALUES ('player_gems_collected', 'lots');");
}
void HugeValue(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 1; INSERT INTO prefs VALUES ('player_gems_collected', 1e12);");
}
void FutureVersion(const std::filesystem::path& file) {
  ExecSql(
      file,
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
      "PRAGMA user_version = 9;");
}
void DamagedPage(const std::filesystem::path& file) {
  {
    std::ostringstream quiet;
    SqlitePreferenceStore store(file.parent_path(), quiet);
    PreferenceStore::Entries many;
    for (int i = 0; i < 2000; ++i) many.emplace_back("artifact_" + std::to_string(i), i);
    if (!store.Commit(many)) throw std::runtime_error("fixture: " + store.LastError());
  }
  std::string bytes = ReadBytes(file);
  if (bytes.size() < 3 * 4096) throw std::runtime_error("fixture: store smaller than expected");
  for (size_t i = 4096 + 8; i < 4096 + 400; ++i) bytes[i] = '\x5a';
  WriteBytes(file, bytes);
}

class StorageSqliteBadFileTest : public StorageSqliteTest,
                                 public ::testing::WithParamInterface<BadFile> {};

TEST_P(StorageSqliteBadFileTest, IsKeptAsideIntactAndTheStoreStartsEmpty) {
  GetParam().make(File());
  const std::string original = ReadBytes(File());

  {
    SqlitePreferenceStore store(dir_.path(), log_);
    EXPECT_THAT(store.List(), IsEmpty());
    EXPECT_EQ(store.MovedAsidePath(), Aside(1));
    EXPECT_EQ(ReadBytes(Aside(1)), original);
    const std::string log = log_.str();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_THAT(log, HasSubstr(File().string()));
    EXPECT_THAT(log, HasSubstr(Aside(1).string()));
    EXPECT_THAT(log, HasSubstr(GetParam().problem));
    ASSERT_TRUE(store.SetInt("current_level_index", 1));
  }
  // The fresh store is a valid one: it opens again without complaint.
  log_.str("");
  SqlitePreferenceStore again(dir_.path(), log_);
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
                      BadFile{"FutureVersion", FutureVersion, "schema version 9"},
                      BadFile{"DamagedPage", DamagedPage, "failed its integrity check"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(StorageSqliteTest, AnEarlierCorruptCopyIsNeverReplaced) {
  WriteBytes(File(), "first bad file");
  { SqlitePreferenceStore store(dir_.path(), log_); }
  WriteBytes(Aside(2), "someone else's file");
  WriteBytes(File(), "second bad file");

  SqlitePreferenceStore store(dir_.path(), log_);
  EXPECT_EQ(store.MovedAsidePath(), Aside(3));
  EXPECT_EQ(ReadBytes(Aside(1)), "first bad file");
  EXPECT_EQ(ReadBytes(Aside(2)), "someone else's file");
  EXPECT_EQ(ReadBytes(Aside(3)), "second bad file");
}

TEST_F(StorageSqliteTest, AFolderInThePlaceOfTheFileIsMovedAside) {
  std::filesystem::create_directory(File());
  WriteBytes(File() / "note.txt", "keep me");

  SqlitePreferenceStore store(dir_.path(), log_);
  EXPECT_THAT(log_.str(), HasSubstr(File().string()));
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
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 3;", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);

  EXPECT_THROW(SqlitePreferenceStore(dir_.path(), log_), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(Aside(1)));

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ReadBytes(File()), original);
  SqlitePreferenceStore store(dir_.path(), log_);
  EXPECT_EQ(store.GetInt("Player_Speed"), 2);
}

TEST_F(StorageSqliteTest, AMissingFolderIsAClearError) {
  try {
    SqlitePreferenceStore store(dir_.path() / "absent", log_);
    FAIL() << "opened a store in a folder that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr((dir_.path() / "absent" / "prefs.sqlite").string()));
  }
}

}  // namespace
}  // namespace delve::engine
