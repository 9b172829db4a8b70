#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/platform/FramePolicy.h"
#include "engine/storage/DataFolderLock.h"
#include "engine/storage/PreferenceStore.h"

namespace delve::game {
class LevelManager;
}

namespace delve::app {

// What a host that runs the window's loop itself (a browser page) asks of the window.
struct WindowHost {
  // The host times the frames (vertical sync is its business, not the game's).
  bool pacesFrames = false;
  // An alpha channel in the window's pixels (WebGL 2 needs one to copy the screen to a texture).
  bool alphaChannel = false;
  // The host sets the drawing size (SDL_SetWindowSize) instead of the screen's full density.
  bool choosesDrawingSize = false;
  // Above 0: every frame advances the game by this much, whatever the clock says (a replay of
  // timed touches then plays the same at any frame rate, as headless runs do).
  float fixedFrameTime = 0.0f;
};

// One run of the game: the assets, the saved progress and the world, set up from the options.
class Session {
 public:
  // Wraps the data folder's store (a host that must copy every write somewhere lasting).
  using StoreWrapper = std::function<std::shared_ptr<engine::PreferenceStore>(
      std::shared_ptr<engine::PreferenceStore>)>;

  // `store`, when given, holds the saved progress in place of the data folder's (tests).
  explicit Session(const Options& options, std::shared_ptr<engine::PreferenceStore> store = {},
                   const StoreWrapper& wrapStore = {});
  ~Session();

  engine::World& world() { return *world_; }
  engine::AssetDatabase& assets() { return *assets_; }

  // Loads the first scene (or --scene).
  void Start();
  // Runs headless to the end given by --frames / --seconds; returns the exit code.
  int RunHeadless();
  // Plays in a window until it is closed (or --frames / --seconds run out).
  int RunWindow();
  // The window's loop in pieces, for a host that owns the loop (a browser calls once a frame):
  // OpenWindow, then StepWindowFrame until it returns false, then FinishWindow for the exit code.
  void OpenWindow(const WindowHost& host = {});
  bool StepWindowFrame();
  int FinishWindow();

  static std::filesystem::path FindAssets(const Options& options);
  // The --report summary of the run so far (JSON text); `frames` is the frames played.
  std::string Report(int frames);
  // Frames played by the window's loop.
  int windowFrames() const { return windowLoop_.frame; }

 private:
  void StartInputScript();
  void OpenAnalytics(const std::optional<std::filesystem::path>& dataDir);
  // --level: set on the first level list of the run before it starts (after the loading scene).
  void ApplyLevelOverride();
  bool FinishLevelOverride();
  void PassLoadingScene();
  bool SaveScreenshotIfAsked();
  bool WriteReportIfAsked(int frames);
  // --report-on: subscribes to the named event (throws for an unknown name); the run is due to
  // end once the event has happened and its delay has passed.
  void WatchReportEvent();
  bool ReportEventDue() const;
  // False (with a message) when a run asked to end at an event ended before it.
  bool ReportEventReached() const;

  struct EventSeen {
    int64_t frame = 0;  // the run's frame, counted from 1
    double time = 0.0;
  };
  std::optional<engine::Subscription> reportEventSubscription_;
  std::optional<EventSeen> reportEventSeen_;
  int64_t runStartFrame_ = 0;
  bool touchesPending_ = false;  // the script and the recording wait for the game room  // frames
                                 // stepped before the run proper (the loading scene)

  struct WindowLoop {
    uint64_t last = 0;  // performance counter at the previous frame
    int frame = 0;
    double played = 0.0;
    int swapInterval = 0;
    int sleepTimeout = engine::FramePolicy::kSystemSetting;
    bool hostPaced = false;
    float fixedFrameTime = 0.0f;
  };
  WindowLoop windowLoop_;

  Options options_;
  std::unique_ptr<engine::DataFolderLock> lock_;  // released last
  std::unique_ptr<engine::AssetDatabase> assets_;
  std::unique_ptr<engine::World> world_;
  bool levelOverridePending_ = false;
  // --level across a lost level's retry: the room it was applied to, and whether the next room
  // loaded is a retry of it.
  engine::Ref<game::LevelManager> levelOverridden_;
  bool levelRetryPending_ = false;
  std::optional<engine::Subscription> levelFailedSubscription_;
  std::optional<engine::Subscription> levelWonSubscription_;
};

}  // namespace delve::app
