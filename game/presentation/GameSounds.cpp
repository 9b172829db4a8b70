/*
 * Registers the sounds, restores the mute switches from the preferences and ties sound names to
 * hub events and button presses. The toggles share one path: change the audio system, Save its
 * state, then ShowMute to refresh the labels. The audio system holds the live switches; this
 * component keeps no copy of them.
 */
#include "game/presentation/GameSounds.h"

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/GameAction.h"
#include "game/presentation/SoundBank.h"

namespace delve::game {

void GameSounds::Start() {
  engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  // Comes before the music and the subscriptions, which refer to sounds by name.
  SoundBank::RegisterAll(audio);
  // The switches live in the saved settings; a RESET wipes those, so the choices this session
  // made are written back.
  engine::PreferenceStore& prefs = engine::Preferences::Of(world());
  // A switch's own key wins, then the older shared key, then what the audio system has now. With
  // only "sound_muted" saved as 1, both switches come back muted.
  const auto saved = [&prefs](const char* key, bool now) {
    if (prefs.HasKey(key)) return prefs.GetInt(key, 0) != 0;
    if (prefs.HasKey(kMutedKey)) return prefs.GetInt(kMutedKey, 0) != 0;
    return now;
  };
  audio.SetMusicMuted(saved(kMusicMutedKey, audio.musicMuted()));
  audio.SetEffectsMuted(saved(kEffectsMutedKey, audio.effectsMuted()));
  // Start writes nothing while both switches are on, so untouched settings stay without keys.
  if ((!prefs.HasKey(kMusicMutedKey) || !prefs.HasKey(kEffectsMutedKey)) &&
      (audio.musicMuted() || audio.effectsMuted()))
    Save();
  ShowMute();
  // A track that is already the current one is left alone, so running Start again does not begin
  // it anew.
  if (playMusic && audio.music() != SoundBank::kMusic) audio.PlayMusic(SoundBank::kMusic);

  using G = GameAction;
  // Builds a handler that drops whatever arguments the event passes, so events with different
  // signatures can share it.
  auto on = [this](const char* name) { return [this, name](auto&&...) { Play(name); }; };
  hub_.Add(G::PlayerAnimationThrowPickaxe.Subscribe(on("throw")));
  hub_.Add(G::ExtraPickaxeThrown.Subscribe(on("throw")));
  hub_.Add(G::PickaxeReflect.Subscribe(on("bounce")));
  hub_.Add(G::PickaxeShouldReturn.Subscribe(on("spin")));
  hub_.Add(G::UpgradeBought.Subscribe(on("purchase")));
  hub_.Add(G::ArtifactUnlocked.Subscribe(on("artifact")));
  hub_.Add(G::DoFade.Subscribe(on("door")));
  hub_.Add(G::TelportPlayerWhenFaded.Subscribe(on("fade")));
  hub_.Add(G::LevelWon.Subscribe(on("win")));
  hub_.Add(G::LevelFailed.Subscribe(on("lose")));
  hub_.Add(G::EnemyDeath.Subscribe(on("monster_death")));
  hub_.Add(G::EnemyCreated.Subscribe(on("hatch")));
  hub_.Add(G::EnemyBiteWindUp.Subscribe(on("bite_windup")));
  // One hit makes two sounds, which the one-name handler above cannot do.
  hub_.Add(G::PlayerHitByEnemy.Subscribe([this](engine::Vec3) {
    Play("bite");
    Play("heart_lost");
  }));
  // The buttons are gathered once, here; one created later gets no tap sound from this component.
  for (engine::Button* button : world().FindObjectsOfType<engine::Button>(true))
    hub_.Add(button->pointerDown.Subscribe(on("tap")));
}

void GameSounds::Play(const char* name) { world().Get<engine::AudioSystem>().Play(name); }

void GameSounds::ToggleMute() {
  engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  audio.SetMuted(!audio.muted());
  Save();
  ShowMute();
}

void GameSounds::ToggleMusic() {
  engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  audio.SetMusicMuted(!audio.musicMuted());
  Save();
  ShowMute();
}

void GameSounds::ToggleEffects() {
  engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  audio.SetEffectsMuted(!audio.effectsMuted());
  Save();
  ShowMute();
}

// Writes all three keys together. The older key is kept current too, though Start reads it only
// for a switch whose own key is absent.
void GameSounds::Save() {
  const engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  engine::PreferenceStore& prefs = engine::Preferences::Of(world());
  prefs.SetInt(kMusicMutedKey, audio.musicMuted() ? 1 : 0);
  prefs.SetInt(kEffectsMutedKey, audio.effectsMuted() ? 1 : 0);
  prefs.SetInt(kMutedKey, audio.muted() ? 1 : 0);
}

// The flags say muted, so true reads as "OFF". A label that is unset or has no Text is skipped.
void GameSounds::ShowMute() {
  const engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  const auto show = [](const engine::Ref<engine::GameObject>& label, const std::string& what,
                       bool off) {
    engine::GameObject* object = label.get();
    engine::Text* text = object != nullptr ? object->GetComponent<engine::Text>() : nullptr;
    if (text != nullptr) text->text = what + (off ? " OFF" : " ON");
  };
  show(muteLabel, "SOUND", audio.muted());
  show(musicLabel, "MUSIC", audio.musicMuted());
  show(effectsLabel, effectsName, audio.effectsMuted());
}

// Takes just the three toggle names; another name returns false and changes no switch.
bool GameSounds::OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs&) {
  if (function == "ToggleMute") {
    ToggleMute();
  } else if (function == "ToggleMusic") {
    ToggleMusic();
  } else if (function == "ToggleEffects") {
    ToggleEffects();
  } else {
    return false;
  }
  return true;
}

}  // namespace delve::game
