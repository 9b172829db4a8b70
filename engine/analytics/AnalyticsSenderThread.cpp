// The desktop's sender: a thread of its own that posts through blocking requests (libcurl).
#include <nlohmann/json.hpp>

#include "engine/analytics/AnalyticsSender.h"
#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/net/HttpClient.h"

namespace delve::engine {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

AnalyticsSender::AnalyticsSender(Outbox& outbox, AnalyticsSettings settings, DeviceInfo device,
                                 SenderOptions options)
    : outbox_(outbox),
      settings_(std::move(settings)),
      device_(std::move(device)),
      options_(options),
      http_(std::make_unique<net::HttpClient>()) {
  if (settings_.enabled && settings_.progressionConfigured())
    channels_.push_back({GameAnalyticsClient::kService});
  if (settings_.enabled && settings_.appEventsConfigured())
    channels_.push_back({FacebookClient::kService});
  if (!channels_.empty()) thread_ = std::thread([this] { Run(); });
}

AnalyticsSender::~AnalyticsSender() { Stop(); }

void AnalyticsSender::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void AnalyticsSender::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void AnalyticsSender::Drain(std::chrono::milliseconds limit) {
  if (!thread_.joinable()) return;
  const auto deadline = Clock::now() + limit;
  // Two idle passes after the first wake: the second one began after everything stored so far.
  const uint64_t start = idlePasses_.load();
  while (idlePasses_.load() < start + 2 && Clock::now() < deadline) {
    Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void AnalyticsSender::Run() {
  while (!stop_) {
    bool busy = false;
    for (Channel& channel : channels_) {
      if (stop_) return;
      if (Clock::now() >= channel.nextAttempt) busy = Service(channel) || busy;
    }
    if (busy) continue;
    ++idlePasses_;
    auto until = Clock::now() + options_.idlePoll;
    for (const Channel& channel : channels_) {
      if (channel.nextAttempt > Clock::now()) until = std::min(until, channel.nextAttempt);
    }
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, until, [this] { return woken_ || stop_.load(); });
    woken_ = false;
  }
}

bool AnalyticsSender::Service(Channel& channel) {
  if (channel.disabled) return false;
  const bool progression = channel.service == GameAnalyticsClient::kService;
  if (progression && !channel.ready && !InitProgression(channel)) return false;
  const std::vector<OutboxEvent> batch = outbox_.Peek(channel.service, options_.batchSize);
  if (batch.empty()) return false;
  switch (Post(channel, batch)) {
    case Outcome::kAccepted: {
      std::vector<int64_t> ids;
      for (const OutboxEvent& e : batch) ids.push_back(e.id);
      outbox_.Delete(ids);
      Succeeded(channel);
      return true;
    }
    case Outcome::kMalformed: {
      if (batch.size() == 1) {
        outbox_.Delete({batch.front().id});
        CountDropped(channel);
        return true;
      }
      // Find the malformed ones: each event of the batch on its own.
      for (const OutboxEvent& e : batch) {
        if (stop_) return false;
        const Outcome single = Post(channel, {e});
        if (single == Outcome::kRetry) return false;
        outbox_.Delete({e.id});
        if (single == Outcome::kAccepted) {
          Succeeded(channel);
        } else {
          CountDropped(channel);
        }
      }
      return true;
    }
    case Outcome::kRetry:
      return false;
  }
  return false;
}

bool AnalyticsSender::InitProgression(Channel& channel) {
  return InitAnswered(channel, http_->Post(InitRequest(), &stop_));
}

AnalyticsSender::Outcome AnalyticsSender::Post(Channel& channel,
                                               const std::vector<OutboxEvent>& batch) {
  const net::HttpResponse response = http_->Post(BatchRequest(channel, batch), &stop_);
  return Classify(channel, response.status, response.error);
}

}  // namespace delve::engine
