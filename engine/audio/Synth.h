#pragma once
// A small synthesiser: sounds described as a few voices (an oscillator with a pitch sweep and an
// attack/decay envelope), rendered to 16-bit mono PCM and wrapped as WAV files. The game makes
// every sound it plays this way; nothing is recorded or downloaded.
//
//   Sound hit{.voices = {{.wave = Wave::kSquare, .startHz = 220, .endHz = 110, .duration =
//   0.08f}}}; std::vector<int16_t> pcm = Render(hit); std::vector<uint8_t> wav = ToWav(pcm);
#include <cstdint>
#include <string>
#include <vector>

namespace delve::engine::synth {

constexpr int kSampleRate = 22050;

enum class Wave { kSine, kTriangle, kSquare, kSaw, kNoise };

struct Voice {
  Wave wave = Wave::kSine;
  float startHz = 440.0f;
  float endHz = 440.0f;  // swept exponentially from startHz over the voice
  float delay = 0.0f;    // seconds after the sound starts
  float duration = 0.2f;
  float attack = 0.005f;  // seconds to full volume
  float release = 0.05f;  // seconds of the linear fade at the end
  float volume = 0.5f;    // 0..1
  float vibratoHz = 0.0f;
  float vibratoDepth = 0.0f;  // fraction of the frequency
  // Noise only: 0 = white; towards 1 = darker (a one-pole low-pass).
  float noiseDarkness = 0.0f;
};

struct Sound {
  std::vector<Voice> voices;
  float gain = 1.0f;  // applied to the mix, before clipping
  // A loop: when above zero the sound lasts exactly this long and what voices ring on past the
  // end sounds over the beginning, so the repeat has no gap and no jump.
  float loopLength = 0.0f;
};

// Deterministic: noise comes from a fixed-seed generator of its own.
std::vector<int16_t> Render(const Sound& sound, float pitch = 1.0f);

// Levels in dB relative to full scale (a full-scale square wave is 0): the root mean square
// over every sample, and the largest sample. -inf for silence.
float RmsDbfs(const std::vector<int16_t>& pcm);
float PeakDbfs(const std::vector<int16_t>& pcm);
// Scales `pcm` so its RmsDbfs is `dbfs`; samples that would pass full scale are limited, so a
// loud target on a peaky sound can fall a little short.
void SetLevel(std::vector<int16_t>& pcm, float dbfs);
// A RIFF/WAVE file (PCM, mono, 16-bit, kSampleRate) holding `pcm`.
std::vector<uint8_t> ToWav(const std::vector<int16_t>& pcm);
// Writes ToWav(pcm) to `path`; false when it cannot.
bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm);

}  // namespace delve::engine::synth
