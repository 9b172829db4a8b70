/*
 * Turns the three level events into named app events through one helper, which looks up the client
 * in the world passed with the event.
 */
#include "game/analytics/FacebookAnalyticsListener.h"

#include "engine/analytics/AnalyticsService.h"
#include "engine/core/World.h"

namespace delve::game::CustomAnalytics {
namespace {

void Log(engine::World& world, const char* name, int32_t levelId) {
  engine::FacebookClient& client = world.Get<engine::AnalyticsService>().facebook();
  // Nothing is queued: a start that comes before initialisation is lost, though the finish of the
  // same level may still be logged.
  if (!client.IsInitialized()) return;
  client.LogAppEvent(name, {{"LevelId", levelId}});
}

}  // namespace

void FacebookAnalyticsListener::OnLevelStart(engine::World& world, int32_t levelId) {
  Log(world, "level_start", levelId);
}

void FacebookAnalyticsListener::OnLevelFinished(engine::World& world, int32_t levelId) {
  Log(world, "level_finish", levelId);
}

void FacebookAnalyticsListener::OnLevelFailed(engine::World& world, int32_t levelId) {
  Log(world, "level_fail", levelId);
}

}  // namespace delve::game::CustomAnalytics
