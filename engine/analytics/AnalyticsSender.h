#pragma once
// Posts what waits in the outbox, so the game never waits for the network: on a thread of its own
// (the desktop), or in the browser one request at a time through the page's fetch, its answers
// handled between frames on the page's one thread.
// Batches are deleted only once the collector accepted them (2xx); a 400 drops what the collector
// calls malformed (a batch is split to find it); a wrong signature (401), a 5xx or no answer keeps
// everything and retries later with a growing pause. The progression collector is asked first
// whether it takes events (init) and for its clock; nothing goes to a service whose settings are
// incomplete. Delivery status is written to the outbox for `delve analytics status`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
  size_t batchSize = 50;
  std::chrono::milliseconds firstRetry{2000};
  std::chrono::milliseconds maxRetry{300000};
  std::chrono::milliseconds idlePoll{5000};
  long connectTimeoutMs = 5000;
  long timeoutMs = 15000;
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
  // Gives the sender up to `limit` to post what waits (at exit); returns early once a pass found
  // nothing more it could send now.
  void Drain(std::chrono::milliseconds limit);
  // Ends the thread: a post under way is abandoned (its events stay in the outbox).
  void Stop();

 private:
  struct Channel {
    std::string service;
    std::chrono::steady_clock::time_point nextAttempt{};
    std::chrono::milliseconds retry{0};
    bool ready = false;     // progression: init answered and enabled
    bool disabled = false;  // progression: the collector said enabled=false
  };
  enum class Outcome { kAccepted, kMalformed, kRetry };

  void Run();
  // One attempt for the channel; returns true when it did work and may have more.
  bool Service(Channel& channel);
  bool InitProgression(Channel& channel);
  Outcome Post(Channel& channel, const std::vector<OutboxEvent>& batch);
  net::HttpRequest InitRequest() const;
  // The init call's answer: true when the channel may send.
  bool InitAnswered(Channel& channel, const net::HttpResponse& response);
  net::HttpRequest BatchRequest(const Channel& channel,
                                const std::vector<OutboxEvent>& batch) const;
  // The page's sender (AnalyticsSenderPage.cpp).
  void Pump();
  void Answered(size_t channel, bool init, const std::vector<OutboxEvent>& batch,
                const net::HttpResponse& response);
  void PumpIn(std::chrono::milliseconds delay);
  void ClearTimer();
  struct PageState;
  Outcome Classify(Channel& channel, long status, const std::string& error);
  std::string ProgressionBody(const std::vector<OutboxEvent>& batch) const;
  std::string AppEventsBody(const std::vector<OutboxEvent>& batch) const;
  void Failed(Channel& channel, const std::string& problem);
  void Succeeded(Channel& channel);
  void CountDropped(Channel& channel);

  Outbox& outbox_;
  AnalyticsSettings settings_;
  DeviceInfo device_;
  SenderOptions options_;
  std::vector<Channel> channels_;
  int64_t clockOffset_ = 0;  // collector's clock minus ours, seconds
  std::unique_ptr<net::HttpClient> http_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> idlePasses_{0};
  std::thread thread_;
  std::shared_ptr<PageState> page_;
};

}  // namespace delve::engine
