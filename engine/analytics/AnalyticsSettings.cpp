#include "engine/analytics/AnalyticsSettings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace delve::engine {
namespace {

using nlohmann::json;

struct Key {
  const char* name;
  const char* env;
  std::string AnalyticsSettings::*field;
  bool url;
};

constexpr Key kKeys[] = {
    {"collector_url", "DELVE_ANALYTICS_COLLECTOR_URL", &AnalyticsSettings::collectorUrl, true},
    {"game_key", "DELVE_ANALYTICS_GAME_KEY", &AnalyticsSettings::gameKey, false},
    {"secret_key", "DELVE_ANALYTICS_SECRET_KEY", &AnalyticsSettings::secretKey, false},
    {"app_events_url", "DELVE_ANALYTICS_APP_EVENTS_URL", &AnalyticsSettings::appEventsUrl, true},
    {"app_id", "DELVE_ANALYTICS_APP_ID", &AnalyticsSettings::appId, false},
    {"client_token", "DELVE_ANALYTICS_CLIENT_TOKEN", &AnalyticsSettings::clientToken, false},
};

bool IsHttpUrl(const std::string& url) {
  return (url.rfind("http://", 0) == 0 && url.size() > 7) ||
         (url.rfind("https://", 0) == 0 && url.size() > 8);
}

// Keys go into URL paths and headers: no separators, spaces or control characters.
bool IsPlainToken(const std::string& value) {
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7f || c == '/' || c == '?' || c == '#' || c == '%' || c == '|')
      return false;
  }
  return true;
}

void Check(const std::string& where, const Key& key, const std::string& value) {
  if (value.empty()) return;
  if (key.url && !IsHttpUrl(value))
    throw std::runtime_error(where + ": " + key.name + " must be an http:// or https:// URL");
  if (!key.url && !IsPlainToken(value))
    throw std::runtime_error(where + ": " + key.name +
                             " may not hold spaces, control characters or / ? # % |");
}

json ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return json::object();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    throw std::runtime_error(file.string() + ": not a JSON object");
  return doc;
}

}  // namespace

std::filesystem::path AnalyticsSettings::FilePath(const std::filesystem::path& dataDir) {
  return dataDir / "settings.json";
}

AnalyticsSettings AnalyticsSettings::Load(const std::optional<std::filesystem::path>& dataDir) {
  AnalyticsSettings settings;
  if (dataDir) {
    const auto file = FilePath(*dataDir);
    const json doc = ReadFile(file);
    if (doc.contains("analytics")) {
      const json& a = doc["analytics"];
      if (!a.is_object())
        throw std::runtime_error(file.string() + ": /analytics: expected an object");
      for (auto it = a.begin(); it != a.end(); ++it) {
        const std::string where = file.string() + ": /analytics/" + it.key();
        if (it.key() == "enabled") {
          if (!it->is_boolean()) throw std::runtime_error(where + ": expected true or false");
          settings.enabled = it->get<bool>();
          continue;
        }
        const Key* key = nullptr;
        for (const Key& k : kKeys) {
          if (it.key() == k.name) key = &k;
        }
        if (key == nullptr) throw std::runtime_error(where + ": unknown setting");
        if (!it->is_string()) throw std::runtime_error(where + ": expected a string");
        settings.*(key->field) = it->get<std::string>();
        Check(file.string() + ": /analytics", *key, settings.*(key->field));
      }
    }
  }
  for (const Key& key : kKeys) {
    const char* value = std::getenv(key.env);
    if (value == nullptr || *value == '\0') continue;
    settings.*(key.field) = value;
    Check(key.env, key, value);
  }
  return settings;
}

void AnalyticsSettings::WriteEnabled(const std::filesystem::path& dataDir, bool enabled) {
  const auto file = FilePath(dataDir);
  json doc = ReadFile(file);
  if (!doc.contains("analytics") || !doc["analytics"].is_object())
    doc["analytics"] = json::object();
  doc["analytics"]["enabled"] = enabled;
  const auto temp = file.string() + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << '\n';
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temp);
  }
  ::chmod(temp.c_str(), S_IRUSR | S_IWUSR);
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) throw std::runtime_error("cannot replace " + file.string() + ": " + ec.message());
}

std::string EndpointForDisplay(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return "(not a URL)";
  size_t start = scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  return url.substr(0, start) + authority;
}

}  // namespace delve::engine
