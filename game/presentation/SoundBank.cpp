#include "game/presentation/SoundBank.h"

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/Synth.h"

namespace delve::game {
namespace {

using engine::synth::Render;
using engine::synth::Sound;
using engine::synth::Voice;
using engine::synth::Wave;

constexpr int kGemTakes = 8;
constexpr float kGemChainWindow = 0.6f;

float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, semitonesFromA4 / 12.0f); }

Voice Tone(Wave wave, float hz, float delay, float duration, float volume, float endHz = 0.0f) {
  Voice v;
  v.wave = wave;
  v.startHz = hz;
  v.endHz = endHz > 0.0f ? endHz : hz;
  v.delay = delay;
  v.duration = duration;
  v.volume = volume;
  v.attack = 0.006f;
  v.release = duration * 0.6f;
  return v;
}

Voice Noise(float delay, float duration, float volume, float darkness, float attack = 0.004f) {
  Voice v;
  v.wave = Wave::kNoise;
  v.delay = delay;
  v.duration = duration;
  v.volume = volume;
  v.noiseDarkness = darkness;
  v.attack = attack;
  v.release = duration * 0.7f;
  return v;
}

Sound Throw() {
  return {{Noise(0, 0.16f, 0.5f, 0.8f, 0.05f), Tone(Wave::kSine, 190, 0, 0.1f, 0.5f, 90)}};
}
Sound Spin() {
  Voice air = Noise(0, 0.26f, 0.45f, 0.88f, 0.09f);
  return {{air, Tone(Wave::kSine, 320, 0.02f, 0.2f, 0.12f, 520)}};
}
Sound Bounce() {
  return {{Tone(Wave::kTriangle, 560, 0, 0.07f, 0.5f, 360), Noise(0, 0.025f, 0.3f, 0.3f)}};
}
Sound BlockHit() {
  return {{Tone(Wave::kSquare, 170, 0, 0.07f, 0.35f, 95), Noise(0, 0.06f, 0.4f, 0.55f)}};
}
Sound BlockBreak() {
  return {{Noise(0, 0.38f, 0.7f, 0.6f), Tone(Wave::kSine, 120, 0, 0.32f, 0.6f, 42),
           Tone(Wave::kTriangle, 95, 0.02f, 0.2f, 0.3f, 60), Noise(0.05f, 0.2f, 0.25f, 0.2f)},
          1.2f};
}
Sound Gem(int take) {
  // Whole tones up the chain: quick pick-ups climb.
  const float r = std::pow(2.0f, 2.0f * static_cast<float>(take) / 12.0f);
  return {{Tone(Wave::kSine, Note(15) * r, 0, 0.09f, 0.45f, Note(19) * r),
           Tone(Wave::kTriangle, Note(27) * r, 0.035f, 0.14f, 0.22f)}};
}
Sound Purchase() {
  Sound s;
  const int notes[] = {3, 7, 10, 15};  // C E G C
  for (int i = 0; i < 4; ++i)
    s.voices.push_back(Tone(Wave::kTriangle, Note(notes[i]), i * 0.07f, 0.16f, 0.4f));
  s.voices.push_back(Tone(Wave::kSine, Note(27), 0.28f, 0.3f, 0.15f));
  return s;
}
Sound Door() {
  return {{Tone(Wave::kSaw, 85, 0, 0.55f, 0.18f, 62), Noise(0, 0.55f, 0.35f, 0.93f, 0.1f),
           Tone(Wave::kSine, 140, 0.5f, 0.15f, 0.4f, 70)}};
}
Sound Fade() {
  Voice sweep = Tone(Wave::kSine, 660, 0, 0.7f, 0.28f, 220);
  sweep.attack = 0.15f;
  return {{sweep, Noise(0, 0.7f, 0.12f, 0.92f, 0.3f)}};
}
Sound Win() {
  Sound s;
  const int notes[] = {-2, 3, 7, 10};  // G C E G, then a held C
  for (int i = 0; i < 4; ++i) {
    s.voices.push_back(Tone(Wave::kTriangle, Note(notes[i]), i * 0.12f, 0.16f, 0.45f));
    s.voices.push_back(Tone(Wave::kSquare, Note(notes[i] - 12), i * 0.12f, 0.16f, 0.08f));
  }
  Voice held = Tone(Wave::kTriangle, Note(15), 0.48f, 0.7f, 0.5f);
  held.vibratoHz = 5.5f;
  held.vibratoDepth = 0.01f;
  s.voices.push_back(held);
  s.voices.push_back(Tone(Wave::kSine, Note(3), 0.48f, 0.7f, 0.3f));
  return s;
}
Sound Lose() {
  Sound s;
  const int notes[] = {-2, -5, -9};  // G E C, falling
  for (int i = 0; i < 3; ++i)
    s.voices.push_back(Tone(Wave::kTriangle, Note(notes[i]), i * 0.2f, 0.26f, 0.45f));
  s.voices.push_back(Tone(Wave::kSine, Note(-21), 0.6f, 0.5f, 0.35f, Note(-23)));
  return s;
}
Sound Artifact() {
  Sound s;
  for (int i = 0; i < 6; ++i)
    s.voices.push_back(Tone(Wave::kSine, Note(22 + 3 * i), i * 0.05f, 0.22f, 0.25f));
  s.voices.push_back(Noise(0, 0.4f, 0.08f, 0.0f, 0.1f));
  return s;
}
Sound Bite() {
  return {{Tone(Wave::kSquare, 320, 0, 0.12f, 0.35f, 120), Noise(0, 0.08f, 0.35f, 0.4f)}};
}
// A block giving way from inside: a dry crack, grit, then a wet pop as the monster is out.
Sound Hatch() {
  return {{Noise(0, 0.06f, 0.6f, 0.2f), Noise(0.09f, 0.05f, 0.5f, 0.25f),
           Noise(0.05f, 0.5f, 0.2f, 0.7f, 0.05f), Tone(Wave::kSine, 260, 0.55f, 0.18f, 0.45f, 520)},
          1.0f};
}
// A low growl that rises into the bite: long enough to hear it coming.
Sound BiteWindUp() {
  Voice growl = Tone(Wave::kSaw, 85, 0, 0.55f, 0.32f, 150);
  growl.attack = 0.15f;
  growl.vibratoHz = 22;
  growl.vibratoDepth = 0.08f;
  return {{growl, Noise(0.1f, 0.45f, 0.12f, 0.75f, 0.2f)}};
}
Sound HeartLost() {
  return {{Tone(Wave::kTriangle, Note(7), 0.05f, 0.14f, 0.4f),
           Tone(Wave::kTriangle, Note(3), 0.17f, 0.24f, 0.4f)}};
}
Sound MonsterDeath() {
  Voice bloop = Tone(Wave::kSine, 620, 0, 0.36f, 0.5f, 80);
  bloop.vibratoHz = 18;
  bloop.vibratoDepth = 0.06f;
  return {{bloop, Noise(0.05f, 0.2f, 0.15f, 0.5f)}};
}
Sound Blast() {
  return {{Noise(0, 0.9f, 0.9f, 0.72f), Tone(Wave::kSine, 75, 0, 0.8f, 0.8f, 28),
           Noise(0, 0.12f, 0.5f, 0.1f)},
          1.4f};
}
Sound Denied() {
  return {{Tone(Wave::kSquare, 150, 0, 0.12f, 0.3f, 140),
           Tone(Wave::kSquare, 118, 0.13f, 0.16f, 0.3f, 110)}};
}
Sound Tap() { return {{Tone(Wave::kSine, 1050, 0, 0.045f, 0.35f, 900)}}; }

