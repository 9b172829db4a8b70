/*
 * Turns a sound description into samples, measures and adjusts their level, and packs them as a
 * WAV file. Render mixes the voices in float, multiplying each oscillator by its envelope, and
 * rounds to 16 bits only at the end. The level functions and the WAV writers work on that finished
 * buffer, so SetLevel has to come before ToWav or WriteWav to affect the file.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>

namespace delve::engine::synth {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Phase counts cycles, not radians, and only its fraction matters. Noise ignores it and advances
// the caller's noiseState and noiseLow, one step per call.
float Oscillator(Wave wave, float phase, uint32_t& noiseState, float& noiseLow, float darkness) {
  const float p = phase - std::floor(phase);
  switch (wave) {
    case Wave::kSine:
      return std::sin(kTwoPi * p);
    case Wave::kTriangle:
      // Starts at 1, falls to -1 at p = 0.5 and climbs back.
      return 4.0f * std::abs(p - 0.5f) - 1.0f;
    case Wave::kSquare:
      return p < 0.5f ? 0.7f : -0.7f;  // softened: squares are loud
    case Wave::kSaw:
      return 2.0f * p - 1.0f;
    case Wave::kNoise: {
      // Relies on unsigned wrap-around. The top 24 bits then map to -1 up to just under 1.
      noiseState = noiseState * 1664525u + 1013904223u;
      const float white = static_cast<float>(noiseState >> 8) / 8388608.0f - 1.0f;
      // At darkness 0.75 the filter moves a quarter of the way to each new value and the result is
      // multiplied by 2.5. At 1 it never moves, so the voice is silent.
      noiseLow += (1.0f - darkness) * (white - noiseLow);
      return darkness > 0.0f ? noiseLow * (1.0f + darkness * 2.0f) : white;
    }
  }
  return 0.0f;
}

// Where attack and release overlap, the smaller ramp wins. With duration 0.2 and release 0.05, t =
// 0.175 leaves 0.025, so the factor is 0.5.
float Envelope(const Voice& v, float t) {
  if (t < 0.0f || t >= v.duration) return 0.0f;
  float e = 1.0f;
  if (v.attack > 0.0f && t < v.attack) e = t / v.attack;
  const float untilEnd = v.duration - t;
  if (v.release > 0.0f && untilEnd < v.release) e = std::min(e, untilEnd / v.release);
  return e;
}

// Low byte first, whatever the host's byte order: 22050 (0x5622) becomes 22 56 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Byte by byte: GCC 12 at -O3 misreads an initializer-list insert here as an overflow.
void PutTag(std::vector<uint8_t>& out, std::string_view tag) {
  for (const char c : tag) out.push_back(static_cast<uint8_t>(c));
}

}  // namespace

std::vector<int16_t> Render(const Sound& sound, float pitch) {
  float length = 0.0f;
  for (const Voice& v : sound.voices) length = std::max(length, v.delay + v.duration);
  const size_t loop = sound.loopLength > 0.0f
                          ? static_cast<size_t>(std::lround(sound.loopLength * kSampleRate))
                          : 0;
  // Without a loop or voices the count is zero and the result is empty.
  const size_t count = loop > 0 ? loop : static_cast<size_t>(std::ceil(length * kSampleRate));
  std::vector<float> mix(count, 0.0f);
  uint32_t noiseState = 0x2545F491u;
  for (const Voice& v : sound.voices) {
    const size_t first = static_cast<size_t>(v.delay * kSampleRate);
    const size_t samples = static_cast<size_t>(v.duration * kSampleRate);
    // The 1 Hz floor keeps the ratio below from dividing by zero.
    const float start = std::max(v.startHz * pitch, 1.0f);
    const float ratio = std::max(v.endHz * pitch, 1.0f) / start;
    float phase = 0.0f, noiseLow = 0.0f;
    // Looped voices are not cut at the end but wrap through the modulo below. In a 1 s loop (22050
    // samples), a voice delayed by 0.75 s starts at 16537 and its sample 5513 lands on index 0.
    for (size_t i = 0; i < samples && (loop > 0 || first + i < count); ++i) {
      const float t = static_cast<float>(i) / kSampleRate;
      const float along = v.duration > 0.0f ? t / v.duration : 0.0f;
      // From 440 to 110 Hz the ratio is 0.25, so halfway through the pitch is 220 Hz.
      float hz = start * std::pow(ratio, along);
      if (v.vibratoHz > 0.0f) hz *= 1.0f + v.vibratoDepth * std::sin(kTwoPi * v.vibratoHz * t);
      // Adding up per-sample steps keeps the wave continuous while hz changes.
      phase += hz / kSampleRate;
      mix[(first + i) % count] += v.volume * Envelope(v, t) *
                                  Oscillator(v.wave, phase, noiseState, noiseLow, v.noiseDarkness);
    }
  }
  std::vector<int16_t> pcm(count);
  for (size_t i = 0; i < count; ++i) {
    // A soft clip keeps stacked voices from cracking.
    const float s = std::tanh(mix[i] * sound.gain);
    // tanh stays within -1 to 1, so the product always fits 16 bits.
    pcm[i] = static_cast<int16_t>(std::lround(s * 32000.0f));
  }
  return pcm;
}

namespace {
constexpr float kFullScale = 32768.0f;
float Db(double amplitude) {
  return amplitude > 0.0 ? static_cast<float>(20.0 * std::log10(amplitude))
                         : -std::numeric_limits<float>::infinity();
}
}  // namespace

float RmsDbfs(const std::vector<int16_t>& pcm) {
  if (pcm.empty()) return Db(0.0);
  double sum = 0.0;
  for (const int16_t s : pcm) sum += static_cast<double>(s) * s;
  return Db(std::sqrt(sum / static_cast<double>(pcm.size())) / kFullScale);
}

float PeakDbfs(const std::vector<int16_t>& pcm) {
  int peak = 0;
  for (const int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return Db(peak / kFullScale);
}

// Silence has no finite level and is left as it is. Going from -20 to -14 dB multiplies each
// sample by about 2.
void SetLevel(std::vector<int16_t>& pcm, float dbfs) {
  const float now = RmsDbfs(pcm);
  if (!std::isfinite(now)) return;
  const double scale = std::pow(10.0, (dbfs - now) / 20.0);
  for (int16_t& s : pcm) {
    const double v = std::clamp(s * scale, -32767.0, 32767.0);
    s = static_cast<int16_t>(std::lround(v));
  }
}

// The header takes 44 bytes, and the RIFF size leaves out its own first 8. For 100 samples the
// data is 200 bytes, the RIFF size 236 and the file 244.
std::vector<uint8_t> ToWav(const std::vector<int16_t>& pcm) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVEfmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, kSampleRate);
  Put32(out, kSampleRate * 2);
  Put16(out, 2);
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (const int16_t s : pcm) Put16(out, static_cast<uint16_t>(s));
  return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm) {
  const std::vector<uint8_t> wav = ToWav(pcm);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  return static_cast<bool>(out);
}

}  // namespace delve::engine::synth
