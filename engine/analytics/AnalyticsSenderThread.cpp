// The desktop's sender: a thread per service, each posting through blocking requests (libcurl) of
// its own, so that a collector that hangs holds back only its own events.
#include <thread>

#include "engine/analytics/AnalyticsSender.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/net/HttpClient.h"

namespace delve::engine {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// One service's thread and the HTTP client it posts through. The worker at index i serves
// channels_[i].
struct AnalyticsSender::Worker {
  net::HttpClient http;
  bool woken = false;  // under the sender's mutex_
  // Atomic because Drain reads it without holding the mutex.
  std::atomic<uint64_t> idlePasses{0};
  std::thread thread;
};

AnalyticsSender::AnalyticsSender(Outbox& outbox, AnalyticsSettings settings, DeviceInfo device,
                                 SenderOptions options)
    : outbox_(outbox),
      settings_(std::move(settings)),
      device_(std::move(device)),
      options_(options),
      channels_(ConfiguredChannels(settings_)) {
  for (Channel& channel : channels_) channel.timeoutMs = options_.timeoutMs;
  // All workers are in place before the first thread starts: Run reads workers_[index], and a
  // push_back at that moment could move the vector's storage.
  for (size_t i = 0; i < channels_.size(); ++i) workers_.push_back(std::make_unique<Worker>());
  for (size_t i = 0; i < channels_.size(); ++i)
    workers_[i]->thread = std::thread([this, i] { Run(i); });
}

AnalyticsSender::~AnalyticsSender() { Stop(); }

void AnalyticsSender::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a worker cannot test the wait's predicate, miss the flag, and
    // fall asleep just after the notify.
    stop_ = true;
  }
  wake_.notify_all();
  // Every client is interrupted before the first join, so the threads wind down side by side and
  // not one after another.
  for (auto& worker : workers_) worker->http.Interrupt();
  for (auto& worker : workers_) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

void AnalyticsSender::Wake() {
  {
    std::lock_guard lock(mutex_);
    for (auto& worker : workers_) worker->woken = true;
  }
  wake_.notify_all();
}

void AnalyticsSender::Drain(std::chrono::milliseconds limit) {
  // Stopped threads add no idle passes, so waiting for them would only use up the limit.
  if (workers_.empty() || stop_) return;
  const auto deadline = Clock::now() + limit;
  // Two idle passes of each service after the first wake: the second one began after everything
  // stored so far.
  std::vector<uint64_t> start;
  for (auto& worker : workers_) start.push_back(worker->idlePasses.load());
  auto drained = [&] {
    for (size_t i = 0; i < workers_.size(); ++i) {
      // With a start of 7 the count must reach 9: pass 8 may have looked at the outbox before the
      // last event was stored, pass 9 cannot have. A service waiting for its nextAttempt counts
      // idle passes too, so a back-off does not hold Drain for the whole limit.
      if (workers_[i]->idlePasses.load() < start[i] + 2) return false;
    }
    return true;
  };
  while (!drained() && Clock::now() < deadline) {
    // Repeated on each turn because Run clears the flag after a pass; after a single wake the
    // second pass could wait for the whole idlePoll.
    Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void AnalyticsSender::Run(size_t index) {
  Channel& channel = channels_[index];
  Worker& worker = *workers_[index];
  while (!stop_) {
    if (Clock::now() >= channel.nextAttempt && Service(channel, worker.http)) continue;
    ++worker.idlePasses;
    auto until = Clock::now() + options_.idlePoll;
    if (channel.nextAttempt > Clock::now()) until = std::min(until, channel.nextAttempt);
    std::unique_lock lock(mutex_);
    // The flag keeps a wake that came while Service was busy and nobody was waiting on the
    // condition; the wait then returns at once.
    wake_.wait_until(lock, until, [&] { return worker.woken || stop_.load(); });
    worker.woken = false;
  }
}

// Takes a channel one step further. True makes Run call again at once, false makes it wait. Events
// leave the outbox only once they are accepted or found malformed, so a retry finds them still
// stored.
bool AnalyticsSender::Service(Channel& channel, net::HttpClient& http) {
  if (channel.disabled || stop_) return false;
  const bool progression = channel.service == GameAnalyticsClient::kService;
  if (progression && !channel.ready &&
      !InitAnswered(channel, http.Post(InitRequest(channel), &stop_)))
    return false;
  if (!ForgetLeftovers(channel)) return false;
  const std::vector<OutboxEvent> batch = NextBatch(channel, options_.batchSize);
  if (batch.empty()) return false;
  switch (Judge(channel, batch, http.Post(BatchRequest(channel, batch), &stop_))) {
    case Outcome::kAccepted: {
      std::vector<int64_t> ids;
      for (const OutboxEvent& e : batch) ids.push_back(e.id);
      Succeeded(channel);
      return Forget(channel, ids);
    }
    case Outcome::kMalformed: {
      if (batch.size() == 1) {
        CountDropped(channel);
        return Forget(channel, {batch.front().id});
      }
      // Find the malformed ones: each event of the batch on its own.
      for (const OutboxEvent& e : batch) {
        if (stop_) return false;
        const Outcome single = Judge(channel, {e}, http.Post(BatchRequest(channel, {e}), &stop_));
        // Events already judged are gone from the outbox by now and the rest stay. If the second
        // of three is malformed, the first and third are accepted, the second is counted as
        // dropped, and all three are forgotten.
        if (single == Outcome::kRetry) return false;
        if (single == Outcome::kAccepted) {
          Succeeded(channel);
        } else {
          CountDropped(channel);
        }
        if (!Forget(channel, {e.id})) return false;
      }
      return true;
    }
    case Outcome::kRetry:
      return false;
  }
  return false;
}

}  // namespace delve::engine
