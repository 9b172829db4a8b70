// The browser's sender: no threads. One request at a time goes out through the page's fetch; its
// answer is handled on the page's thread between frames, with the desktop sender's rules: a batch
// is deleted once accepted, a 400 on a batch sends its events one by one to find the malformed
// ones, anything else keeps everything and retries after a growing pause.
#include <emscripten/eventloop.h>

#include <algorithm>
#include <memory>

#include "engine/analytics/AnalyticsSender.h"
#include "engine/analytics/FacebookClient.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/net/FetchPost.h"

namespace delve::engine {

using Clock = std::chrono::steady_clock;

struct AnalyticsSender::PageState {
  AnalyticsSender* sender = nullptr;  // null once the sender stopped: late answers are dropped
  bool inFlight = false;
  long timer = 0;             // the pump's pending timeout, 0 when none
  void* timerHold = nullptr;  // what that timeout keeps alive (freed when it is cleared)
  // Per channel: how many events are still to go one by one after a 400 on their batch.
  std::vector<size_t> split;
};

AnalyticsSender::AnalyticsSender(Outbox& outbox, AnalyticsSettings settings, DeviceInfo device,
                                 SenderOptions options)
    : outbox_(outbox),
      settings_(std::move(settings)),
      device_(std::move(device)),
      options_(options) {
  if (settings_.enabled && settings_.progressionConfigured())
    channels_.push_back({GameAnalyticsClient::kService});
  if (settings_.enabled && settings_.appEventsConfigured())
    channels_.push_back({FacebookClient::kService});
  page_ = std::make_shared<PageState>();
  page_->sender = this;
  page_->split.assign(channels_.size(), 0);
  if (!channels_.empty()) PumpIn(std::chrono::milliseconds(0));
}

AnalyticsSender::~AnalyticsSender() { Stop(); }

void AnalyticsSender::Stop() {
  stop_ = true;
  if (!page_) return;
  ClearTimer();
  page_->sender = nullptr;
}

void AnalyticsSender::ClearTimer() {
  if (page_->timer == 0) return;
  emscripten_clear_timeout(page_->timer);
  page_->timer = 0;
  delete static_cast<std::shared_ptr<PageState>*>(page_->timerHold);
  page_->timerHold = nullptr;
}

void AnalyticsSender::Wake() {
  if (stop_ || channels_.empty() || page_->inFlight) return;
  PumpIn(std::chrono::milliseconds(0));
}

// The page never waits: what is not sent stays in the outbox for the next visit.
void AnalyticsSender::Drain(std::chrono::milliseconds) {}

void AnalyticsSender::PumpIn(std::chrono::milliseconds delay) {
  using Hold = std::shared_ptr<PageState>;
  ClearTimer();
  // The timer holds the state, not the sender: a stopped sender's timer finds no one.
  auto* hold = new Hold(page_);
  page_->timerHold = hold;
  page_->timer = emscripten_set_timeout(
      [](void* user) {
        std::unique_ptr<Hold> held(static_cast<Hold*>(user));
        PageState& page = **held;
        page.timer = 0;
        page.timerHold = nullptr;
        if (page.sender != nullptr) page.sender->Pump();
      },
      static_cast<double>(delay.count()), hold);
}

void AnalyticsSender::Pump() {
  if (stop_ || page_->inFlight) return;
  const auto now = Clock::now();
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& channel = channels_[i];
    if (channel.disabled || now < channel.nextAttempt) continue;
    const bool progression = channel.service == GameAnalyticsClient::kService;
    const bool init = progression && !channel.ready;
    std::vector<OutboxEvent> batch;
    if (!init) {
      batch = outbox_.Peek(channel.service, page_->split[i] > 0 ? 1 : options_.batchSize);
      if (batch.empty()) continue;
    }
    const net::HttpRequest request = init ? InitRequest() : BatchRequest(channel, batch);
    page_->inFlight = true;
    std::shared_ptr<PageState> state = page_;
    net::FetchPost(request, [state, i, init, batch](const net::HttpResponse& response) {
      state->inFlight = false;
      if (state->sender != nullptr) state->sender->Answered(i, init, batch, response);
    });
    return;
  }
  // Nothing to send now: look again when the next channel is due, or at the idle poll.
  ++idlePasses_;
  auto until = now + options_.idlePoll;
  for (const Channel& channel : channels_) {
    if (!channel.disabled && channel.nextAttempt > now)
      until = std::min(until, channel.nextAttempt);
  }
  PumpIn(std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
}

void AnalyticsSender::Answered(size_t index, bool init, const std::vector<OutboxEvent>& batch,
                               const net::HttpResponse& response) {
  Channel& channel = channels_[index];
  size_t& split = page_->split[index];
  if (init) {
    InitAnswered(channel, response);
  } else {
    switch (Classify(channel, response.status, response.error)) {
      case Outcome::kAccepted: {
        std::vector<int64_t> ids;
        for (const OutboxEvent& e : batch) ids.push_back(e.id);
        outbox_.Delete(ids);
        Succeeded(channel);
        split -= std::min(split, batch.size());
        break;
      }
      case Outcome::kMalformed:
        if (batch.size() == 1) {
          outbox_.Delete({batch.front().id});
          CountDropped(channel);
          split -= std::min<size_t>(split, 1);
        } else {
          split = batch.size();  // find the malformed ones: each event of the batch on its own
        }
        break;
      case Outcome::kRetry:
        break;  // Failed() set when to try again
    }
  }
  PumpIn(std::chrono::milliseconds(0));
}

}  // namespace delve::engine
