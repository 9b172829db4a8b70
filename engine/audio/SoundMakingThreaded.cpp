#include "engine/audio/SoundMaking.h"
#include "engine/platform/ThreadPriority.h"

namespace delve::engine {

std::future<SoundTakes> StartMakingSound(std::function<SoundTakes()> make) {
  // The sounds are asked for while the first frames are made; they have a second or more before
  // the mine plays one, so they give way to the frames.
  return std::async(std::launch::async, [make = std::move(make)] {
    ThreadPriority::LowerThisThreadForBackgroundWork();
    return make();
  });
}

void FinishMakingSounds() {}

}  // namespace delve::engine
