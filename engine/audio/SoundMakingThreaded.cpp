#include "engine/audio/SoundMaking.h"

namespace delve::engine {

std::future<SoundTakes> StartMakingSound(std::function<SoundTakes()> make) {
  return std::async(std::launch::async, std::move(make));
}

void FinishMakingSounds() {}

}  // namespace delve::engine