// A calm loop: C - Am - F - G, two bars each, a soft arpeggio over a sine bass and a few
// pentatonic notes on top. Sixteen bars at 96 beats a minute, so it takes a while to repeat.
Sound Music() {
  Sound s;
  s.gain = 0.9f;
  const float beat = 60.0f / 96.0f;
  // Exactly sixteen bars: the last notes ring on over the first, and the beat never stumbles.
  s.loopLength = 16 * 4 * beat;
  const int roots[] = {-9, -12, -16, -14};  // C3 A2 F2 G2 (from A4)
  const int chords[4][3] = {{3, 7, 10}, {0, 3, 7}, {-4, 0, 3}, {-2, 2, 5}};
  const int melody[] = {15, 12, 10, 12, 15, 17, 15, 12, 10, 7, 10, 12, 10, 7, 5, 7};
  for (int bar = 0; bar < 16; ++bar) {
    const int chord = (bar / 2) % 4;
    const float barStart = bar * 4 * beat;
    for (int b = 0; b < 4; b += 2) {
      Voice bass = Tone(Wave::kSine, Note(roots[chord]), barStart + b * beat, beat * 1.9f, 0.3f);
      bass.attack = 0.02f;
      s.voices.push_back(bass);
    }
    for (int e = 0; e < 8; ++e) {
      const int note = chords[chord][e % 3] + (e >= 3 && e < 6 ? 12 : 0) - 12;
      Voice arp = Tone(Wave::kTriangle, Note(note), barStart + e * beat * 0.5f, beat * 0.9f, 0.1f);
      arp.attack = 0.01f;
      s.voices.push_back(arp);
    }
    if (bar % 2 == 0 && bar >= 4) {
      Voice lead =
          Tone(Wave::kSine, Note(melody[bar % 16] - 12), barStart + beat, beat * 2.5f, 0.12f);
      lead.attack = 0.05f;
      lead.vibratoHz = 5;
      lead.vibratoDepth = 0.006f;
      s.voices.push_back(lead);
    }
  }
  return s;
}

}  // namespace

