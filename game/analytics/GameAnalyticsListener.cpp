/*
 * Maps level start, finish and failure to progression statuses and sends each one under a name
 * built from the level id.
 */
#include "game/analytics/GameAnalyticsListener.h"

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"

namespace delve::game::CustomAnalytics {
namespace {

void Send(engine::World& world, engine::GAProgressionStatus status, int32_t levelId) {
  world.Get<engine::AnalyticsService>().gameAnalytics().NewProgressionEvent(
      status, GameAnalyticsListener::LevelName(levelId));
}

}  // namespace

std::string GameAnalyticsListener::LevelName(int32_t levelId) {
  std::string name = LEVEL_FORMAT;
  // Replaces the three characters of the placeholder, so 7 gives "level_7". LEVEL_FORMAT must
  // contain "{0}": without it find returns npos and replace throws std::out_of_range.
  name.replace(name.find("{0}"), 3, std::to_string(levelId));
  return name;
}

void GameAnalyticsListener::OnLevelStart(engine::World& world, int32_t levelId) {
  Send(world, engine::GAProgressionStatus::Start, levelId);
}

void GameAnalyticsListener::OnLevelFinished(engine::World& world, int32_t levelId) {
  Send(world, engine::GAProgressionStatus::Complete, levelId);
}

void GameAnalyticsListener::OnLevelFailed(engine::World& world, int32_t levelId) {
  Send(world, engine::GAProgressionStatus::Fail, levelId);
}

}  // namespace delve::game::CustomAnalytics
