// What the sound costs: rendering the game's whole sound bank (paid once, when a window run opens
// the device) and a Play (paid in a frame).
#include <benchmark/benchmark.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "game/presentation/SoundBank.h"

namespace {

using delve::engine::AudioSystem;

void BM_RenderSoundBank(benchmark::State& state) {
  for (auto _ : state) {
    delve::engine::World world;
    AudioSystem& audio = world.Get<AudioSystem>();
    delve::game::SoundBank::RegisterAll(audio);
    benchmark::DoNotOptimize(audio.RenderAll());
  }
}
BENCHMARK(BM_RenderSoundBank)->Unit(benchmark::kMillisecond);

void BM_PlayWithoutDevice(benchmark::State& state) {
  delve::engine::World world;
  AudioSystem& audio = world.Get<AudioSystem>();
  delve::game::SoundBank::RegisterAll(audio);
  for (auto _ : state) {
    audio.Play("gem");
    if (audio.played().size() > 4096) audio.ClearPlayed();
  }
}
BENCHMARK(BM_PlayWithoutDevice);

}  // namespace
