#pragma once
// The publisher's SDK as the game sees it: its default analytics calls. Until the real client is
// linked in, every call is recorded (name and arguments) so runs and tests can show what the game
// reported, and optionally echoed to a stream as it happens.
#include <iosfwd>
#include <string>
#include <vector>

namespace delve::engine {

struct SdkCall {
  std::string name;
  std::vector<std::string> args;
  friend bool operator==(const SdkCall&, const SdkCall&) = default;
};

class PublisherSdk {
 public:
  static PublisherSdk& Instance();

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

 private:
  std::vector<SdkCall> calls_;
  std::ostream* echo_ = nullptr;
};

}  // namespace delve::engine
