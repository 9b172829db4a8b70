#pragma once
// Posts what waits in the outbox, so the game never waits for the network: each service on a thread
// of its own (the desktop), so that one collector hanging never holds the other back; or in the
// browser through the page's fetch, one request per service at a time, its answers handled between
// frames on the page's one thread.
// Batches are deleted as soon as the collector accepted them (2xx), before the next one is sent; a
// batch that got no acceptance is sent again as it was (same events, same order), with a longer
// timeout after one that got no answer. A 400 drops what the collector calls malformed (a batch is
// split to find it); the app-events service's refusal of its token or permissions, a wrong
// signature (401), a 5xx or no answer keep everything and retry later with a growing pause. The
// progression collector is asked first whether it takes events (init) and for its clock; nothing
// goes to a service whose settings are incomplete. Delivery status is written to the outbox for
// `delve analytics status`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/analytics/AnalyticsSettings.h"
#include "engine/analytics/DeviceInfo.h"

namespace delve::engine {

class Outbox;
struct OutboxEvent;
namespace net {
class HttpClient;
struct HttpRequest;
struct HttpResponse;
}  // namespace net

struct SenderOptions {
  // Small batches: a kill between a collector's acceptance and the delete that follows it re-sends
  // at most this many events of a service.
  size_t batchSize = 5;
  std::chrono::milliseconds firstRetry{2000};
  std::chrono::milliseconds maxRetry{300000};
  std::chrono::milliseconds idlePoll{5000};
  long connectTimeoutMs = 5000;
  long timeoutMs = 15000;
  // A request that got no answer in time is sent again with four times the time, up to this: a
  // collector slower than the first timeout gets each event at most twice.
  long maxTimeoutMs = 120000;
  bool gzip = true;
};

class AnalyticsSender {
 public:
  AnalyticsSender(Outbox& outbox, AnalyticsSettings settings, DeviceInfo device,
                  SenderOptions options = {});
  ~AnalyticsSender();
  AnalyticsSender(const AnalyticsSender&) = delete;
  AnalyticsSender& operator=(const AnalyticsSender&) = delete;

  // Something new waits: look now rather than at the next poll.
  void Wake();
  // Gives the sender up to `limit` to post what waits (at exit); returns early once a pass of
  // every service found nothing more it could send now.
  void Drain(std::chrono::milliseconds limit);
  // Ends the sending at once: posts under way are abandoned (their events stay in the outbox).
  void Stop();

 private:
  struct Channel {
    std::string service;
    std::chrono::steady_clock::time_point nextAttempt{};
    std::chrono::milliseconds retry{0};
    long timeoutMs = 0;
    bool ready = false;     // progression: init answered and enabled
    bool disabled = false;  // progression: the collector said enabled=false
    // The batch last sent without an acceptance: the next attempt sends these events again,
    // rather than whatever is oldest by then.
    std::vector<int64_t> unconfirmed;
    // Events the collector took whose delete failed (another program holds the outbox): they are
    // deleted before anything else is sent, never sent again.
    std::vector<int64_t> undeleted;
  };
  enum class Outcome { kAccepted, kMalformed, kRetry };
  struct Worker;

  // The services whose settings are complete, in the order they are served.
  static std::vector<Channel> ConfiguredChannels(const AnalyticsSettings& settings);
  void Run(size_t index);
  // One attempt for the channel; returns true when it did work and may have more.
  bool Service(Channel& channel, net::HttpClient& http);
  net::HttpRequest InitRequest(const Channel& channel) const;
  // The init call's answer: true when the channel may send.
  bool InitAnswered(Channel& channel, const net::HttpResponse& response);
  // Up to `limit` events to post next: the unconfirmed batch while any of it is left.
  std::vector<OutboxEvent> NextBatch(Channel& channel, size_t limit);
  net::HttpRequest BatchRequest(const Channel& channel, const std::vector<OutboxEvent>& batch);
  // Judges the answer to a batch and keeps the unconfirmed batch as the outcome says.
  Outcome Judge(Channel& channel, const std::vector<OutboxEvent>& batch,
                const net::HttpResponse& response);
  // The page's sender (AnalyticsSenderPage.cpp).
  void Pump();
  void Answered(size_t channel, bool init, const std::vector<OutboxEvent>& batch,
                const net::HttpResponse& response);
  void PumpIn(std::chrono::milliseconds delay);
  void ClearTimer();
  struct PageState;
  Outcome Classify(Channel& channel, const net::HttpResponse& response);
  std::string ProgressionBody(const std::vector<OutboxEvent>& batch) const;
  std::string AppEventsBody(const std::vector<OutboxEvent>& batch);
  const std::string& AnonId();
  // Deletes what the collector is done with (accepted or dropped); false, with the ids kept for a
  // later try and the problem noted, when the outbox could not.
  bool Forget(Channel& channel, const std::vector<int64_t>& ids);
  // The delete a failed Forget left: true once nothing is left to delete.
  bool ForgetLeftovers(Channel& channel);
  void Failed(Channel& channel, const std::string& problem);
  void Succeeded(Channel& channel);
  void CountDropped(Channel& channel);

  Outbox& outbox_;
  AnalyticsSettings settings_;
  DeviceInfo device_;
  SenderOptions options_;
  std::vector<Channel> channels_;
  // The progression collector's clock minus ours, seconds; 0 while its init answer gave no
  // believable one.
  std::atomic<int64_t> clockOffset_{0};
  std::string anonId_;  // app events: the install's anonymous id, read or made on first use

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::vector<std::unique_ptr<Worker>> workers_;
  std::shared_ptr<PageState> page_;
};

}  // namespace delve::engine
