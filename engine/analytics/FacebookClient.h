#pragma once
// The app-events client as the game calls it: an initialisation that completes on a later frame
// and then calls its callback, an initialised state, app activations and named app events with
// parameters. Events go to the outbox in the endpoint's custom-event format; the sender posts them.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace delve::engine {

class Outbox;

class FacebookClient {
 public:
  static constexpr const char* kService = "app_events";
  static constexpr const char* kActivateApp = "fb_mobile_activate_app";

  FacebookClient(Outbox& outbox, bool enabled, std::function<double()> now,
                 std::function<void()> wake);

  bool IsInitialized() const { return initialized_; }
  // Each call's callback runs once, on the frame the initialisation completes (at once when it
  // already has).
  void Init(std::function<void()> onInitComplete);
  void ActivateApp();
  // `parameters`: a JSON object of the event's parameters.
  void LogAppEvent(const std::string& name, const nlohmann::json& parameters);

  // Frame hook: completes a pending initialisation.
  void Update();

 private:
  Outbox& outbox_;
  bool enabled_;
  std::function<double()> now_;
  std::function<void()> wake_;
  bool initialized_ = false;
  std::vector<std::function<void()>> pending_;
};

}  // namespace delve::engine
