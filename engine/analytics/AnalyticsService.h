#pragma once
// The world's analytics: the two service clients, the outbox they write to and the sender that
// empties it. Until Open is called the clients write to an outbox in memory and nothing is sent.
// Once opened, only a service whose keys are set stores events.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/analytics/AnalyticsSender.h"
#include "engine/analytics/AnalyticsSettings.h"
#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/core/Subsystem.h"

namespace delve::engine {

class AnalyticsService : public Subsystem {
 public:
  explicit AnalyticsService(World& world);
  ~AnalyticsService() override;

  // The outbox in `dataDir` (memory when absent), and a sender for the configured services.
  // With analytics switched off nothing is stored. Throws std::runtime_error when the outbox
  // cannot be opened.
  void Open(const std::optional<std::filesystem::path>& dataDir, const AnalyticsSettings& settings,
            const SenderOptions& options = {}, size_t capacity = Outbox::kDefaultCapacity);
  // Ends the session, gives the sender a moment to post what waits, and stops it (what is unsent
  // stays in the outbox for the next run).
  void Close();
  void SetCloseGrace(std::chrono::milliseconds grace) { closeGrace_ = grace; }

  GameAnalyticsClient& gameAnalytics() { return *gameAnalytics_; }
  FacebookClient& facebook() { return *facebook_; }
  Outbox& outbox() { return *outbox_; }
  bool sending() const { return sender_ != nullptr; }

  void OnFrame(float dt) override;

 private:
  // `keepAll`: store every service's events, configured or not (the outbox in memory before Open).
  void Build(std::unique_ptr<Outbox> outbox, const AnalyticsSettings& settings,
             const SenderOptions& options, bool keepAll);

  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<AnalyticsSender> sender_;
  std::unique_ptr<GameAnalyticsClient> gameAnalytics_;
  std::unique_ptr<FacebookClient> facebook_;
  // Short: quitting never waits on a slow network; what is unsent goes on the next run.
  std::chrono::milliseconds closeGrace_{200};
};

}  // namespace delve::engine
