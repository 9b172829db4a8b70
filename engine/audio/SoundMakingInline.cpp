#include "engine/audio/SoundMaking.h"

namespace delve::engine {

// No threads: an asynchronous std::async would never run here, and its future would block for
// ever when destroyed. The work waits for its first get() instead.
std::future<SoundTakes> StartMakingSound(std::function<SoundTakes()> make) {
  return std::async(std::launch::deferred, std::move(make));
}

}  // namespace delve::engine
