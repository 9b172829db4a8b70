#include "engine/platform/ThreadPriority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace delve::engine {

bool ThreadPriority::LowerThisThreadForBackgroundWork() {
#if defined(__linux__)
  // Linux keeps a nice value per thread: given the thread's id, setpriority changes that thread
  // alone, not the frame loop's.
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, thread, 19) == 0;
#else
  return false;
#endif
}

}  // namespace delve::engine
