// The browser's sender: no threads. Each service has at most one request out at a time through the
// page's fetch, the two independently of each other; answers are handled on the page's thread
// between frames, with the desktop sender's rules: a batch is deleted once accepted, a 400 on a
// batch sends its events one by one to find the malformed ones, anything else keeps everything
// and sends the same batch again after a growing pause.
#include <emscripten/eventloop.h>

#include <algorithm>
#include <memory>

#include "engine/analytics/AnalyticsSender.h"
#include "engine/analytics/GameAnalyticsClient.h"
#include "engine/analytics/Outbox.h"
#include "engine/net/FetchPost.h"

namespace delve::engine {

using Clock = std::chrono::steady_clock;

struct AnalyticsSender::Worker {};  // the page has no threads: workers_ stays empty

struct AnalyticsSender::PageState {
  AnalyticsSender* sender = nullptr;  // null once the sender stopped: late answers are dropped
  std::vector<bool> inFlight;         // per channel
  long timer = 0;                     // the pump's pending timeout, 0 when none
  void* timerHold = nullptr;          // what that timeout keeps alive (freed when it is cleared)
  // Per channel: how many events are still to go one by one after a 400 on their batch.
  std::vector<size_t> split;
};

AnalyticsSender::AnalyticsSender(Outbox& outbox, AnalyticsSettings settings, DeviceInfo device,
                                 SenderOptions options)
    : outbox_(outbox),
      settings_(std::move(settings)),
      device_(std::move(device)),
      options_(options),
      channels_(ConfiguredChannels(settings_)) {
  page_ = std::make_shared<PageState>();
  page_->sender = this;
  page_->split.assign(channels_.size(), 0);
  page_->inFlight.assign(channels_.size(), false);
  for (Channel& channel : channels_) channel.timeoutMs = options_.timeoutMs;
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
  if (stop_ || channels_.empty()) return;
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
  if (stop_) return;
  const auto now = Clock::now();
  for (size_t i = 0; i < channels_.size(); ++i) {
    Channel& channel = channels_[i];
    if (page_->inFlight[i] || channel.disabled || now < channel.nextAttempt) continue;
    const bool progression = channel.service == GameAnalyticsClient::kService;
    const bool init = progression && !channel.ready;
    std::vector<OutboxEvent> batch;
    if (!init) {
      if (!ForgetLeftovers(channel)) continue;
      batch = NextBatch(channel, page_->split[i] > 0 ? 1 : options_.batchSize);
      if (batch.empty()) continue;
    }
    const net::HttpRequest request = init ? InitRequest(channel) : BatchRequest(channel, batch);
    page_->inFlight[i] = true;
    std::shared_ptr<PageState> state = page_;
    net::FetchPost(request, [state, i, init, batch](const net::HttpResponse& response) {
      state->inFlight[i] = false;
      if (state->sender != nullptr) state->sender->Answered(i, init, batch, response);
    });
  }
  // A channel waiting for its answer is pumped again by it; the others are looked at again when
  // the next of them is due, or at the idle poll.
  auto until = now + options_.idlePoll;
  bool idle = false;
  for (size_t i = 0; i < channels_.size(); ++i) {
    const Channel& channel = channels_[i];
    if (page_->inFlight[i] || channel.disabled) continue;
    idle = true;
    if (channel.nextAttempt > now) until = std::min(until, channel.nextAttempt);
  }
  if (idle) PumpIn(std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
}

void AnalyticsSender::Answered(size_t index, bool init, const std::vector<OutboxEvent>& batch,
                               const net::HttpResponse& response) {
  Channel& channel = channels_[index];
  size_t& split = page_->split[index];
  if (init) {
    InitAnswered(channel, response);
  } else {
    switch (Judge(channel, batch, response)) {
      case Outcome::kAccepted: {
        std::vector<int64_t> ids;
        for (const OutboxEvent& e : batch) ids.push_back(e.id);
        Succeeded(channel);
        Forget(channel, ids);
        split -= std::min(split, batch.size());
        break;
      }
      case Outcome::kMalformed:
        if (batch.size() == 1) {
          CountDropped(channel);
          Forget(channel, {batch.front().id});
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
