#include "game/presentation/GameSounds.h"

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
  SoundBank::RegisterAll(audio);
  // The switch lives in the saved settings; a RESET wipes those, so the choice this session
  // made is written back.
  engine::PreferenceStore& prefs = engine::Preferences::Of(world());
  audio.SetMuted(prefs.GetInt(kMutedKey, audio.muted() ? 1 : 0) != 0);
  if (!prefs.HasKey(kMutedKey) && audio.muted()) prefs.SetInt(kMutedKey, 1);
  ShowMute();
  if (playMusic && audio.music() != SoundBank::kMusic) audio.PlayMusic(SoundBank::kMusic);

  using G = GameAction;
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
  hub_.Add(G::PlayerHitByEnemy.Subscribe([this](engine::Vec3) {
    Play("bite");
    Play("heart_lost");
  }));
  for (engine::Button* button : world().FindObjectsOfType<engine::Button>(true))
    hub_.Add(button->pointerDown.Subscribe(on("tap")));
}

void GameSounds::Play(const char* name) { world().Get<engine::AudioSystem>().Play(name); }

void GameSounds::ToggleMute() {
  engine::AudioSystem& audio = world().Get<engine::AudioSystem>();
  audio.SetMuted(!audio.muted());
  engine::Preferences::Of(world()).SetInt(kMutedKey, audio.muted() ? 1 : 0);
  ShowMute();
}

void GameSounds::ShowMute() {
  engine::GameObject* label = muteLabel.get();
  engine::Text* text = label != nullptr ? label->GetComponent<engine::Text>() : nullptr;
  if (text == nullptr) return;
  text->text = world().Get<engine::AudioSystem>().muted() ? "SOUND OFF" : "SOUND ON";
}

bool GameSounds::OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs&) {
  if (function != "ToggleMute") return false;
  ToggleMute();
  return true;
}

}  // namespace delve::game
