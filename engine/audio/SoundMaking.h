#pragma once
// Where a sound's PCM is made: on a worker thread where the platform has threads, so no frame
// waits for it; where it has none (the browser build), when the sound is first needed. The
// returned future is ready, or deferred (made by the first get()), or still being made.
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

namespace delve::engine {

using SoundTakes = std::vector<std::vector<int16_t>>;

std::future<SoundTakes> StartMakingSound(std::function<SoundTakes()> make);

}  // namespace delve::engine
