/*
 * Resumes a routine and passes an exception from its body on to the caller.
 */
#include "engine/core/Routine.h"

namespace delve::engine {

void Routine::Resume() {
  if (Done()) return;
  handle_.resume();
  if (handle_.promise().error) {
    std::exception_ptr error = std::exchange(handle_.promise().error, nullptr);
    std::rethrow_exception(error);
  }
}

}  // namespace delve::engine
