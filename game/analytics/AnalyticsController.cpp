/*
 * Passes each level event, with its world and level id, straight to one process-wide listener that
 * is fetched through listener().
 */
#include "game/analytics/AnalyticsController.h"

#include "game/analytics/AnalyticsListenerFactory.h"

namespace delve::game::CustomAnalytics {

IAnalyticsListener& AnalyticsController::listener() {
  // A function-local static is built exactly once, even if several threads arrive here first
  // together.
  static const std::unique_ptr<IAnalyticsListener> instance = AnalyticsListenerFactory::Create();
  return *instance;
}

void AnalyticsController::OnLevelStart(engine::World& world, int32_t levelId) {
  listener().OnLevelStart(world, levelId);
}

void AnalyticsController::OnLevelFinished(engine::World& world, int32_t levelId) {
  listener().OnLevelFinished(world, levelId);
}

void AnalyticsController::OnLevelFailed(engine::World& world, int32_t levelId) {
  listener().OnLevelFailed(world, levelId);
}

}  // namespace delve::game::CustomAnalytics
