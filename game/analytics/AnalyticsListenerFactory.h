#pragma once
#include <memory>

#include "game/analytics/AnalyticsListenersCompact.h"

namespace delve::game::CustomAnalytics {

class AnalyticsListenerFactory {
 public:
  // A composite of the app-events listener, then the progression listener.
  static std::unique_ptr<AnalyticsListenersCompact> Create();
};

}  // namespace delve::game::CustomAnalytics
