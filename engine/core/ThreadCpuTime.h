#pragma once
// CPU time the calling thread has used, in milliseconds: what a frame costs, apart from sleeps
// and from other threads and processes sharing the core.
#include <time.h>

namespace delve::engine {

inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace delve::engine
