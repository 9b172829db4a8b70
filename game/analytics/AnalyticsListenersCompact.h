#pragma once
#include <memory>
#include <vector>

#include "game/analytics/IAnalyticsListener.h"

namespace delve::game::CustomAnalytics {

// Forwards each event to its listeners in the order they were added.
class AnalyticsListenersCompact : public IAnalyticsListener {
 public:
  std::vector<std::unique_ptr<IAnalyticsListener>> analyticsListeners;

  // An empty listener is ignored.
  void AddListener(std::unique_ptr<IAnalyticsListener> listener);

  void OnLevelStart(engine::World& world, int32_t levelId) override;
  void OnLevelFinished(engine::World& world, int32_t levelId) override;
  void OnLevelFailed(engine::World& world, int32_t levelId) override;
};

}  // namespace delve::game::CustomAnalytics
