/*
 * Treats the hub's differently typed events alike by visiting them through ForEach, so an event
 * added to the list needs no change here.
 */
#include "game/core/GameAction.h"

#include <utility>

namespace delve::game {

std::optional<engine::Subscription> GameAction::SubscribeByName(std::string_view name,
                                                                std::function<void()> handler) {
  std::optional<engine::Subscription> out;
  ForEach([&]<class... Args>(std::string_view n, Event<Args...>& event) {
    // Stopping at the first match also ensures that the handler, moved away below, is not used
    // twice.
    if (out || n != name) return;
    out = event.Subscribe(
        std::function<void(Args...)>([handler = std::move(handler)](Args...) { handler(); }));
  });
  return out;
}

std::vector<std::string_view> GameAction::Names() {
  std::vector<std::string_view> out;
  ForEach([&](std::string_view n, auto& /*event*/) { out.push_back(n); });
  return out;
}

void GameAction::ClearAll() {
  ForEach([](std::string_view /*name*/, auto& event) { event.Clear(); });
}

}  // namespace delve::game
