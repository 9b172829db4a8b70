/*
 * Logs a failed check with its place, then aborts if asked to.
 */
#include "engine/core/Check.h"

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace delve::engine::detail {

void CheckFailed(bool abort, bool* reported, const char* file, int line, std::string_view message) {
  // The once-only flag silences repeats only when not aborting.
  if (!abort && *reported) return;
  *reported = true;
  Log(LogLevel::kError, "check",
      std::string(file) + ":" + std::to_string(line) + ": " + std::string(message));
  if (abort) std::abort();
}

}  // namespace delve::engine::detail
