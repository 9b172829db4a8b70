// The real program with system calls failing the way a failing disk makes them fail (strace's
// fault injection, on one file at a time): what the player is told and what stays on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/storage/SqlitePreferenceStore.h"
#include "tests/app/support/RunDelve.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using delve::testing_support::Result;
using delve::testing_support::RunDelve;
using testing::HasSubstr;
using testing::Not;

// strace, made to fail the `nth` call of `calls` on `path` with `error`. The leak check of a
// sanitizer build cannot run under a tracer, so it is off for the traced program.
std::string Failing(const fs::path& path, const std::string& calls, const std::string& error,
                    int nth) {
  return "LSAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P " + path.string() +
         " -e trace=" + calls + " -e inject=" + calls + ":error=" + error +
         ":when=" + std::to_string(nth);
}

class InjectedFault : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("strace -f -o /dev/null true >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "strace cannot trace here (not installed, or tracing is not allowed)";
    }
  }
  std::string Data() const { return (dir_ / "data").string(); }
  // A store as a killed game leaves it: its latest commits are only in its log.
  void StoreWithLog() {
    fs::remove_all(dir_ / "data");
    fs::create_directories(dir_ / "data");
    delve::test_support::TempDir elsewhere("fault-model");
    delve::engine::SqlitePreferenceStore store(elsewhere.path());
    for (int gems = 1; gems <= 30; ++gems) ASSERT_TRUE(store.SetInt("player_gems_collected", gems));
    fs::copy_file(store.FilePath(), dir_ / "data/prefs.sqlite");
    fs::copy_file(store.FilePath().string() + "-wal", dir_ / "data/prefs.sqlite-wal");
  }

  delve::test_support::TempDir temp_{"fault"};
  fs::path dir_ = temp_.path();
};

// The system's VFS turns EIO into SQLITE_IOERR_CORRUPTFS, and some reads into a "malformed"
// image: neither may cost the player the store.
TEST_F(InjectedFault, OneFailedReadNeverMovesTheStoreAside) {
  for (const char* file : {"prefs.sqlite", "prefs.sqlite-wal"}) {
    for (int nth = 1; nth <= 6; ++nth) {
      SCOPED_TRACE(std::string(file) + ": read " + std::to_string(nth) + " fails with EIO");
      StoreWithLog();
      const Result r = RunDelve("prefs get player_gems_collected --data-dir " + Data(),
                                Failing(dir_ / "data" / file, "pread64", "EIO", nth));
      EXPECT_EQ(r.exitCode, 0) << r.output;
      EXPECT_THAT(r.output, HasSubstr("30"));
      EXPECT_FALSE(fs::exists(dir_ / "data/prefs.sqlite.corrupt-1")) << r.output;
    }
  }
}

TEST_F(InjectedFault, AFailedLookAtTheDataFolderIsNamedAsWhatItIs) {
  fs::create_directories(dir_ / "data");
  // The folder is looked at twice before the store opens: once to make it, once to use it.
  for (int nth = 1; nth <= 2; ++nth) {
    SCOPED_TRACE("look " + std::to_string(nth) + " fails with EIO");
    const Result r = RunDelve("prefs list --data-dir " + Data(),
                              Failing(dir_ / "data", "newfstatat,statx", "EIO", nth));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Input/output error"));
    EXPECT_THAT(r.output, Not(HasSubstr("Not a directory")));
  }
}

}  // namespace
