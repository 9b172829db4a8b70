#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/storage/PreferenceStore.h"

namespace delve::app {

// `delve prefs list | get KEY | set KEY VALUE | reset`; `args` follows the word "prefs".
// Returns the exit code: 0 done, 1 no such key or the store failed, 2 bad usage.
int RunPrefsCommand(const std::vector<std::string>& args, engine::PreferenceStore& store,
                    std::ostream& out, std::ostream& err);

}  // namespace delve::app
