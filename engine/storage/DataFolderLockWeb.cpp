// In the browser the data folder belongs to the origin, shared by every tab: the page takes a Web
// Lock before the game starts (web/pre.js), and the game refuses to run when another tab has it.
#include <emscripten.h>

#include <stdexcept>

#include "engine/storage/DataFolderLock.h"

namespace delve::engine {
namespace {

// 1: this tab holds the lock; 0: another tab does; -1: the browser has no Web Locks (a page not
// served over https or localhost), so there is nothing to tell two tabs apart by.
// JavaScript: the C++ formatter would break its operators.
// clang-format off
EM_JS(int, delve_tab_lock_state, (), {
  return Module["delveTabLock"] == null ? -1 : Module["delveTabLock"];
});
// clang-format on

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& dataDir) {
  if (delve_tab_lock_state() == 0)
    throw DataFolderBusy(
        "the game is open elsewhere (another tab or window of this "
        "browser uses " +
        dataDir.string() + "); close it, then reload this page");
}

DataFolderLock::~DataFolderLock() = default;

// The tab lock keeps every other tab of this origin from running the game at all, and the browser
// has no separate commands that read the folder: nothing else can hold it.
std::optional<std::string> DataFolderLock::HolderElsewhere(const std::filesystem::path&) {
  return std::nullopt;
}

}  // namespace delve::engine
