#pragma once
// Where analytics go and with which keys. Read from the data folder's settings.json
//   {"analytics": {"enabled": true, "collector_url": "...", "game_key": "...", "secret_key": "...",
//                  "app_events_url": "...", "app_id": "...", "client_token": "..."}}
// and from environment variables, which win over the file (DELVE_ANALYTICS_COLLECTOR_URL,
// _GAME_KEY, _SECRET_KEY, _APP_EVENTS_URL, _APP_ID, _CLIENT_TOKEN). A service without all of its
// values sends nothing. `enabled` is the player's switch and lives in the file only.
// The secret key and the client token are never printed: nothing here formats them.
#include <filesystem>
#include <optional>
#include <string>

namespace delve::engine {

struct AnalyticsSettings {
  bool enabled = true;
  std::string collectorUrl;
  std::string gameKey;
  std::string secretKey;
  std::string appEventsUrl;
  std::string appId;
  std::string clientToken;
  // Something to tell the player once, which does not stop analytics (keys in a file that other
  // users can read).
  std::string warning;

  bool progressionConfigured() const {
    return !collectorUrl.empty() && !gameKey.empty() && !secretKey.empty();
  }
  bool appEventsConfigured() const {
    return !appEventsUrl.empty() && !appId.empty() && !clientToken.empty();
  }

  static std::filesystem::path FilePath(const std::filesystem::path& dataDir);
  // `dataDir` absent: the environment only. Throws std::runtime_error naming the file, the key
  // and what is wrong.
  static AnalyticsSettings Load(const std::optional<std::filesystem::path>& dataDir);
  // Writes the player's switch into the file, keeping everything else in it (through a link, into
  // the file it points to); the new file is readable by its owner only from the start, since it
  // may hold keys.
  static void WriteEnabled(const std::filesystem::path& dataDir, bool enabled);
};

// "https://host:port" of a URL, without its path, query or any user name and password: what may
// be shown of an endpoint.
std::string EndpointForDisplay(const std::string& url);

}  // namespace delve::engine
