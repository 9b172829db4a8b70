#include "engine/analytics/AnalyticsService.h"

#include <chrono>

namespace delve::engine {
namespace {

double UnixSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

AnalyticsService::AnalyticsService(World& world) : Subsystem(world) {
  AnalyticsSettings nothing;
  Build(std::make_unique<Outbox>(std::nullopt), nothing, {});
}

AnalyticsService::~AnalyticsService() { Close(); }

void AnalyticsService::Open(const std::optional<std::filesystem::path>& dataDir,
                            const AnalyticsSettings& settings, const SenderOptions& options,
                            size_t capacity) {
  Close();
  Build(std::make_unique<Outbox>(dataDir, capacity), settings, options);
}

void AnalyticsService::Build(std::unique_ptr<Outbox> outbox, const AnalyticsSettings& settings,
                             const SenderOptions& options) {
  sender_.reset();
  gameAnalytics_.reset();
  facebook_.reset();
  outbox_ = std::move(outbox);
  const DeviceInfo device = DeviceInfo::Local();
  if (settings.enabled && (settings.progressionConfigured() || settings.appEventsConfigured()))
    sender_ = std::make_unique<AnalyticsSender>(*outbox_, settings, device, options);
  auto wake = [this] {
    if (sender_) sender_->Wake();
  };
  gameAnalytics_ =
      std::make_unique<GameAnalyticsClient>(*outbox_, settings.enabled, device, &UnixSeconds, wake);
  facebook_ = std::make_unique<FacebookClient>(*outbox_, settings.enabled, &UnixSeconds, wake);
}

void AnalyticsService::Close() {
  if (gameAnalytics_) gameAnalytics_->EndSession();
  if (sender_) {
    sender_->Drain(closeGrace_);
    sender_->Stop();
  }
}

void AnalyticsService::OnFrame(float) { facebook_->Update(); }

}  // namespace delve::engine
