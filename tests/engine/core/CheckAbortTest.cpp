// Built with DELVE_CHECKS_ABORT=1: a check as a debug build has it.
#include "engine/core/Check.h"

namespace delve::engine {

bool AbortingCheck(bool condition) { return DELVE_CHECK(condition, "aborting check"); }

}  // namespace delve::engine
