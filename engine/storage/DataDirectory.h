#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace delve::engine {

// The per-user folder for saved data.
class DataDirectory {
 public:
  // The first of: `flag_value` (--data-dir DIR), $DELVE_DATA_DIR, $XDG_DATA_HOME/delve,
  // $HOME/.local/share/delve. Empty variables count as unset, and so does a relative
  // XDG_DATA_HOME, as the XDG rules ask. Creates the folder. Throws std::runtime_error naming the
  // folder if it cannot be created, or if no candidate is set at all.
  static std::filesystem::path Resolve(std::optional<std::string> flag_value);
};

}  // namespace delve::engine
