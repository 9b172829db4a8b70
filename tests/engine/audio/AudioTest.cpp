/*
 * Checks sound synthesis on plain sample buffers, then the audio system inside a World. The audio
 * tests register makers under names, call Play and read back what was recorded or is sounding.
 * Where a device is opened, makers run apart from the frames, so a test calls WaitForSounds before
 * it expects to hear anything. world.Step ends a frame, which decides whether a repeated Play
 * sounds again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

using synth::Voice;
using synth::Wave;

// Reads a little-endian number, the byte order of WAV fields. The top byte is widened to unsigned
// first, as shifting a promoted int by 24 can reach the sign bit. At least four bytes must follow
// from the offset.
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(Synth, RendersEachVoiceInItsOwnTimeAndWrapsItAsWav) {
  synth::Sound sound;
  sound.voices.push_back({.wave = Wave::kSine,
                          .startHz = 440,
                          .endHz = 440,
                          .delay = 0.1f,
                          .duration = 0.1f,
                          .volume = 0.8f});
  const std::vector<int16_t> pcm = synth::Render(sound);
  // The length covers delay plus duration, 0.1 + 0.1 = 0.2 s; adding 0.5 rounds to the nearest
  // sample.
  ASSERT_EQ(pcm.size(), static_cast<size_t>(0.2f * synth::kSampleRate + 0.5f));
  const auto peak = [&](size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(static_cast<int>(pcm[i])));
    return p;
  };
  const size_t half = pcm.size() / 2;
  // The delay fills the first half; one sample at the border is left out to allow for rounding.
  EXPECT_EQ(peak(0, half - 1), 0) << "silent before the voice's delay";
  EXPECT_GT(peak(half, pcm.size()), 15000);
  EXPECT_EQ(synth::Render(sound), pcm) << "the same sound renders the same samples";

  // Stacked loud voices are clipped softly, never wrapped around.
  synth::Sound loud;
  for (int i = 0; i < 6; ++i)
    loud.voices.push_back({.wave = Wave::kSquare, .startHz = 200, .endHz = 200, .volume = 1});
  for (const int16_t s : synth::Render(loud)) ASSERT_LE(std::abs(static_cast<int>(s)), 32000);

  const std::vector<uint8_t> wav = synth::ToWav(pcm);
  ASSERT_EQ(wav.size(), 44 + pcm.size() * 2);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  // The RIFF size does not count its own first eight bytes. The fields at 24 and 40 hold the
  // sample rate and the byte count of the samples.
  EXPECT_EQ(Read32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Read32(wav, 24), static_cast<uint32_t>(synth::kSampleRate));
  EXPECT_EQ(Read32(wav, 40), pcm.size() * 2);
  int16_t first = 0;
  // Past the 44 header bytes, half * 2 + 20 bytes lead to sample half + 10. It lies in the
  // sounding half, since zeros from the silent half would match even at a wrong offset.
  std::memcpy(&first, wav.data() + 44 + half * 2 + 20, 2);
  EXPECT_EQ(first, pcm[half + 10]);
}

TEST(Audio, WithoutADeviceNothingIsRenderedButEveryPlayIsRecordedInOrder) {
  World world;
  AudioSystem& audio = world.Get<AudioSystem>();
  int rendered = 0;
  audio.Register("hit", [&] {
    ++rendered;
    return AudioSystem::Pcm(100, 0);
  });
  audio.Play("hit");
  audio.Play("not_made_yet");  // a name nobody registered is still heard of
  audio.SetMuted(true);
  audio.Play("hit");
  EXPECT_EQ(rendered, 0);
  const std::vector<AudioSystem::Played> expected = {{"hit", 0}, {"not_made_yet", 0}, {"hit", 0}};
  EXPECT_EQ(audio.played(), expected);
  audio.ClearPlayed();
  EXPECT_TRUE(audio.played().empty());
}

TEST(Audio, QuickRepeatsClimbThroughTheTakesAndAPauseStartsOver) {
  World world;
  AudioSystem& audio = world.Get<AudioSystem>();
  audio.RegisterTakes(
      "gem", 3, [](int) { return AudioSystem::Pcm(10, 0); }, 0.5f);
  // Frames of 0.1 s: plays at 0, 0.1, 0.2, 0.3 climb and stay on the last take; after 0.6 s
  // without one the next starts from the first again.
  const struct {
    // The climb goes on while less than the registered 0.5 s has passed: the last row waits 0.4 s
    // and moves from take 0 to 1, the row before it waits 0.6 s and drops to 0.
    int framesBefore, take;
  } plays[] = {{0, 0}, {1, 1}, {1, 2}, {1, 2}, {6, 0}, {4, 1}};
  for (const auto& p : plays) {
    for (int i = 0; i < p.framesBefore; ++i) world.Step(0.1f);
    audio.Play("gem");
    EXPECT_EQ(audio.played().back().take, p.take) << "at " << world.time().time;
  }
}

// SDL's dummy driver opens a real mixer without a sound card, so what the device would sound
// can be checked.
TEST(Audio, MusicAndEffectsMuteApartOnAnOpenDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  World world;
  AudioSystem& audio = world.Get<AudioSystem>();
  // Long enough that no sound runs out by itself between the checks, so a falling count comes from
  // muting.
  const auto tenSeconds = [] { return AudioSystem::Pcm(synth::kSampleRate * 10, 1000); };
  audio.Register("loop", tenSeconds);
  audio.Register("hit", tenSeconds);
  ASSERT_TRUE(audio.OpenDevice());
  audio.WaitForSounds();
  audio.PlayMusic("loop");
  audio.Play("hit");
  audio.Play("hit");
  EXPECT_TRUE(audio.musicAudible());
  EXPECT_EQ(audio.effectsSounding(), 1) << "a sound started twice in one frame sounds once";
  world.Step(0.1f);
  audio.Play("hit");
  EXPECT_EQ(audio.effectsSounding(), 2);
  EXPECT_EQ(audio.played().size(), 3u);

  audio.SetEffectsMuted(true);
  EXPECT_EQ(audio.effectsSounding(), 0) << "muting cuts the effects already sounding";
  world.Step(0.1f);
  audio.Play("hit");
  EXPECT_EQ(audio.effectsSounding(), 0);
  EXPECT_TRUE(audio.musicAudible());
  EXPECT_FALSE(audio.muted());

  audio.SetMusicMuted(true);
  EXPECT_FALSE(audio.musicAudible());
  EXPECT_TRUE(audio.muted());
  EXPECT_EQ(audio.music(), "loop") << "a muted loop goes on silently";

  audio.SetEffectsMuted(false);
  world.Step(0.1f);
  audio.Play("hit");
  EXPECT_EQ(audio.effectsSounding(), 1);
  EXPECT_FALSE(audio.musicAudible());
  audio.SetMusicMuted(false);
  EXPECT_TRUE(audio.musicAudible());

  audio.SetMuted(true);
  EXPECT_TRUE(audio.musicMuted() && audio.effectsMuted());
  EXPECT_FALSE(audio.musicAudible());
  EXPECT_EQ(audio.effectsSounding(), 0);
}

TEST(Audio, SoundsAreMadeOffTheFrameAndPlayOnceReady) {
  // The makers wait for the test: opening the device and the frames must not wait for them.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  World world;
  AudioSystem& audio = world.Get<AudioSystem>();
  // Declared after world, so it is destroyed first if the ASSERT below returns early; a promise
  // dropped unset makes its future ready, and waiting makers can finish.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const auto held = [released] {
    released.wait();
    return AudioSystem::Pcm(synth::kSampleRate * 10, 1000);
  };
  audio.Register("loop", held);
  audio.Register("hit", held);
  // Would hang if a maker ran on this thread, because the release comes only further down.
  ASSERT_TRUE(audio.OpenDevice());
  audio.PlayMusic("loop");
  audio.Play("hit");
  world.Step(0.1f);
  EXPECT_FALSE(audio.musicAudible());
  EXPECT_EQ(audio.effectsSounding(), 0) << "not ready: silent";
  EXPECT_EQ(audio.played().size(), 1u) << "but still recorded";

  release.set_value();
  audio.WaitForSounds();
  EXPECT_TRUE(audio.musicAudible()) << "the music asked for starts once it is ready";
  world.Step(0.1f);
  audio.Play("hit");
  // One, not two: the effect asked for too early is not caught up on, unlike the music.
  EXPECT_EQ(audio.effectsSounding(), 1);
}

}  // namespace
}  // namespace delve::engine
