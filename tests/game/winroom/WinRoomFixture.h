#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "game/core/GameAction.h"

namespace delve::game::testing {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr int kPlayerLayer = 8;
inline constexpr int32_t kPlayerMask = 1 << kPlayerLayer;

// A clean hub and store, and a headless world.
class WinRoomTest : public ::testing::Test {
 protected:
  void SetUp() override { GameAction::ClearAll(); }
  void TearDown() override { GameAction::ClearAll(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }

  // An object with a collider on `layer`, for handing to trigger callbacks.
  engine::Collider& Toucher(int layer, const std::string& name = "Toucher") {
    engine::GameObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    return o.AddComponent<engine::BoxCollider>();
  }

  engine::World world{engine::WorldOptions{.seed = 1, .headless = true}};
};

}  // namespace delve::game::testing
