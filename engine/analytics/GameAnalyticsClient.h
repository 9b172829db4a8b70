#pragma once
// The progression collector's client as the game calls it: initialise (which starts a session),
// then progression events. Events are written to the outbox in the collector's event format; the
// sender posts them. Calls before Initialize are dropped, as the service's own clients do.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/analytics/DeviceInfo.h"

namespace delve::engine {

class Outbox;

enum class GAProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };

class GameAnalyticsClient {
 public:
  static constexpr const char* kService = "progression";

  // `now` gives Unix seconds; `wake` tells the sender there is something new.
  GameAnalyticsClient(Outbox& outbox, bool enabled, DeviceInfo device, std::function<double()> now,
                      std::function<void()> wake);

  // Once: later calls do nothing.
  void Initialize();
  bool IsInitialized() const { return initialized_; }
  void NewProgressionEvent(GAProgressionStatus status, const std::string& progression01,
                           std::optional<int32_t> score = std::nullopt);
  // A session_end event with the session's length; at shutdown.
  void EndSession();

  const std::string& sessionId() const { return sessionId_; }
  int64_t sessionNum() const { return sessionNum_; }

 private:
  void Store(nlohmann::json event);

  Outbox& outbox_;
  bool enabled_;
  DeviceInfo device_;
  std::function<double()> now_;
  std::function<void()> wake_;
  bool initialized_ = false;
  bool sessionOpen_ = false;
  std::string userId_;
  std::string sessionId_;
  int64_t sessionNum_ = 0;
  double sessionStart_ = 0.0;
};

}  // namespace delve::engine
