/*
 * Supplies preference-store options whose check answers a negative value with an error text and
 * others with an empty string.
 */
#include "game/core/SavedValues.h"

namespace delve::game {

std::string CheckSavedValue(std::string_view, int value) {
  return value < 0 ? "must not be negative" : "";
}

engine::SqlitePreferenceStore::Options SavedProgressOptions() {
  engine::SqlitePreferenceStore::Options options;
  options.check = CheckSavedValue;
  return options;
}

}  // namespace delve::game
