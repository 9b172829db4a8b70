#pragma once
// The publisher's SDK as the game sees it: an initialised state with its notification, and the
// default analytics calls. One per world. Initialisation is asynchronous: it finishes on a frame,
// `initDelay` seconds of game time after the SDK was first used (0: on the first frame), so a
// scene that subscribes when it starts always hears it. Handlers that subscribe after it finished
// are not called. Every analytics call is recorded (name and arguments) so runs and tests can show
// what the game reported, and optionally echoed to a stream as it happens.
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Subsystem.h"

namespace delve::engine {

struct SdkCall {
  std::string name;
  std::vector<std::string> args;
  friend bool operator==(const SdkCall&, const SdkCall&) = default;
};

class PublisherSdk : public Subsystem {
 public:
  using Subsystem::Subsystem;

  // Before the first frame; a negative delay counts as 0.
  void SetInitDelay(float seconds) { initDelay_ = seconds > 0.0f ? seconds : 0.0f; }
  float initDelay() const { return initDelay_; }
  bool IsInitialized() const { return initialized_; }
  // Raised once, on the frame initialisation finishes.
  Event<> initialized;

  void GameplayStarted();
  void LevelStarted(const std::string& levelId);
  void LevelCompleted();
  void LevelFailed();
  void MainMenuLoaded();

  void Record(std::string name, std::vector<std::string> args = {});
  const std::vector<SdkCall>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // One line per call: "LevelStarted(1)".
  void Print(std::ostream& out) const;
  static std::string Format(const SdkCall& call);
  // Prints each call as it is made; nullptr stops.
  void SetEcho(std::ostream* out) { echo_ = out; }

  void OnFrame(float dt) override;

 private:
  std::vector<SdkCall> calls_;
  std::ostream* echo_ = nullptr;
  float initDelay_ = 0.0f;
  float elapsed_ = 0.0f;
  bool initialized_ = false;
};

}  // namespace delve::engine
