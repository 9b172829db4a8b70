/*
 * Turns registered sample-making functions into SDL2_mixer chunks and plays them on mixer
 * channels. Registering stores the function, Load starts the rendering once the device is open,
 * and Ready turns finished samples into chunks on the caller's thread. Play skips a sound that is
 * not ready, while PlayMusic sets musicWaiting_ and OnFrame tries again. The requested music and
 * the mute flags are kept while the device is closed, so OpenDevice can apply them.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/audio/SoundMaking.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace delve::engine {
namespace {

constexpr int kMusicChannel = 0;  // reserved: effects never take it
// One channel is reserved for music, so up to 23 effects can sound at once.
constexpr int kChannels = 24;

// Maps 0..1 to the mixer's 0..128, rounding to nearest: 0.7 gives 89.6 + 0.5, cut to 90.
int MixerVolume(float volume) {
  return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

AudioSystem::AudioSystem(World& world) : Subsystem(world) {}

AudioSystem::~AudioSystem() {
  if (!open_) return;
  // Playback stops before the chunks are freed, and they are freed before the mixer closes.
  Mix_HaltChannel(-1);
  for (auto& [name, entry] : sounds_) {
    for (Mix_Chunk* chunk : entry.chunks) Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioSystem::OpenDevice() {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(LogLevel::kWarning, "audio",
        std::string("no sound (") + SDL_GetError() + "); playing silently");
    return false;
  }
  // A small buffer keeps effects in step with the picture.
  if (Mix_OpenAudio(synth::kSampleRate, AUDIO_S16SYS, 2, 512) != 0) {
    Log(LogLevel::kWarning, "audio",
        std::string("no sound device (") + Mix_GetError() + "); playing silently");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  open_ = true;
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(1);
  for (auto& [name, entry] : sounds_) Load(entry);
  ApplyVolume();
  // The copy matters: PlayMusic overwrites music_ and then still looks up its argument, which must
  // not be a view into the old text.
  if (!music_.empty()) PlayMusic(std::string(music_), musicVolume_);
  return true;
}

void AudioSystem::Load(Entry& entry) {
  if (!open_ || !entry.chunks.empty() || entry.rendering.valid()) return;
  // Captures copies, so the job does not refer to an entry that RegisterTakes may reset meanwhile.
  entry.rendering = StartMakingSound([make = entry.make, takes = entry.takes] {
    std::vector<Pcm> pcm;
    for (int take = 0; take < takes; ++take) pcm.push_back(make(take));
    return pcm;
  });
}

bool AudioSystem::Ready(Entry& entry) {
  if (!entry.chunks.empty()) return true;
  // Still being made (on its thread, or waiting for its turn between frames): not yet.
  if (!entry.rendering.valid() ||
      entry.rendering.wait_for(std::chrono::seconds(0)) == std::future_status::timeout)
    return false;
  // get() empties the future, so this runs once per rendering; afterwards the filled chunks
  // answer.
  for (const Pcm& pcm : entry.rendering.get()) {
    const std::vector<uint8_t> wav = synth::ToWav(pcm);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    // The mixer loads into its own buffer and closes rw, so wav may go after each pass. A failed
    // take stays as null to keep index and take number matched.
    entry.chunks.push_back(rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr);
  }
  return true;
}

void AudioSystem::WaitForSounds() {
  // Queued jobs run first: without threads, waiting for one still in the queue would never end.
  FinishMakingSounds();
  for (auto& [name, entry] : sounds_) {
    if (entry.rendering.valid()) entry.rendering.wait();
    Ready(entry);
  }
  OnFrame(0.0f);
}

void AudioSystem::OnFrame(float /*dt*/) {
  if (!musicWaiting_) return;
  const auto it = sounds_.find(music_);
  if (it == sounds_.end() || !Ready(it->second)) return;
  PlayMusic(std::string(music_), musicVolume_);
}

void AudioSystem::Register(const std::string& name, std::function<Pcm()> make) {
  RegisterTakes(
      name, 1, [make = std::move(make)](int) { return make(); }, 0.0f);
}

