#pragma once
#include <cstdint>

namespace delve::engine {
class World;
}

namespace delve::game::CustomAnalytics {

// Receives the three level events. The world names whose service clients deliver them.
class IAnalyticsListener {
 public:
  virtual ~IAnalyticsListener() = default;
  virtual void OnLevelStart(engine::World& world, int32_t levelId) = 0;
  virtual void OnLevelFinished(engine::World& world, int32_t levelId) = 0;
  virtual void OnLevelFailed(engine::World& world, int32_t levelId) = 0;
};

}  // namespace delve::game::CustomAnalytics
