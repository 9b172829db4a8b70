#pragma once
// Reporting a programmer error (a call that breaks its contract, not bad input):
//
//   if (!DELVE_CHECK(layer >= 0 && layer < kLayerCount, "SetLayer: no layer " + ...)) return;
//
// DELVE_CHECK(condition, message) is true when the condition holds. When it does not, a debug
// build (or any build with DELVE_CHECKS_ABORT=1) prints the message with the place and aborts; a
// release build logs it once per call site and yields false, so the caller returns safely. The
// message is only built on failure.
#include <string>
#include <string_view>

#ifndef DELVE_CHECKS_ABORT
#ifdef NDEBUG
#define DELVE_CHECKS_ABORT 0
#else
#define DELVE_CHECKS_ABORT 1
#endif
#endif

namespace delve::engine::detail {
// Logs "file:line: message"; aborts when `abort` is set. `reported` guards the once-only log.
void CheckFailed(bool abort, bool* reported, const char* file, int line, std::string_view message);
}  // namespace delve::engine::detail

#define DELVE_CHECK(condition, message)                                                       \
  ((condition) ? true : ([&]() -> bool {                                                      \
    static bool delve_check_reported = false;                                                 \
    ::delve::engine::detail::CheckFailed(DELVE_CHECKS_ABORT, &delve_check_reported, __FILE__, \
                                         __LINE__, std::string(message));                     \
    return false;                                                                             \
  }()))
