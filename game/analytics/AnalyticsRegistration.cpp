/*
 * Makes the analytics components known to a registry by name and points the level flow's three
 * static hooks at AnalyticsController.
 */
#include "game/analytics/AnalyticsRegistration.h"

#include "game/analytics/AnalyticsController.h"
#include "game/analytics/FacebookAnalyticsController.h"
#include "game/analytics/GameAnalytics_Init.h"
#include "game/analytics/TarvixCheckInit.h"
#include "game/core/LevelAnalytics.h"

namespace delve::game {

// The hooks belong to the process, not to the registry passed in: a second call with another
// registry just assigns the same targets again.
void RegisterAnalyticsComponents(engine::ComponentRegistry& registry) {
  registry.Component<FacebookAnalyticsController>("FacebookAnalyticsController");
  registry.Component<GameAnalytics_Init>("GameAnalytics_Init");
  registry.Component<TarvixCheckInit>("TarvixCheckInit");
  // The level flow reports through this controller from now on.
  LevelAnalytics::onLevelStart = &CustomAnalytics::AnalyticsController::OnLevelStart;
  LevelAnalytics::onLevelFinished = &CustomAnalytics::AnalyticsController::OnLevelFinished;
  LevelAnalytics::onLevelFailed = &CustomAnalytics::AnalyticsController::OnLevelFailed;
}

}  // namespace delve::game
