#include "engine/platform/HeapPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace delve::engine {

void HeapPolicy::KeepFreedMemoryForFrames() {
#if defined(__GLIBC__)
  static const bool done = [] {
    // Free memory at the top of the heap is kept up to 32 MB, and the heap grows 4 MB at a time.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace delve::engine
