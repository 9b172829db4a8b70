#pragma once
#include <string>

#include "game/analytics/IAnalyticsListener.h"

namespace delve::game::CustomAnalytics {

// Level events as progression events Start / Complete / Fail of "level_<id>".
class GameAnalyticsListener : public IAnalyticsListener {
 public:
  static constexpr const char* LEVEL_FORMAT = "level_{0}";
  static std::string LevelName(int32_t levelId);

  void OnLevelStart(engine::World& world, int32_t levelId) override;
  void OnLevelFinished(engine::World& world, int32_t levelId) override;
  void OnLevelFailed(engine::World& world, int32_t levelId) override;
};

}  // namespace delve::game::CustomAnalytics
