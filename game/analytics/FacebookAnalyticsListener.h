#pragma once
#include "game/analytics/IAnalyticsListener.h"

namespace delve::game::CustomAnalytics {

// Level events as app events ("level_start", "level_finish", "level_fail" with "LevelId"); dropped
// while the app-events client is not initialised.
class FacebookAnalyticsListener : public IAnalyticsListener {
 public:
  void OnLevelStart(engine::World& world, int32_t levelId) override;
  void OnLevelFinished(engine::World& world, int32_t levelId) override;
  void OnLevelFailed(engine::World& world, int32_t levelId) override;
};

}  // namespace delve::game::CustomAnalytics
