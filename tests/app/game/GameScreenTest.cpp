// The game room as a player meets it: the HUD's zones and buttons, driven through touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Session.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/economy/PlayerDroppedMaterialCollecting.h"
#include "game/player/PlayerMovementManager.h"
#include "game/presentation/CameraFraming.h"
#include "game/presentation/PlayTweenOnTouch.h"

namespace delve::app {
namespace {

using engine::Vec2;

// The world is stepped by this fixed slice and not by a clock, so frame counts below convert to
// game time: Step(120) is two seconds and Step(90) is one and a half.
constexpr float kDt = 1.0f / 60;

// Each test opens a session, taps objects by name and reads the world back. The store outlives the
// session, so a reset followed by another Open on the same fixture acts as a restart of the
// program with its progress kept.
struct GameScreen : testing::Test {
  // The saved progress, kept across the sessions of one test as a disk would keep it.
  std::shared_ptr<engine::MemoryPreferenceStore> saved =
      std::make_shared<engine::MemoryPreferenceStore>();
  // Owns the world, so pointers taken from it (objects, components, systems) die with it and must
  // be fetched again after the next Open.
  std::unique_ptr<Session> session;

  // An empty script or a negative level leaves that option at its default, while level 0 is a real
  // choice, the first level. Call it again only after resetting the session, because the new
  // Session is built before the assignment would destroy the old one.
  void Open(bool developer, const std::string& script = "", int level = -1,
            Vec2 screen = {540, 960}) {
    Options options;
    options.mode = Options::Mode::kHeadless;
    options.assetsDir = DELVE_ASSETS_DIR;
    options.developer = developer;
    if (!script.empty()) options.inputScript = std::string(DELVE_E2E_SCRIPTS) + "/" + script;
    if (level >= 0) options.level = level;
    session = std::make_unique<Session>(options, saved);
    // The renderer and the input must agree on the size, since HitAt turns fractions into pixels
    // with the renderer's size and Tap injects those pixels as touches. Both are set before Start,
    // so the first frames already run at the requested size.
    world().Get<engine::RenderSystem>().SetScreenSizeWithoutWindow(screen);
    world().Get<engine::Input>().SetScreenSize(screen);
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
    // On a 540 by 960 screen (0.5, 0.97) becomes the pixel (270, 931.2). An empty result means
    // that no graphic was hit there.
    const Vec2 s = Screen();
    engine::Graphic* hit = world().Get<engine::UiSystem>().Raycast({x * s.x, y * s.y});
    return hit != nullptr ? hit->gameObject().name() : "";
  }
  // A failed ASSERT or FAIL in here returns from Tap only; the calling test carries on with its
  // next line.
  void Tap(const std::string& name) {
    engine::GameObject* object = world().FindByName(name);
    ASSERT_NE(object, nullptr) << name;
    // Centre of the object's rectangle: found by scanning the screen for it.
    const Vec2 s = Screen();
    // Scans upwards from the bottom in steps of one hundredth of the screen, each row from left to
    // right, so the first match lies at the target's lower left.
    for (float y = 0.01f; y < 1.0f; y += 0.01f) {
      for (float x = 0.01f; x < 1.0f; x += 0.01f) {
        // The name must be that of the graphic the raycast returns, so an object covered by
        // another at this point is not matched here.
        if (HitAt(x, y) != name) continue;
        auto& input = world().Get<engine::Input>();
        // The first match is near an edge, so the touch goes 0.02 further right and up, 10.8 and
        // 19.2 pixels on a 540 by 960 screen. The target must reach that far. Down and up share
        // one id and one point, and each gets its own frame.
        input.InjectTouch(1, engine::TouchAction::kDown, {(x + 0.02f) * s.x, (y + 0.02f) * s.y});
        Step();
        input.InjectTouch(1, engine::TouchAction::kUp, {(x + 0.02f) * s.x, (y + 0.02f) * s.y});
        Step();
        return;
      }
    }
    FAIL() << name << " is nowhere on the screen";
  }
  // Tells whether the object is active, not whether it lies inside the picture; a name that is not
  // found counts as not shown.
  bool Shown(const std::string& name) {
    engine::GameObject* object = world().FindByName(name);
    return object != nullptr && object->activeInHierarchy();
  }
};

TEST_F(GameScreen, TheTopBarHidesNoDeveloperZoneUnlessStartedWithDev) {
  for (const bool developer : {false, true}) {
    Open(developer);
    for (const float x : {0.03f, 0.5f}) {
      const std::string hit = HitAt(x, 0.97f);
      // The rfind at position 0 is a starts-with test. Comparing it with the flag checks both
      // ways: without dev neither point may hit a Developer zone, and with dev both must.
      EXPECT_EQ(hit.rfind("Developer", 0) == 0, developer)
          << "dev " << developer << " x " << x << ": " << hit;
    }
    session.reset();
  }
}

TEST_F(GameScreen, TheGearOpensTheSettingsWhoseResetAsksFirst) {
  Open(false);
  // A fresh store would read 0 here, so a nonzero wallet is needed to tell a reset from no reset.
  engine::Preferences::Of(world()).SetInt("player_gems_collected", 321);
  EXPECT_EQ(HitAt(0.93f, 0.955f), "Settings Gear") << "the gear sits in the top bar";
  Tap("Settings Gear");
  EXPECT_TRUE(Shown("Settings"));
  Tap("Close Button");
  EXPECT_FALSE(Shown("Settings"));
  Tap("Settings Gear");
  Tap("Reset Progress");
  EXPECT_FALSE(Shown("Settings"));
  EXPECT_TRUE(Shown("Reset Confirm"));
  EXPECT_EQ(engine::Preferences::Of(world()).GetInt("player_gems_collected", 0), 321);
  Tap("Cancel Button");
  EXPECT_FALSE(Shown("Reset Confirm"));
  // Two seconds of play give a reset that works with a delay the time to show up, so the wallet is
  // checked again after the cancel.
  Step(120);
  EXPECT_EQ(engine::Preferences::Of(world()).GetInt("player_gems_collected", 0), 321);

  Tap("Settings Gear");
  Tap("Reset Progress");
  Tap("Confirm Button");
  Step(120);
  EXPECT_EQ(engine::Preferences::Of(world()).GetInt("player_gems_collected", 0), 0);
  EXPECT_FALSE(Shown("Reset Confirm"));
}

TEST_F(GameScreen, MusicAndSoundSwitchApartAndAreRememberedAcrossRunsAndResets) {
  // Read while the settings are closed too.
  const auto label = [this](const std::string& button) {
    engine::GameObject* hud = world().FindByName("HUD");
    // The path runs from the HUD through the button's own name, which picks the right one among
    // several children called Label.
    engine::Transform* text =
        hud != nullptr ? hud->transform().Find("Settings/Card/" + button + "/Label") : nullptr;
    return text != nullptr ? text->gameObject().GetComponent<engine::Text>()->text : "";
  };
  Open(false);
  // A pointer and not a reference, because it has to be aimed at the second session's audio system
  // after the restart.
  auto* audio = &world().Get<engine::AudioSystem>();
  EXPECT_EQ(label("Music Switch"), "MUSIC ON");
  EXPECT_EQ(label("Sound Switch"), "SOUND ON");
  Tap("Settings Gear");
  Tap("Music Switch");
  EXPECT_TRUE(audio->musicMuted());
  EXPECT_FALSE(audio->effectsMuted());
  EXPECT_EQ(label("Music Switch"), "MUSIC OFF");
  EXPECT_EQ(label("Sound Switch"), "SOUND ON");
  session.reset();

  // The same store goes into a new session, so the muted music can only come from what the first
  // one saved.
  Open(false);
  audio = &world().Get<engine::AudioSystem>();
  EXPECT_TRUE(audio->musicMuted());
  EXPECT_FALSE(audio->effectsMuted());
  EXPECT_EQ(label("Music Switch"), "MUSIC OFF") << "the first frame already tells the truth";
  Tap("Settings Gear");
  Tap("Sound Switch");
  EXPECT_TRUE(audio->effectsMuted());
  Tap("Reset Progress");
  Tap("Confirm Button");
  Step(120);
  EXPECT_TRUE(audio->musicMuted());
  EXPECT_TRUE(audio->effectsMuted());
  // The fallback is the opposite of the expected value, here and for the 0 below, so a missing key
  // fails the check and only a stored value passes.
  EXPECT_EQ(engine::Preferences::Of(world()).GetInt("music_muted", 0), 1);
  EXPECT_EQ(engine::Preferences::Of(world()).GetInt("effects_muted", 0), 1);
  EXPECT_EQ(label("Sound Switch"), "SOUND OFF");
  Tap("Settings Gear");
  Tap("Music Switch");
  EXPECT_FALSE(audio->musicMuted());
  EXPECT_TRUE(audio->effectsMuted());
  EXPECT_EQ(engine::Preferences::Of(world()).GetInt("music_muted", 1), 0);
}

// The miner, head to feet, at every wall and corner of every shipped level, on a short and a tall
// phone and a landscape window: always inside the picture and below the top bar; at the north
// wall its top and the door's marker show below the bar too; in landscape the level's whole width
// shows; and the camera never zooms: its height stays the same wherever the miner goes.
TEST_F(GameScreen, TheCameraKeepsTheMinerInTheFrameAtEveryWallAndCorner) {
  // Opens nine sessions, three screens by three levels. Levels count from 0 in the options and
  // from 1 in the failure messages.
  for (const Vec2& screen : {Vec2(540, 960), Vec2(540, 1170), Vec2(960, 540)}) {
    for (int level = 0; level < 3; ++level) {
      Open(false, "", level, screen);
      auto* framing = world().FindObjectOfType<game::CameraFraming>();
      auto* mover = world().FindObjectOfType<game::PlayerMovementManager>();
      engine::GameObject* holder = world().FindByName("Level Holder");
      ASSERT_TRUE(framing && mover && holder);
      const game::CameraFraming::Area area = framing->AreaOf(*holder);
      ASSERT_FALSE(area.empty);
      const float r = 0.45f;  // the miner's capsule
      // Along the north wall the middle is the door, which would take the miner away: a wall
      // point off to the side stands for it.
      const float x[] = {area.min.x + 1 + r, 0.5f * (area.min.x + area.max.x) + 3,
                         area.max.x - 1 - r};
      const float z[] = {area.min.z + 1 + r, 0.5f * (area.min.z + area.max.z), area.max.z - 1 - r};
      auto& render = world().Get<engine::RenderSystem>();
      engine::GameObject* camera = world().FindByName("Main Camera");
      ASSERT_NE(camera, nullptr);
      // Taken before the miner is moved, as the one height that all nine positions are compared
      // with.
      const float height = camera->transform().position().y;
      for (const float px : x) {
        for (const float pz : z) {
          mover->MovePlayerToPosition({px, 0, pz});
          Step(90);  // the camera's damping settles
          EXPECT_NEAR(camera->transform().position().y, height, 1e-3f) << "no zoom";
          if (screen.x > screen.y) {  // landscape: the level's whole width at the miner's row
            EXPECT_GE(render.WorldToScreenPoint({area.min.x + 1, 0, pz}).x, 0) << level + 1;
            EXPECT_LE(render.WorldToScreenPoint({area.max.x - 1, 0, pz}).x, screen.x) << level + 1;
          }
          // The exact comparison of floats holds because pz is a copy of that very element; z[2]
          // is the row at the north wall.
          if (pz == z[2]) {
            const engine::Vec3 top =
                render.WorldToScreenPoint({px, area.max.y + framing->markerHeight, area.max.z - 1});
            // Screen y grows upwards and topMargin is a fraction of the height, with one pixel of
            // tolerance: a margin of 0.1 on 960 pixels would allow up to 865.
            EXPECT_LE(top.y, screen.y * (1 - framing->topMargin) + 1)
                << "the north wall's top under the bar on level " << level + 1;
          }
          // Feet on the south side and head on the north side are the miner's lowest and highest
          // points in the picture, so these four corners bound him.
          for (const engine::Vec3& p :
               {engine::Vec3(px - r, 0, pz - r), engine::Vec3(px + r, 0, pz - r),
                engine::Vec3(px - r, framing->minerHeight, pz + r),
                engine::Vec3(px + r, framing->minerHeight, pz + r)}) {
            const engine::Vec3 s = render.WorldToScreenPoint(p);
            const std::string where = "level " + std::to_string(level + 1) + " screen " +
                                      std::to_string(int(screen.x)) + "x" +
                                      std::to_string(int(screen.y)) + " miner at " +
                                      std::to_string(px) + ", " + std::to_string(pz);
            EXPECT_GE(s.x, 0) << where;
            EXPECT_LE(s.x, screen.x) << where;
            EXPECT_GE(s.y, 0) << where;
            EXPECT_LE(s.y, screen.y * (1 - framing->topMargin) + 1) << where;
          }
        }
      }
      session.reset();
    }
  }
}

TEST_F(GameScreen, ACrystalInTheMineWobblesAndGlintsWhenTheMinerWalksIntoIt) {
  Open(false);
  const auto crystals = world().FindObjectsOfType<game::PlayTweenOnTouch>();
  ASSERT_FALSE(crystals.empty());
  engine::GameObject& crystal = crystals.front()->gameObject();
  engine::GameObject* wobble = world().FindByName("Wobble");
  auto* glint = crystal.GetComponentInChildren<engine::ParticleSystem>();
  ASSERT_TRUE(wobble && glint);
  // A copy, not a reference, so it still holds the resting rotation once the wobble moves the
  // transform.
  const engine::Quat rest = wobble->transform().localRotation();
  auto* mover = world().FindObjectOfType<game::PlayerMovementManager>();
  const engine::Vec3 at = crystal.transform().position();
  mover->MovePlayerToPosition({at.x, 0, at.z + 0.3f});
  // Twelve frames are a fifth of a second, short enough to look while the effect runs; a wobble
  // that had come back to rest would compare equal.
  Step(12);
  EXPECT_NE(wobble->transform().localRotation(), rest);
  EXPECT_GT(glint->particleCount(), 0);
}

// Level 1 played through from a fresh save by the player's own touches.
TEST_F(GameScreen, ALevelSoundsItsEventsInTheOrderTheyHappen) {
  Open(true, "level1_loop.txt");
  // About 2187 frames, on top of the three that Open has already run.
  Step(static_cast<int>(36.45f / kDt));
  // The win panel tells what the level gave.
  ASSERT_TRUE(Shown("Win Panel"));
  // Nothing is checked for null here, so the name must belong to an existing object with a Text.
  const auto line = [&](const char* name) {
    return world().FindByName(name)->GetComponent<engine::Text>()->text;
  };
  EXPECT_EQ(line("Artifact Line"), "No artifact this time") << "this walk leaves the crown";
  EXPECT_NE(line("Gems Line"), "Gems collected: 0");
  EXPECT_EQ(line("Gems Line").rfind("Gems collected: ", 0), 0u);
  engine::GameObject* panel = world().FindByName("Win Panel");
  // This walk picks up no artifact, so the tag is set by hand, and the panel is switched off and
  // on to make it write its lines again.
  world().FindObjectOfType<game::PlayerDroppedMaterialCollecting>()->lastArtifactTag =
      "Artifact_Crown";
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_EQ(line("Artifact Line"), "Found: CROWN");
  Step(static_cast<int>(1.05f / kDt));
  std::vector<std::string> heard;
  for (const auto& p : world().Get<engine::AudioSystem>().played()) heard.push_back(p.name);
  const std::vector<std::string> story = {"throw",    "bounce", "block_hit", "block_break", "gem",
                                          "purchase", "door",   "fade",      "win",         "tap"};
  auto at = heard.begin();
  // Each search starts from the previous match, so other sounds and repeats may lie between:
  // throw, throw, bounce still fits. The iterator is not moved past a match, so a name listed
  // twice in a row would be satisfied by one sound.
  for (const std::string& name : story) {
    at = std::find(at, heard.end(), name);
    ASSERT_NE(at, heard.end()) << name << " missing or out of order";
  }
  int climbed = 0;
  // Keeps the highest take among the gem sounds; it stays 0 if no gem was heard or none went above
  // take 0, and then the check fails.
  for (const auto& p : world().Get<engine::AudioSystem>().played())
    if (p.name == "gem") climbed = std::max(climbed, p.take);
  EXPECT_GT(climbed, 0) << "gems picked up in a quick run climb in pitch";
}

}  // namespace
}  // namespace delve::app
