#pragma once
// Where a sound's PCM is made: on a worker thread where the platform has threads, so no frame
// waits for it; where it has none (the browser build), in a task between frames, one sound at a
// time. The returned future is ready once the sound is made.
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

namespace delve::engine {

using SoundTakes = std::vector<std::vector<int16_t>>;

std::future<SoundTakes> StartMakingSound(std::function<SoundTakes()> make);

// Makes now whatever still waits for its turn between frames (a no-op where threads make them).
void FinishMakingSounds();

}  // namespace delve::engine
