/*
 * Loads the analytics settings, checks them, and rewrites the player's switch. Load takes the JSON
 * file first and the environment second, both through the kKeys table, so a variable replaces the
 * file's value. Each value is checked as soon as it is set, so a bad one in the file throws even
 * when a variable would have replaced it. WriteEnabled changes the parsed document and swaps the
 * whole file, without checking the other settings.
 */
#include "engine/analytics/AnalyticsSettings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace delve::engine {
namespace {

using nlohmann::json;

// Ties a setting's JSON name and environment variable to the member that stores it. `url` selects
// which of Check's two rule sets applies.
struct Key {
  const char* name;
  const char* env;
  std::string AnalyticsSettings::*field;
  bool url;
};

// A string setting needs a row here to be read at all: Load refuses names in the file that are not
// in this table, apart from "enabled".
constexpr Key kKeys[] = {
    {"collector_url", "DELVE_ANALYTICS_COLLECTOR_URL", &AnalyticsSettings::collectorUrl, true},
    {"game_key", "DELVE_ANALYTICS_GAME_KEY", &AnalyticsSettings::gameKey, false},
    {"secret_key", "DELVE_ANALYTICS_SECRET_KEY", &AnalyticsSettings::secretKey, false},
    {"app_events_url", "DELVE_ANALYTICS_APP_EVENTS_URL", &AnalyticsSettings::appEventsUrl, true},
    {"app_id", "DELVE_ANALYTICS_APP_ID", &AnalyticsSettings::appId, false},
    {"client_token", "DELVE_ANALYTICS_CLIENT_TOKEN", &AnalyticsSettings::clientToken, false},
};

// The host of "scheme://[user@]host[:port][/...]", brackets of an IPv6 literal removed.
std::string HostOf(const std::string& url) {
  // The URL must contain "://"; Check calls this only after it has seen the scheme. Without it,
  // npos + 3 would wrap round to 2 and cut at the wrong place.
  const size_t start = url.find("://") + 3;
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    // An unclosed bracket gives an empty host, which Check refuses.
    return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

// Plain http keeps the keys off the network only when the collector is on this machine.
bool IsLoopbackHost(std::string host) {
  // Host names ignore case. The unsigned char parameter matters because tolower is undefined for
  // negative values.
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (host == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;  // 127.0.0.0/8
  in6_addr v6{};
  // Comparing the parsed bytes accepts every spelling of the address, such as "0:0:0:0:0:0:0:1"
  // for "::1".
  return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 &&
         std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

// Keys go into URL paths and headers: no separators, spaces or control characters.
bool IsPlainToken(const std::string& value) {
  for (const char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // The two range tests refuse control characters, the space, DEL and all bytes outside ASCII;
    // the latter would be negative where char is signed.
    if (u <= ' ' || u >= 0x7f || c == '/' || c == '?' || c == '#' || c == '%' || c == '|')
      return false;
  }
  return true;
}

void Check(const std::string& where, const Key& key, const std::string& value) {
  // Empty means not configured, which is allowed.
  if (value.empty()) return;
  if (key.url) {
    const bool https = value.rfind("https://", 0) == 0;
    const bool http = value.rfind("http://", 0) == 0;
    if ((!https && !http) || HostOf(value).empty())
      throw std::runtime_error(where + ": " + key.name +
                               " must be an https:// URL (http:// only to this machine)");
    if (http && !IsLoopbackHost(HostOf(value)))
      throw std::runtime_error(where + ": " + key.name +
                               ": plain http:// is taken only for this machine (localhost, "
                               "127.x.x.x, ::1); use https:// so that the keys are encrypted");
  }
  if (!key.url && !IsPlainToken(value))
    throw std::runtime_error(where + ": " + key.name +
                             " may not hold spaces, control characters or / ? # % |");
}

json ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened reads as an empty object, so a first run without settings gets
  // the defaults. A file that opens but is empty is not JSON and throws below.
  if (!in) return json::object();
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    throw std::runtime_error(file.string() + ": not a JSON object");
  return doc;
}

// Keys in a file that other users of the machine can read are as good as published.
std::string ExposedWarning(const std::filesystem::path& file, const json& doc) {
  struct stat st {};
  // Mode 0644 has the group and other read bits and goes on to the key check; 0600 returns here
  // without a warning.
  if (::stat(file.c_str(), &st) != 0 || (st.st_mode & (S_IRGRP | S_IROTH)) == 0) return {};
  const auto it = doc.find("analytics");
  if (it == doc.end() || !it->is_object()) return {};
  if (!it->contains("secret_key") && !it->contains("client_token")) return {};
  char mode[8];
  // The mask drops the file type bits: 0100644 prints as "0644", which fits the buffer with its
  // terminator.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return file.string() + " holds analytics keys and other users can read it (mode " + mode +
         "); make it private: chmod 600 " + file.string();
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
    settings.warning = ExposedWarning(file, doc);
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
        // An unknown name is an error, so a misspelt key is reported instead of silently leaving
        // its service unconfigured.
        if (key == nullptr) throw std::runtime_error(where + ": unknown setting");
        if (!it->is_string()) throw std::runtime_error(where + ": expected a string");
        settings.*(key->field) = it->get<std::string>();
        Check(file.string() + ": /analytics", *key, settings.*(key->field));
      }
    }
  }
  for (const Key& key : kKeys) {
    const char* value = std::getenv(key.env);
    // A variable that is set but empty leaves the file's value in place; it cannot be used to
    // clear a setting.
    if (value == nullptr || *value == '\0') continue;
    settings.*(key.field) = value;
    Check(key.env, key, value);
  }
  return settings;
}

void AnalyticsSettings::WriteEnabled(const std::filesystem::path& dataDir, bool enabled) {
  std::filesystem::path file = FilePath(dataDir);
  std::error_code ec;
  // A linked settings file stays linked: the change goes to the file it points to.
  if (std::filesystem::is_symlink(file, ec)) {
    // Renaming onto the link would replace the link itself. With the target's path, the temporary
    // file also lies next to the target.
    file = std::filesystem::weakly_canonical(file, ec);
    if (ec)
      throw std::runtime_error("cannot follow " + FilePath(dataDir).string() + ": " + ec.message());
  }
  json doc = ReadFile(file);
  // Anything but an object is replaced, since indexing a string or number by name would throw.
  if (!doc.contains("analytics") || !doc["analytics"].is_object())
    doc["analytics"] = json::object();
  doc["analytics"]["enabled"] = enabled;
  const std::string text = doc.dump(2) + "\n";
  // The file may hold keys: the new copy is private from its first byte, and replaces the old
  // one in a single rename so that a crash leaves one or the other whole.
  std::string temp = file.string() + ".XXXXXX";
  // mkstemp fills in the X's inside `temp`, which names the real file from here on. It lies in the
  // target's folder because rename cannot cross file systems.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw std::runtime_error("cannot write " + temp + ": " + std::strerror(errno));
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    // write may take only part of the text, so the loop carries on from `done`. An interrupted
    // call is repeated and not treated as a failure.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  ok = ok && ::fsync(fd) == 0;
  // Saved now because close and unlink may change errno before the message is built.
  const int error = errno;
  // close stands on the left so that it runs even when an earlier step failed; the other way
  // round, the descriptor would leak.
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot write " + temp + ": " + std::strerror(error));
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot replace " + file.string() + ": " + std::strerror(renameError));
  }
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
