/*
 * Builds the composite listener and hands it ownership of both service listeners; the order of the
 * AddListener calls is the order in which events reach them.
 */
#include "game/analytics/AnalyticsListenerFactory.h"

#include "game/analytics/FacebookAnalyticsListener.h"
#include "game/analytics/GameAnalyticsListener.h"

namespace delve::game::CustomAnalytics {

std::unique_ptr<AnalyticsListenersCompact> AnalyticsListenerFactory::Create() {
  auto compact = std::make_unique<AnalyticsListenersCompact>();
  compact->AddListener(std::make_unique<FacebookAnalyticsListener>());
  compact->AddListener(std::make_unique<GameAnalyticsListener>());
  return compact;
}

}  // namespace delve::game::CustomAnalytics
