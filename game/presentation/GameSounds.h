#pragma once
// The game's ears: registers the sound bank, starts the music, and turns hub events and button
// presses into sounds, so a component that raises an event is heard without knowing about sound.
// "ToggleMusic" and "ToggleEffects" (from buttons) mute the music and the effects apart;
// "ToggleMute" silences both, or brings both back when both are off. The choices are saved and
// survive a RESET.
#include <string>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace delve::game {

class GameSounds : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  static constexpr const char* kMusicMutedKey = "music_muted";
  static constexpr const char* kEffectsMutedKey = "effects_muted";
  // The one switch of older saves: read while the two keys above are absent.
  static constexpr const char* kMutedKey = "sound_muted";

  bool playMusic = true;
  // Texts showing the switches' states ("SOUND ON", "MUSIC OFF", "EFFECTS ON"...); any may be
  // unset.
  engine::Ref<engine::GameObject> muteLabel;
  engine::Ref<engine::GameObject> musicLabel;
  engine::Ref<engine::GameObject> effectsLabel;
  // What the effects' switch is called on screen.
  std::string effectsName = "EFFECTS";

  void Start() override;
  void ToggleMute();
  void ToggleMusic();
  void ToggleEffects();
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;

 private:
  void Play(const char* name);
  void Save();
  void ShowMute();

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
