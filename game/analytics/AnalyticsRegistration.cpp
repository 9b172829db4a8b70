#include "game/analytics/AnalyticsRegistration.h"

#include "game/analytics/FacebookAnalyticsController.h"
#include "game/analytics/GameAnalytics_Init.h"
#include "game/analytics/TarvixCheckInit.h"

namespace delve::game {

void RegisterAnalyticsComponents(engine::ComponentRegistry& registry) {
  registry.Component<FacebookAnalyticsController>("FacebookAnalyticsController");
  registry.Component<GameAnalytics_Init>("GameAnalytics_Init");
  registry.Component<TarvixCheckInit>("TarvixCheckInit");
}

}  // namespace delve::game
