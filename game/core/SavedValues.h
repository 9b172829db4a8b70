#pragma once

#include <string>
#include <string_view>

#include "engine/storage/SqlitePreferenceStore.h"

namespace delve::game {

// Every saved value is a count, a level, an index or a found-flag: none is ever negative. What is
// wrong with `value` under `key`, or empty.
std::string CheckSavedValue(std::string_view key, int value);

// The player's store in `data_dir`, checking every value it reads and writes.
engine::SqlitePreferenceStore::Options SavedProgressOptions();

}  // namespace delve::game
