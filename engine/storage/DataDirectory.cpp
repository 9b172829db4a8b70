/*
 * Picks the data folder from an ordered list of candidates, creates it, and checks that the result
 * is a folder. The first usable candidate is final: if it cannot be created, Resolve throws and
 * does not try the next.
 */
#include "engine/storage/DataDirectory.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace delve::engine {
namespace {

std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::filesystem::path Choose(const std::optional<std::string>& flag_value) {
  // An empty flag is an error, unlike an empty variable, which Env turns into unset and so skips.
  if (flag_value) {
    if (flag_value->empty()) throw std::runtime_error("--data-dir needs a folder, got ''");
    return *flag_value;
  }
  if (auto dir = Env("DELVE_DATA_DIR")) return *dir;
  // A relative XDG_DATA_HOME such as "data" fails the test, and the choice falls through to HOME.
  if (auto xdg = Env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "delve";
  }
  if (auto home = Env("HOME")) return std::filesystem::path(*home) / ".local" / "share" / "delve";
  throw std::runtime_error(
      "no data folder: pass --data-dir DIR or set DELVE_DATA_DIR, XDG_DATA_HOME or HOME");
}

}  // namespace

std::filesystem::path DataDirectory::Resolve(std::optional<std::string> flag_value) {
  std::filesystem::path dir = Choose(flag_value);
  std::error_code ec;
  // A folder that already exists is not an error here, so repeated starts pass.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    throw std::runtime_error("cannot create the data folder '" + dir.string() +
                             "': " + ec.message());
  }
  // is_directory answers false on a failed look as well: the failure is the cause to name.
  const std::filesystem::file_status status = std::filesystem::status(dir, ec);
  if (ec) {
    throw std::runtime_error("cannot use the data folder '" + dir.string() + "': " + ec.message());
  }
  if (!std::filesystem::is_directory(status)) {
    throw std::runtime_error("cannot use the data folder '" + dir.string() +
                             "': it is not a folder");
  }
  return dir;
}

}  // namespace delve::engine