void SoundBank::RegisterAll(engine::AudioSystem& audio) {
  // Each sound is made at its place in the mix (RMS over the whole sound, dBFS), played at full
  // volume: the music is the bed at -20; what happens all the time sits 2-8 dB under it, so a
  // long dig stays calm; warnings and rewards reach it or pass it by up to 2 dB; only the blast,
  // which is rare, stands above it.
  struct Entry {
    const char* name;
    std::function<Sound()> make;
    float level;
  };
  const Entry sounds[] = {
      {kMusic, Music, kMusicLevel},
      {"throw", Throw, -25},
      {"spin", Spin, -28},
      {"bounce", Bounce, -26},
      {"block_hit", BlockHit, -25},
      {"block_break", BlockBreak, -22},
      {"tap", Tap, -26},
      {"denied", Denied, -24},
      {"door", Door, -22},
      {"fade", Fade, -24},
      {"purchase", Purchase, -20},
      {"artifact", Artifact, -20},
      {"monster_death", MonsterDeath, -22},
      {"bite", Bite, -19},
      {"hatch", Hatch, -22},
      {"bite_windup", BiteWindUp, -22},
      {"heart_lost", HeartLost, -20},
      {"win", Win, -18},
      {"lose", Lose, -19},
      {"blast", Blast, -18},
  };
  for (const Entry& sound : sounds) {
    if (audio.Has(sound.name)) continue;
    audio.Register(sound.name, [make = sound.make, level = sound.level] {
      std::vector<int16_t> pcm = Render(make());
      engine::synth::SetLevel(pcm, level);
      return pcm;
    });
  }
  if (!audio.Has("gem"))
    audio.RegisterTakes(
        "gem", kGemTakes,
        [](int take) {
          std::vector<int16_t> pcm = Render(Gem(take));
          engine::synth::SetLevel(pcm, -24);
          return pcm;
        },
        kGemChainWindow);
}

}  // namespace delve::game
