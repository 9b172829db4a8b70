#pragma once
// The entry points through which a level flow reports its level events to every analytics service.
#include <cstdint>

#include "game/analytics/IAnalyticsListener.h"

namespace delve::game::CustomAnalytics {

class AnalyticsController {
 public:
  AnalyticsController() = delete;

  // Made by AnalyticsListenerFactory on first use and kept for the life of the process. The
  // listeners hold no state: the world passed with each event says where it goes.
  static IAnalyticsListener& listener();

  static void OnLevelStart(engine::World& world, int32_t levelId);
  static void OnLevelFinished(engine::World& world, int32_t levelId);
  static void OnLevelFailed(engine::World& world, int32_t levelId);
};

}  // namespace delve::game::CustomAnalytics
