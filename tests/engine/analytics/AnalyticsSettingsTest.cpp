/*
 * Exercises loading analytics settings from a settings.json, overriding them from the environment
 * and flipping the enabled switch on disk. Each test works in the fixture's own temporary
 * directory: it writes a file, calls AnalyticsSettings::Load and checks the result, or parses the
 * raw JSON for what Load doesn't show. Load is expected to see the current file and environment on
 * every call, so tests rewrite the file between calls. Unacceptable values must throw
 * std::runtime_error, while loose file permissions only fill in a warning.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <tuple>

#include "engine/analytics/AnalyticsSettings.h"
#include "tests/support/TempDir.h"

namespace delve::engine {
namespace {

namespace fs = std::filesystem;

class AnalyticsSettingsTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a value left set would override game_key in
  // later tests. TearDown also runs after a failed assertion.
  void TearDown() override { ::unsetenv("DELVE_ANALYTICS_GAME_KEY"); }
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next Load. Rewriting replaces the contents but keeps an existing file's mode.
  void Write(const std::string& text) { std::ofstream(dir / "settings.json") << text; }
  // Must stay declared before dir, whose initializer calls temp_.path().
  delve::test_support::TempDir temp_{"analytics-settings"};
  fs::path dir = temp_.path();
};

TEST_F(AnalyticsSettingsTest, FileThenEnvironmentAndEachServiceNeedsAllItsValues) {
  EXPECT_FALSE(AnalyticsSettings::Load(dir).progressionConfigured()) << "no file: nothing set";
  Write(R"({"analytics": {"collector_url": "http://127.0.0.1:9", "game_key": "g1",
                          "secret_key": "s1", "app_id": "42"}})");
  AnalyticsSettings s = AnalyticsSettings::Load(dir);
  EXPECT_TRUE(s.enabled);
  EXPECT_TRUE(s.progressionConfigured());
  EXPECT_FALSE(s.appEventsConfigured()) << "app id without endpoint and client token";
  ::setenv("DELVE_ANALYTICS_GAME_KEY", "from-env", 1);
  // The file still holds "g1", so this shows that the environment wins.
  EXPECT_EQ(AnalyticsSettings::Load(dir).gameKey, "from-env");
}

TEST_F(AnalyticsSettingsTest, BadValuesNameTheFileAndTheKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"[1, 2]", "not a JSON object"},
      {R"({"analytics": 3})", "/analytics"},
      {R"({"analytics": {"colector_url": "http://x"}})", "colector_url"},
      {R"({"analytics": {"collector_url": "ftp://x"}})", "collector_url"},
      {R"({"analytics": {"collector_url": 7}})", "collector_url"},
      {R"({"analytics": {"game_key": "a/../b"}})", "game_key"},
      {R"({"analytics": {"enabled": "yes"}})", "enabled"},
      // Plain http would carry the keys in the clear past this machine.
      {R"({"analytics": {"collector_url": "http://collector.example"}})", "collector_url"},
      {R"({"analytics": {"app_events_url": "http://10.0.0.5:8080/x"}})", "app_events_url"},
      {R"({"analytics": {"collector_url": "http://localhost.evil.example"}})", "collector_url"},
      {R"({"analytics": {"collector_url": "http://127.0.0.1@evil.example"}})", "collector_url"},
      {R"({"analytics": {"collector_url": "http://[::2]:80"}})", "collector_url"},
      {R"({"analytics": {"collector_url": "https://"}})", "collector_url"},
  };
  for (const auto& [text, key] : cases) {
    Write(text);
    try {
      AnalyticsSettings::Load(dir);
      // Records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("settings.json"), std::string::npos) << message;
      EXPECT_NE(message.find(key), std::string::npos) << message;
    }
  }
}

TEST_F(AnalyticsSettingsTest, TheSwitchKeepsTheRestAndTheFileStaysPrivate) {
  Write(R"({"analytics": {"secret_key": "s1"}, "other": 1})");
  AnalyticsSettings::WriteEnabled(dir, false);
  const AnalyticsSettings s = AnalyticsSettings::Load(dir);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.secretKey, "s1");
  // Read as raw JSON because "other" lies outside the analytics section.
  const auto doc = nlohmann::json::parse(std::ifstream(dir / "settings.json"));
  EXPECT_EQ(doc.value("other", 0), 1);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "settings.json").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "a temporary file was left behind";
}

TEST_F(AnalyticsSettingsTest, PlainHttpIsTakenForThisMachineOnly) {
  for (const char* url : {"http://127.0.0.1:9", "http://127.8.9.10/x", "http://localhost:80",
                          "http://LOCALHOST", "http://[::1]:5000/", "https://collector.example"}) {
    Write(nlohmann::json{{"analytics", {{"collector_url", url}}}}.dump());
    EXPECT_EQ(AnalyticsSettings::Load(dir).collectorUrl, url);
  }
}

TEST_F(AnalyticsSettingsTest, KeysInAFileOthersCanReadAreWarnedAbout) {
  const std::string keys = R"({"analytics": {"secret_key": "s1"}})";
  // Group read alone (0640) is enough to warn; without a key in the file, even 0644 is not.
  const std::tuple<std::string, mode_t, bool> cases[] = {{keys, 0644, true},
                                                         {keys, 0640, true},
                                                         {keys, 0600, false},
                                                         {R"({"analytics": {}})", 0644, false}};
  for (const auto& [text, mode, warned] : cases) {
    Write(text);
    // Set explicitly, since the mode of a new file depends on the umask.
    ASSERT_EQ(::chmod((dir / "settings.json").c_str(), mode), 0);
    const std::string warning = AnalyticsSettings::Load(dir).warning;
    EXPECT_EQ(!warning.empty(), warned) << std::oct << mode << ": " << warning;
    if (warned) {
      EXPECT_NE(warning.find((dir / "settings.json").string()), std::string::npos);
    }
  }
}

// A linked settings file (kept elsewhere, say with the other keys) stays a link.
TEST_F(AnalyticsSettingsTest, TheSwitchWritesThroughALink) {
  fs::create_directories(dir / "keys");
  std::ofstream(dir / "keys" / "delve.json") << R"({"analytics": {"secret_key": "s1"}})";
  // A relative target resolves from the link's own directory, not the working directory.
  fs::create_symlink("keys/delve.json", dir / "settings.json");
  AnalyticsSettings::WriteEnabled(dir, false);
  // Renaming a new file over settings.json would replace the link and fail here.
  ASSERT_TRUE(fs::is_symlink(dir / "settings.json"));
  const auto doc = nlohmann::json::parse(std::ifstream(dir / "keys" / "delve.json"));
  // The default is the opposite of the expected value, so a missing key fails too.
  EXPECT_EQ(doc["analytics"].value("enabled", true), false);
  EXPECT_EQ(doc["analytics"].value("secret_key", ""), "s1");
  EXPECT_FALSE(AnalyticsSettings::Load(dir).enabled);
}

// User info, path and query can hold credentials; the port is kept.
TEST(EndpointForDisplay, ShowsOnlySchemeAndHost) {
  EXPECT_EQ(EndpointForDisplay("https://user:pw@api.example:8443/v2/key?x=1"),
            "https://api.example:8443");
  EXPECT_EQ(EndpointForDisplay("http://127.0.0.1:5000"), "http://127.0.0.1:5000");
}

}  // namespace
}  // namespace delve::engine
