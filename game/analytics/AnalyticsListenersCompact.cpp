/*
 * Owns a list of listeners and replays each level event to them one after another within the
 * caller's call.
 */
#include "game/analytics/AnalyticsListenersCompact.h"

namespace delve::game::CustomAnalytics {

void AnalyticsListenersCompact::AddListener(std::unique_ptr<IAnalyticsListener> listener) {
  // The null check lets the loops below dereference every entry; code that pushes into the public
  // vector directly must keep that rule.
  if (listener) analyticsListeners.push_back(std::move(listener));
}

void AnalyticsListenersCompact::OnLevelStart(engine::World& world, int32_t levelId) {
  for (const auto& listener : analyticsListeners) listener->OnLevelStart(world, levelId);
}

void AnalyticsListenersCompact::OnLevelFinished(engine::World& world, int32_t levelId) {
  for (const auto& listener : analyticsListeners) listener->OnLevelFinished(world, levelId);
}

void AnalyticsListenersCompact::OnLevelFailed(engine::World& world, int32_t levelId) {
  for (const auto& listener : analyticsListeners) listener->OnLevelFailed(world, levelId);
}

}  // namespace delve::game::CustomAnalytics
