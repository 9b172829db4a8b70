#pragma once
// Sound effects and a music loop, played through SDL2_mixer on its own audio thread, so a Play
// costs the frame only a queue push. Sounds are registered under a name with a function making
// their PCM (see Synth.h), run only when the device opens, so worlds without sound render
// nothing, and then on a worker thread, so no frame waits for it: a sound played before its PCM
// is ready stays silent (music starts once it is ready), so the functions must not touch shared
// state. Sounds are played by name from anywhere: world.Get<AudioSystem>().Play("blast").
//
// Only a window run opens the sound device (OpenDevice). Headless worlds and tests play nothing,
// but every Play is recorded in order (played()), known name or not, so a test can check what a
// run sounded like.
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"

struct Mix_Chunk;

namespace delve::engine {

class AudioSystem : public Subsystem {
 public:
  struct Played {
    std::string name;
    int take = 0;  // which take of a stepped sound (0 for plain ones)
    bool operator==(const Played&) const = default;
  };

  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  // Opens the default sound device; false (after one logged line) when there is none, and
  // the game then plays silently.
  bool OpenDevice();
  bool deviceOpen() const { return open_; }
  // Blocks until every registered sound is ready to play (the PCM made on worker threads, or
  // now where they wait for their turn between frames).
  void WaitForSounds();

  using Pcm = std::vector<int16_t>;
  void Register(const std::string& name, std::function<Pcm()> make);
  // Several takes of one sound (a rising pitch, say): a Play within `window` seconds of game
  // time after the previous one plays the next take, up to the last; a later Play starts over.
  void RegisterTakes(const std::string& name, int takes, std::function<Pcm(int take)> make,
                     float window);
  // Every take of every registered sound, rendered now (what opening the device costs; also how
  // the sounds are written out as WAV files).
  std::map<std::string, std::vector<Pcm>> RenderAll() const;
  bool Has(std::string_view name) const { return sounds_.count(std::string(name)) != 0; }

  // Sounds carry their place in the mix in their samples: the default volumes play them as made.
  // A sound started again in the same frame sounds once (ten blocks breaking together are not
  // ten times as loud); played() still records every call.
  void Play(std::string_view name, float volume = 1.0f);
  // Loops a registered sound as music until StopMusic (or another PlayMusic).
  void PlayMusic(std::string_view name, float volume = 1.0f);
  void StopMusic();
  const std::string& music() const { return music_; }

  // Music and effects mute apart. A muted music loop keeps its place and goes on silently, so
  // unmuting does not restart it; muting effects also cuts the ones already sounding.
  void SetMusicMuted(bool muted);
  bool musicMuted() const { return musicMuted_; }
  void SetEffectsMuted(bool muted);
  bool effectsMuted() const { return effectsMuted_; }
  // Both at once; muted() is true only while both are.
  void SetMuted(bool muted);
  bool muted() const { return musicMuted_ && effectsMuted_; }

  // What the device is sounding now (nothing without one): the music loop at a volume above
  // zero, and the number of effects playing.
  bool musicAudible() const;
  int effectsSounding() const;

  const std::vector<Played>& played() const { return played_; }
  void ClearPlayed() { played_.clear(); }

 private:
  struct Entry {
    int takes = 1;
    std::function<Pcm(int)> make;
    std::vector<Mix_Chunk*> chunks;           // made once the device is open and the PCM is ready
    std::future<std::vector<Pcm>> rendering;  // every take, on a worker thread
    float window = 0.0f;
    int lastTake = -1;
    double lastTime = -1e9;
    int64_t lastFrame = -1;
  };

  void Load(Entry& entry);
  // Whether the entry's chunks are made (taking the worker's PCM when it is done).
  bool Ready(Entry& entry);
  void ApplyVolume();
  void OnFrame(float dt) override;

  std::map<std::string, Entry, std::less<>> sounds_;
  std::vector<Played> played_;
  std::string music_;
  float musicVolume_ = 1.0f;
  bool open_ = false;
  bool musicMuted_ = false;
  bool effectsMuted_ = false;
  bool musicWaiting_ = false;  // music_ asked for before its PCM was ready
};

}  // namespace delve::engine
