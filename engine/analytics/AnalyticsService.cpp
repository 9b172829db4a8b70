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
  // Before Open, the clients write to memory only, and every event can be looked at there.
  AnalyticsSettings nothing;
  Build(std::make_unique<Outbox>(std::nullopt), nothing, {}, true);
}

AnalyticsService::~AnalyticsService() { Close(); }

void AnalyticsService::Open(const std::optional<std::filesystem::path>& dataDir,
                            const AnalyticsSettings& settings, const SenderOptions& options,
                            size_t capacity) {
  Close();
  Build(std::make_unique<Outbox>(dataDir, capacity), settings, options, false);
}

void AnalyticsService::Build(std::unique_ptr<Outbox> outbox, const AnalyticsSettings& settings,
                             const SenderOptions& options, bool keepAll) {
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
  // A service without its keys could never send what it stored: it stores nothing, and leaves the
  // outbox's room to the other.
  gameAnalytics_ = std::make_unique<GameAnalyticsClient>(
      *outbox_, settings.enabled && (keepAll || settings.progressionConfigured()), device,
      &UnixSeconds, wake);
  facebook_ = std::make_unique<FacebookClient>(
      *outbox_, settings.enabled && (keepAll || settings.appEventsConfigured()), &UnixSeconds,
      wake);
}

void AnalyticsService::Close() {
  if (gameAnalytics_) gameAnalytics_->EndSession();
  // The session's end (or any event) may wait in memory while a sender's write holds the file:
  // stored now it can still go, and stored once the senders stopped it is kept for the next run.
  if (outbox_) outbox_->Flush();
  if (sender_) {
    sender_->Drain(closeGrace_);
    sender_->Stop();
  }
  if (outbox_) outbox_->Flush();
}

void AnalyticsService::OnFrame(float) {
  facebook_->Update();
  // Events another program kept from the file wait in memory until it is free again.
  if (outbox_->Flush() > 0 && sender_) sender_->Wake();
}

}  // namespace delve::engine
