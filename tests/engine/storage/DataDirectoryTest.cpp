/*
 * Checks how the data folder is chosen from a flag and three environment variables, and that the
 * chosen folder gets created. The fixture clears the variables before each test, so the caller's
 * own settings cannot decide a result, and its destructor restores them. Expected paths lie inside
 * a temporary folder, and the resolver's answer is compared both as a path and on the disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "engine/storage/DataDirectory.h"
#include "tests/engine/storage/StorageFiles.h"

namespace delve::engine {
namespace {

using ::testing::HasSubstr;

// Sets the variables the resolver reads for one test, and puts the caller's back afterwards.
class StorageDataDirectoryTest : public ::testing::Test {
 protected:
  static constexpr const char* kVariables[] = {"DELVE_DATA_DIR", "XDG_DATA_HOME", "HOME"};

  // The value is copied into saved_ before unsetenv, which may invalidate getenv's pointer. A
  // variable that was not set gets no entry, and the destructor takes that as a reason to unset it
  // again.
  StorageDataDirectoryTest() {
    for (const char* name : kVariables) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
      unsetenv(name);
    }
  }
  ~StorageDataDirectoryTest() override {
    for (const char* name : kVariables) {
      auto it = saved_.find(name);
      if (it == saved_.end()) {
        unsetenv(name);
      } else {
        // The 1 allows overwriting, because the test may have left its own value in the variable.
        setenv(name, it->second.c_str(), 1);
      }
    }
  }
  std::string In(const std::string& relative) const { return (dir_.path() / relative).string(); }

  storage_test::TempDir dir_;
  std::map<std::string, std::string> saved_;
};

// One row of the table: nullopt means not given, for the flag and for each variable.
struct Case {
  const char* name;
  std::optional<std::string> flag;
  std::optional<std::string> delve_data_dir, xdg_data_home, home;
  std::string expected;
};

TEST_F(StorageDataDirectoryTest, PicksTheFirstGivenPlaceAndCreatesIt) {
  const std::string flag = In("flag"), env = In("env"), xdg = In("xdg"), home = In("home");
  const Case cases[] = {
      {"flag wins", flag, env, xdg, home, flag},
      {"env over xdg", std::nullopt, env, xdg, home, env},
      {"xdg over home", std::nullopt, std::nullopt, xdg, home, xdg + "/delve"},
      {"home last", std::nullopt, std::nullopt, std::nullopt, home, home + "/.local/share/delve"},
      {"empty env is unset", std::nullopt, "", xdg, home, xdg + "/delve"},
      {"relative xdg is ignored", std::nullopt, std::nullopt, "rel/xdg", home,
       home + "/.local/share/delve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Folders left by an earlier case would let the is_directory check pass without Resolve
    // creating anything.
    std::filesystem::remove_all(dir_.path() / "flag");
    std::filesystem::remove_all(dir_.path() / "env");
    std::filesystem::remove_all(dir_.path() / "xdg");
    std::filesystem::remove_all(dir_.path() / "home");
    auto set = [](const char* name, const std::optional<std::string>& value) {
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    };
    set("DELVE_DATA_DIR", c.delve_data_dir);
    set("XDG_DATA_HOME", c.xdg_data_home);
    set("HOME", c.home);

    std::filesystem::path resolved = DataDirectory::Resolve(c.flag);
    EXPECT_EQ(resolved, c.expected);
    EXPECT_TRUE(std::filesystem::is_directory(c.expected));
  }
}

TEST_F(StorageDataDirectoryTest, AnExistingFolderIsKept) {
  std::filesystem::create_directories(In("data"));
  storage_test::WriteBytes(In("data/prefs.sqlite"), "saved");
  EXPECT_EQ(DataDirectory::Resolve(In("data")), In("data"));
  EXPECT_EQ(storage_test::ReadBytes(In("data/prefs.sqlite")), "saved");
}

TEST_F(StorageDataDirectoryTest, AFolderThatCannotBeMadeIsAClearError) {
  storage_test::WriteBytes(In("file"), "not a folder");
  // The second path runs through a regular file, so its parent cannot become a folder either.
  for (const std::string& bad : {In("file"), In("file/delve")}) {
    try {
      DataDirectory::Resolve(bad);
      ADD_FAILURE() << "resolved " << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(bad));
    }
  }
  EXPECT_THROW(DataDirectory::Resolve(""), std::runtime_error);
  EXPECT_THROW(DataDirectory::Resolve(std::nullopt), std::runtime_error);  // nothing set at all
}

}  // namespace
}  // namespace delve::engine
