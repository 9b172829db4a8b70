/*
 * Adds up frame time until the initialisation delay is reached, then raises its event once.
 * Separately, the reporting methods funnel through Record, which appends to the call list and
 * echoes the line when a stream is set.
 */
#include "engine/sdk/PublisherSdk.h"

#include <ostream>

namespace delve::engine {

void PublisherSdk::OnFrame(float dt) {
  if (initialized_) return;
  elapsed_ += dt;
  if (elapsed_ < initDelay_) return;
  // Set before raising, so handlers already see IsInitialized as true. With delay 0 the first
  // frame gets here, since an elapsed 0.016 is not below 0.
  initialized_ = true;
  initialized.Raise();
}

void PublisherSdk::GameplayStarted() { Record("GameplayStarted"); }
void PublisherSdk::LevelStarted(const std::string& levelId) { Record("LevelStarted", {levelId}); }
void PublisherSdk::LevelCompleted() { Record("LevelCompleted"); }
void PublisherSdk::LevelFailed() { Record("LevelFailed"); }
void PublisherSdk::MainMenuLoaded() { Record("MainMenuLoaded"); }

void PublisherSdk::Record(std::string name, std::vector<std::string> args) {
  calls_.push_back({std::move(name), std::move(args)});
  if (echo_ != nullptr) *echo_ << "sdk: " << Format(calls_.back()) << '\n';
}

std::string PublisherSdk::Format(const SdkCall& call) {
  std::string text = call.name + "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (i > 0) text += ", ";
    text += call.args[i];
  }
  return text + ")";
}

void PublisherSdk::Print(std::ostream& out) const {
  for (const SdkCall& call : calls_) out << Format(call) << '\n';
}

}  // namespace delve::engine
