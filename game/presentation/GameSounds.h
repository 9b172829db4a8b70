#pragma once
// The game's ears: registers the sound bank, starts the music, and turns hub events and button
// presses into sounds, so a component that raises an event is heard without knowing about sound.
// "ToggleMute" (from a button) mutes everything; the choice is saved and survives a RESET.
#include <string>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace delve::game {

class GameSounds : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  static constexpr const char* kMutedKey = "sound_muted";

  bool playMusic = true;
  engine::Ref<engine::GameObject> muteLabel;  // a Text showing the switch's state

  void Start() override;
  void ToggleMute();
  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;

 private:
  void Play(const char* name);
  void ShowMute();

  engine::SubscriptionSet hub_;
};

}  // namespace delve::game
