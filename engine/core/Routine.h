#pragma once
// Waiting routines on C++20 coroutines. A component starts one with StartRoutine; the body runs at
// once up to its first wait, then the world resumes it from its frame loop:
//
//   Routine Blink() {
//     co_await WaitFrames(1);
//     co_await WaitSeconds(0.5f);  // game time
//   }
//
// A routine belongs to the component that started it and ends, unfinished, with that component's
// object (destroyed or deactivated).
#include <coroutine>
#include <exception>
#include <utility>

namespace delve::engine {

struct RoutineWait {
  enum class Kind { kNone, kFrames, kSeconds };
  Kind kind = Kind::kNone;
  int frames = 0;
  float seconds = 0.0f;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  // Runs the body up to its next wait; rethrows what the body threw.
  void Resume();

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = wait; }
  void await_resume() const noexcept {}
};

// Resumes `frames` frames later (1 = next frame).
inline WaitAwaiter WaitFrames(int frames = 1) {
  return {{RoutineWait::Kind::kFrames, frames < 1 ? 1 : frames, 0.0f}};
}
// Resumes in the first frame whose game time is at least `seconds` after the wait began.
inline WaitAwaiter WaitSeconds(float seconds) {
  return {{RoutineWait::Kind::kSeconds, 0, seconds}};
}

}  // namespace delve::engine