void AudioSystem::RegisterTakes(const std::string& name, int takes,
                                std::function<Pcm(int take)> make, float window) {
  Entry& entry = sounds_[name];
  for (Mix_Chunk* chunk : entry.chunks) {
    if (chunk != nullptr) Mix_FreeChunk(chunk);
  }
  entry = Entry{};
  entry.takes = std::max(takes, 1);
  entry.make = std::move(make);
  entry.window = window;
  Load(entry);
}

std::map<std::string, std::vector<AudioSystem::Pcm>> AudioSystem::RenderAll() const {
  std::map<std::string, std::vector<Pcm>> out;
  for (const auto& [name, entry] : sounds_) {
    for (int take = 0; take < entry.takes; ++take) out[name].push_back(entry.make(take));
  }
  return out;
}

void AudioSystem::Play(std::string_view name, float volume) {
  const auto it = sounds_.find(name);
  int take = 0;
  if (it != sounds_.end()) {
    Entry& entry = it->second;
    const double now = world().time().time;
    const int last = entry.takes - 1;
    // With 3 takes and a window of 0.5, plays at 1.0, 1.25, 1.5 and 1.75 s give takes 0, 1, 2, 2;
    // one at 2.5 s gives 0 again. Silent plays advance the take too.
    take = entry.lastTake >= 0 && now - entry.lastTime <= entry.window
               ? std::min(entry.lastTake + 1, last)
               : 0;
    // Must be read before lastFrame is overwritten below.
    const bool again = entry.lastFrame == world().time().frameCount;
    entry.lastTake = take;
    entry.lastTime = now;
    entry.lastFrame = world().time().frameCount;
    if (open_ && !effectsMuted_ && !again && Ready(entry) &&
        take < static_cast<int>(entry.chunks.size()) &&
        entry.chunks[static_cast<size_t>(take)] != nullptr) {
      // -1 picks a free unreserved channel; when none is free the effect is dropped.
      const int channel = Mix_PlayChannel(-1, entry.chunks[static_cast<size_t>(take)], 0);
      if (channel >= 0) Mix_Volume(channel, MixerVolume(volume));
    }
  }
  played_.push_back({std::string(name), take});
}

void AudioSystem::PlayMusic(std::string_view name, float volume) {
  music_ = std::string(name);
  musicVolume_ = volume;
  musicWaiting_ = false;
  if (!open_) return;
  // The old loop stops even if the new sound is unknown or not ready yet.
  Mix_HaltChannel(kMusicChannel);
  const auto it = sounds_.find(name);
  if (it == sounds_.end()) return;
  if (!Ready(it->second)) {
    musicWaiting_ = true;
    return;
  }
  if (it->second.chunks.empty() || it->second.chunks.front() == nullptr) return;
  Mix_PlayChannel(kMusicChannel, it->second.chunks.front(), -1);
  ApplyVolume();
}

void AudioSystem::StopMusic() {
  // Clearing the name also keeps a later OpenDevice from starting this music.
  music_.clear();
  musicWaiting_ = false;
  if (open_) Mix_HaltChannel(kMusicChannel);
}

void AudioSystem::SetMusicMuted(bool muted) {
  musicMuted_ = muted;
  ApplyVolume();
}

void AudioSystem::SetEffectsMuted(bool muted) {
  effectsMuted_ = muted;
  if (open_ && muted) {
    // Halts channels one by one because halting -1 would stop the music too.
    for (int channel = 0; channel < kChannels; ++channel) {
      if (channel != kMusicChannel) Mix_HaltChannel(channel);
    }
  }
}

void AudioSystem::SetMuted(bool muted) {
  SetMusicMuted(muted);
  SetEffectsMuted(muted);
}

bool AudioSystem::musicAudible() const {
  return open_ && Mix_Playing(kMusicChannel) != 0 && Mix_Volume(kMusicChannel, -1) > 0;
}

int AudioSystem::effectsSounding() const {
  if (!open_) return 0;
  return Mix_Playing(-1) - (Mix_Playing(kMusicChannel) != 0 ? 1 : 0);
}

void AudioSystem::ApplyVolume() {
  if (!open_) return;
  Mix_Volume(kMusicChannel, musicMuted_ ? 0 : MixerVolume(musicVolume_));
}

}  // namespace delve::engine
