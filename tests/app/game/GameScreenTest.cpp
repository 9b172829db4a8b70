// The game room as a player meets it: the HUD's zones and buttons, driven through touches.
#include <gtest/gtest.h>

#include <string>

#include "app/Session.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace delve::app {
namespace {

using engine::Vec2;

constexpr float kDt = 1.0f / 60;

struct GameScreen : testing::Test {
  std::unique_ptr<Session> session;

  void Open(bool developer) {
    Options options;
    options.mode = Options::Mode::kHeadless;
    options.assetsDir = DELVE_ASSETS_DIR;
    options.developer = developer;
    session = std::make_unique<Session>(options);
    session->Start();
    Step(3);
  }
  void TearDown() override { session.reset(); }

  engine::World& world() { return session->world(); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world().Step(kDt);
  }
  Vec2 Screen() { return world().Get<engine::RenderSystem>().ScreenSize(); }
  // The name of the object a touch at (x, y) (fractions of the screen from the bottom left) hits.
  std::string HitAt(float x, float y) {
    const Vec2 s = Screen();
    engine::Graphic* hit = world().Get<engine::UiSystem>().Raycast({x * s.x, y * s.y});
    return hit != nullptr ? hit->gameObject().name() : "";
  }
  void Tap(const std::string& name) {
    engine::GameObject* object = world().FindByName(name);
    ASSERT_NE(object, nullptr) << name;
    // Centre of the object's rectangle: found by scanning the screen for it.
    const Vec2 s = Screen();
    for (float y = 0.01f; y < 1.0f; y += 0.01f) {
      for (float x = 0.01f; x < 1.0f; x += 0.01f) {
        if (HitAt(x, y) != name) continue;
        auto& input = world().Get<engine::Input>();
        input.InjectTouch(1, engine::TouchAction::kDown, {(x + 0.02f) * s.x, (y + 0.02f) * s.y});
        Step();
        input.InjectTouch(1, engine::TouchAction::kUp, {(x + 0.02f) * s.x, (y + 0.02f) * s.y});
        Step();
        return;
      }
    }
    FAIL() << name << " is nowhere on the screen";
  }
  bool Shown(const std::string& name) {
    engine::GameObject* object = world().FindByName(name);
    return object != nullptr && object->activeInHierarchy();
  }
};

TEST_F(GameScreen, TheTopBarHidesNoDeveloperZoneUnlessStartedWithDev) {
  for (const bool developer : {false, true}) {
    Open(developer);
    for (const float x : {0.03f, 0.97f}) {
      const std::string hit = HitAt(x, 0.97f);
      EXPECT_EQ(hit.rfind("Developer", 0) == 0, developer) << "dev " << developer << " x " << x
                                                           << ": " << hit;
    }
    session.reset();
  }
}

TEST_F(GameScreen, ResetAsksFirstAndKeepLeavesTheProgress) {
  Open(false);
  engine::Preferences::Get().SetInt("player_gems_collected", 321);
  Tap("Reset Progress");
  EXPECT_TRUE(Shown("Reset Confirm"));
  EXPECT_EQ(engine::Preferences::Get().GetInt("player_gems_collected", 0), 321);
  Tap("Cancel Button");
  EXPECT_FALSE(Shown("Reset Confirm"));
  Step(120);
  EXPECT_EQ(engine::Preferences::Get().GetInt("player_gems_collected", 0), 321);

  Tap("Reset Progress");
  Tap("Confirm Button");
  Step(120);
  EXPECT_EQ(engine::Preferences::Get().GetInt("player_gems_collected", 0), 0);
  EXPECT_FALSE(Shown("Reset Confirm"));
}

}  // namespace
}  // namespace delve::app
