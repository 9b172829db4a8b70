#pragma once
// Every sound the game plays, made by the synthesiser at start-up and registered by name:
//   throw spin bounce block_hit block_break gem (rising takes) purchase door fade win lose
//   artifact hatch bite_windup bite heart_lost monster_death blast tap denied music
#include "engine/audio/AudioSystem.h"

namespace delve::game {

struct SoundBank {
  static constexpr const char* kMusic = "music";
  // The music's level (RMS, dBFS); every other sound is set against it.
  static constexpr float kMusicLevel = -20.0f;
  // Registers the sounds that `audio` does not have yet (a scene reload costs nothing).
  static void RegisterAll(engine::AudioSystem& audio);
};

}  // namespace delve::game
