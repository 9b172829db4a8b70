// Arbitrary bytes as the saved progress file (and, after a "\n--wal--\n" line, as its log): the
// store either opens, or keeps the file aside and starts empty. A store it opened holds no value
// the game could not have written, takes a write, and opens again with it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "game/core/SavedValues.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "delve-fuzz-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

void Write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

delve::engine::SqlitePreferenceStore::Options Options() {
  auto options = delve::game::SavedProgressOptions();
  options.open_attempts = 1;
  options.busy_timeout = std::chrono::milliseconds(0);
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using delve::engine::SqlitePreferenceStore;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Folder(), ec)) fs::remove_all(entry.path(), ec);
  const fs::path file = Folder() / SqlitePreferenceStore::kFileName;
  constexpr std::string_view kSeparator = "\n--wal--\n";
  const size_t split = bytes.find(kSeparator);
  Write(file, bytes.substr(0, split));
  if (split != std::string_view::npos) {
    Write(file.string() + "-wal", bytes.substr(split + kSeparator.size()));
  }
  // A damaged file is expected here: its notice is not the finding.
  const delve::engine::LogCapture quiet([](auto...) {});
  try {
    int gems = 0;
    {
      SqlitePreferenceStore store(Folder(), Options());
      for (const auto& [key, value] : store.List()) {
        if (!delve::game::CheckSavedValue(key, value).empty()) std::abort();
      }
      gems = store.GetInt("player_gems_collected") + 1;
      if (gems < 0) gems = 0;
      if (!store.SetInt("player_gems_collected", gems)) std::abort();
    }
    SqlitePreferenceStore again(Folder(), Options());
    if (again.MovedAsidePath() || again.GetInt("player_gems_collected") != gems) std::abort();
  } catch (const delve::engine::PreferenceStoreUnavailable&) {
    // A passing problem: the file must be as it was given.
  }
  return 0;
}
