#include <emscripten.h>

#include <deque>
#include <exception>
#include <utility>

#include "engine/audio/SoundMaking.h"

namespace delve::engine {
namespace {

// No threads here, and a sound made at its first Play would hold that frame up (the music takes
// a few hundred ms in wasm). So each sound is made in a task of its own between the page's frames,
// one at a time, in the order asked for; the page draws frames between them.
struct Job {
  std::promise<SoundTakes> done;
  std::function<SoundTakes()> make;
};

std::deque<Job>& Queue() {
  static std::deque<Job> queue;
  return queue;
}

bool scheduled = false;

void RunOne() {
  std::deque<Job>& queue = Queue();
  if (queue.empty()) return;
  Job job = std::move(queue.front());
  queue.pop_front();
  try {
    job.done.set_value(job.make());
  } catch (...) {
    job.done.set_exception(std::current_exception());
  }
}

void RunNextBetweenFrames(void*) {
  scheduled = false;
  RunOne();
  if (!Queue().empty()) {
    scheduled = true;
    emscripten_async_call(RunNextBetweenFrames, nullptr, 0);
  }
}

}  // namespace

std::future<SoundTakes> StartMakingSound(std::function<SoundTakes()> make) {
  Job job{{}, std::move(make)};
  std::future<SoundTakes> future = job.done.get_future();
  Queue().push_back(std::move(job));
  if (!scheduled) {
    scheduled = true;
    emscripten_async_call(RunNextBetweenFrames, nullptr, 0);
  }
  return future;
}

void FinishMakingSounds() {
  while (!Queue().empty()) RunOne();
}

}  // namespace delve::engine
