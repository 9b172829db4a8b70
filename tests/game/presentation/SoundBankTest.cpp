#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/World.h"
#include "game/presentation/SoundBank.h"

namespace delve::game {
namespace {

using engine::synth::kSampleRate;
using engine::synth::PeakDbfs;
using engine::synth::RmsDbfs;
using Pcm = std::vector<int16_t>;

std::map<std::string, std::vector<Pcm>> RenderBank() {
  engine::World world;
  engine::AudioSystem& audio = world.Get<engine::AudioSystem>();
  SoundBank::RegisterAll(audio);
  return audio.RenderAll();
}

// How loud the sounds are against the music: what plays all the time stays under it, nothing
// drowns it, nothing clips.
TEST(SoundBank, EverySoundSitsInTheMixAgainstTheMusic) {
  const auto bank = RenderBank();
  ASSERT_TRUE(bank.count(SoundBank::kMusic));
  const float music = RmsDbfs(bank.at(SoundBank::kMusic).front());
  EXPECT_NEAR(music, SoundBank::kMusicLevel, 0.5f);
  const std::set<std::string> constant = {"block_hit", "block_break", "bounce", "gem",
                                          "throw",     "spin",        "tap"};
  for (const auto& [name, takes] : bank) {
    for (const Pcm& pcm : takes) {
      const float rms = RmsDbfs(pcm);
      EXPECT_LE(rms, music + 2.5f) << name << " drowns the music";
      EXPECT_GE(rms, music - 10.0f) << name << " is lost under the music";
      if (constant.count(name)) {
        EXPECT_LE(rms, music - 1.5f) << name << " happens all the time";
      }
      EXPECT_LT(PeakDbfs(pcm), -0.5f) << name << " clips";
    }
  }
}

float WindowDb(const Pcm& pcm, size_t from, size_t length) {
  return RmsDbfs(
      Pcm(pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(from + length)));
}

// Played twice in a row, the music shows no gap and no click where it starts over: no quarter
// second around the seam is quieter than the quietest well inside the loop, and the step from the
// last sample to the first is one the loop takes anyway.
TEST(SoundBank, TheMusicLoopsWithoutASeam) {
  const Pcm loop = RenderBank().at(SoundBank::kMusic).front();
  ASSERT_GT(loop.size(), static_cast<size_t>(4 * kSampleRate));
  Pcm twice = loop;
  twice.insert(twice.end(), loop.begin(), loop.end());
  const size_t window = kSampleRate / 4, hop = kSampleRate / 20;
  float quietestInside = 0.0f;
  for (size_t at = kSampleRate; at + window + kSampleRate <= loop.size(); at += hop)
    quietestInside = std::min(quietestInside, WindowDb(loop, at, window));
  for (size_t at = loop.size() - kSampleRate; at < loop.size() + kSampleRate; at += hop)
    EXPECT_GE(WindowDb(twice, at, window), quietestInside - 1.0f)
        << "at " << (static_cast<float>(at) / kSampleRate) << " s of the doubled loop";
  int largestStep = 0;
  for (size_t i = 1; i < loop.size(); ++i)
    largestStep = std::max(largestStep, std::abs(loop[i] - loop[i - 1]));
  EXPECT_LE(std::abs(loop.front() - loop.back()), largestStep);
}

}  // namespace
}  // namespace delve::game
