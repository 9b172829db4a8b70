/*
 * Checks that the music and effects switches keep the audio system's mute flags, the label texts
 * and the saved settings in step. Each Run is a separate World opened on one shared in-memory
 * store, so whatever a second run knows about the first must have come through the saved keys.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Text.h"
#include "game/presentation/GameSounds.h"

namespace delve::game {
namespace {

struct GameSoundsTest : testing::Test {
  // Outlives the single runs: each Open hands this same store to its new world.
  std::shared_ptr<engine::MemoryPreferenceStore> store =
      std::make_shared<engine::MemoryPreferenceStore>();

  // A fresh world on the same saved settings: the next run of the game.
  struct Run {
    // Owns the objects the pointers below refer to, so they are valid only as long as this Run.
    engine::World world;
    GameSounds* sounds = nullptr;
    engine::Text* music = nullptr;
    engine::Text* effects = nullptr;
    engine::AudioSystem& audio() { return world.Get<engine::AudioSystem>(); }
  };
  std::unique_ptr<Run> Open() {
    auto run = std::make_unique<Run>();
    // The store goes in before GameSounds is added and stepped, otherwise the component would
    // start without the saved settings.
    run->world.Get<engine::Preferences>().Use(store);
    engine::GameObject& hud = run->world.CreateObject("HUD");
    engine::GameObject& music = run->world.CreateObject("Music Label", &hud);
    engine::GameObject& effects = run->world.CreateObject("Effects Label", &hud);
    run->music = &music.AddComponent<engine::Text>();
    run->effects = &effects.AddComponent<engine::Text>();
    run->sounds = &hud.AddComponent<GameSounds>();
    run->sounds->musicLabel = &music;
    run->sounds->effectsLabel = &effects;
    // The first frame starts the component, with both labels already wired, and fills in their
    // texts.
    run->world.Step(1.0f / 60);
    return run;
  }
};

TEST_F(GameSoundsTest, MusicAndEffectsSwitchApartAndAreRemembered) {
  auto run = Open();
  EXPECT_FALSE(run->audio().musicMuted() || run->audio().effectsMuted());
  EXPECT_EQ(run->music->text, "MUSIC ON");
  run->sounds->ToggleMusic();
  EXPECT_TRUE(run->audio().musicMuted());
  EXPECT_FALSE(run->audio().effectsMuted());
  EXPECT_EQ(run->music->text, "MUSIC OFF");
  EXPECT_EQ(run->effects->text, "EFFECTS ON");
  // Each default is the opposite of the expected value, so a missing key fails the check. Both
  // keys must be written although only music was switched.
  EXPECT_EQ(store->GetInt(GameSounds::kMusicMutedKey, 0), 1);
  EXPECT_EQ(store->GetInt(GameSounds::kEffectsMutedKey, 1), 0);

  // The new run is opened before the assignment destroys the old one, and pointers taken from the
  // old run die with it.
  run = Open();
  EXPECT_TRUE(run->audio().musicMuted());
  EXPECT_FALSE(run->audio().effectsMuted());
  run->sounds->ToggleEffects();
  run->sounds->ToggleMusic();
  EXPECT_FALSE(run->audio().musicMuted());
  EXPECT_TRUE(run->audio().effectsMuted());
  EXPECT_EQ(run->effects->text, "EFFECTS OFF");

  // The one switch mutes both, then brings both back.
  run->sounds->ToggleMute();
  // Effects are already muted and music is not. Flipping each flag separately would bring the
  // effects back, so the switch must set both.
  EXPECT_TRUE(run->audio().muted());
  run->sounds->ToggleMute();
  EXPECT_FALSE(run->audio().musicMuted() || run->audio().effectsMuted());

  // A RESET wipes the settings in the middle of a run: the choice made is written back.
  run->sounds->ToggleEffects();
  store->DeleteAll();
  engine::GameObject& again = run->world.CreateObject("HUD again");
  // A second component starts in a world whose audio already has effects muted, while the store is
  // empty. It must save that state rather than fall back to the defaults, and it manages without
  // labels.
  again.AddComponent<GameSounds>();
  run->world.Step(1.0f / 60);
  EXPECT_EQ(store->GetInt(GameSounds::kEffectsMutedKey, 0), 1);
  EXPECT_EQ(store->GetInt(GameSounds::kMusicMutedKey, 1), 0);
}

TEST_F(GameSoundsTest, AnOlderSavesSingleSwitchMutesBoth) {
  // Only the single old key is present, so both flags have to be derived from it.
  store->SetInt(GameSounds::kMutedKey, 1);
  auto run = Open();
  EXPECT_TRUE(run->audio().musicMuted());
  EXPECT_TRUE(run->audio().effectsMuted());
  // From here the separate settings differ. The old key must not win at the next opening, or music
  // would come back muted.
  run->sounds->ToggleMusic();
  run = Open();
  EXPECT_FALSE(run->audio().musicMuted());
  EXPECT_TRUE(run->audio().effectsMuted());
}

}  // namespace
}  // namespace delve::game
