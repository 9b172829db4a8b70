#pragma once
#include <cstdint>

namespace delve::engine {
class World;
}

namespace delve::game {

// The level flow's three reports to the analytics services, without the level flow depending on
// them: the analytics subsystem plugs its controller in when its types are registered. Until then
// (a test world, a tool) the reports go nowhere.
struct LevelAnalytics {
  using Report = void (*)(engine::World& world, int32_t levelId);
  static inline Report onLevelStart = nullptr;
  static inline Report onLevelFinished = nullptr;
  static inline Report onLevelFailed = nullptr;

  static void LevelStarted(engine::World& world, int32_t levelId) {
    if (onLevelStart != nullptr) onLevelStart(world, levelId);
  }
  static void LevelFinished(engine::World& world, int32_t levelId) {
    if (onLevelFinished != nullptr) onLevelFinished(world, levelId);
  }
  static void LevelFailed(engine::World& world, int32_t levelId) {
    if (onLevelFailed != nullptr) onLevelFailed(world, levelId);
  }
};

}  // namespace delve::game
