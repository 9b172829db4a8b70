/*
 * A component whose Awake initialises the progression client held by its world's AnalyticsService.
 */
#include "game/analytics/GameAnalytics_Init.h"

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"

namespace delve::game {

void GameAnalytics_Init::Awake() {
  world().Get<engine::AnalyticsService>().gameAnalytics().Initialize();
}

}  // namespace delve::game
