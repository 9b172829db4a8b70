// Built with DELVE_CHECKS_ABORT=0: a check as a release build has it, in every build.
#include <string>

#include "engine/core/Check.h"

namespace delve::engine {

bool ReleaseCheck(int value) { return DELVE_CHECK(value > 0, "value " + std::to_string(value)); }

}  // namespace delve::engine
