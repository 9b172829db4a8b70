#include "app/Session.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "app/EndStateReport.h"
#include "app/Registration.h"
#include "engine/analytics/AnalyticsService.h"
#include "engine/analytics/AnalyticsSettings.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputScriptPlayer.h"
#include "engine/platform/FrameLimiter.h"
#include "engine/platform/FramePolicy.h"
#include "engine/platform/HeapPolicy.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/sdk/PublisherSdk.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "engine/ui/UiSystem.h"
#include "game/autoplay/Autopilot.h"
#include "game/boot/LoadingScene.h"
#include "game/core/GameAction.h"
#include "game/core/SavedValues.h"
#include "game/levels/LevelManager.h"
#include "game/levels/LevelMapSource.h"
#include "game/presentation/SoundBank.h"

#ifndef DELVE_SOURCE_ASSETS
#define DELVE_SOURCE_ASSETS ""
#endif

namespace delve::app {
namespace {

constexpr float kHeadlessFrameTime = 1.0f / 60.0f;
// An autoplay run that is not timed ends when the levels are won, or after ten minutes of game
// time a level.
constexpr int kAutoplayFramesPerLevel = 60 * 60 * 10;
// The publisher SDK stand-in has no work of its own to wait for: it is started on the first frame.
// DELVE_SDK_INIT_DELAY makes a window run wait as a slow SDK would (tests of the loading scene).
float SdkInitDelay() {
  const char* text = std::getenv("DELVE_SDK_INIT_DELAY");
  if (text == nullptr || *text == '\0') return 0.0f;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != '\0' || !(value >= 0.0f && value <= 60.0f))
    throw std::runtime_error(std::string("DELVE_SDK_INIT_DELAY=") + text +
                             ": expected seconds from 0 to 60");
  return value;
}

// The window needs a real display; SDL would otherwise fall back to an invisible one.
void RequireDisplay() {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("no display available (") + SDL_GetError() +
                             "): the game needs an X11 or Wayland display; use --headless to "
                             "run without one");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  const bool invisible = driver == "offscreen" || driver == "dummy";
  if (invisible && (asked == nullptr || driver != asked))
    throw std::runtime_error(
        "no display available (DISPLAY and WAYLAND_DISPLAY reach no "
        "display server): the game needs one to open its window; use "
        "--headless to run without one");
}

std::filesystem::path ExecutableDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

bool LooksLikeAssets(const std::filesystem::path& dir) {
  return std::filesystem::exists(dir / "project.json");
}

}  // namespace

std::filesystem::path Session::FindAssets(const Options& options) {
  if (options.assetsDir) {
    if (!LooksLikeAssets(*options.assetsDir))
      throw std::runtime_error("--assets " + *options.assetsDir + ": no project.json there");
    return *options.assetsDir;
  }
  if (const char* env = std::getenv("DELVE_ASSETS"); env != nullptr && *env != '\0') {
    if (!LooksLikeAssets(env))
      throw std::runtime_error(std::string("DELVE_ASSETS=") + env + ": no project.json there");
    return env;
  }
  // An installed game keeps assets next to the program; a build tree finds the source folder.
  for (auto dir = ExecutableDir(); !dir.empty(); dir = dir.parent_path()) {
    if (LooksLikeAssets(dir / "assets")) return dir / "assets";
    if (dir == dir.parent_path()) break;
  }
  if (LooksLikeAssets(DELVE_SOURCE_ASSETS)) return DELVE_SOURCE_ASSETS;
  throw std::runtime_error("cannot find the assets folder; pass --assets DIR");
}

Session::Session(const Options& options, std::shared_ptr<engine::PreferenceStore> store,
                 const StoreWrapper& wrapStore)
    : options_(options) {
  engine::HeapPolicy::KeepFreedMemoryForFrames();
  RegisterAllTypes();
  const bool headless = options.mode == Options::Mode::kHeadless;
  // Headless runs (tests, scripts) never touch the player's progress unless given a folder.
  const char* envDir = std::getenv("DELVE_DATA_DIR");
  std::optional<std::filesystem::path> dataDir;
  if (!store && (!headless || options.dataDir || (envDir != nullptr && *envDir != '\0'))) {
    dataDir = engine::DataDirectory::Resolve(options.dataDir);
    lock_ = std::make_unique<engine::DataFolderLock>(*dataDir);
    store = std::make_shared<engine::SqlitePreferenceStore>(*dataDir, game::SavedProgressOptions());
    if (wrapStore) store = wrapStore(std::move(store));
  }
  assets_ = std::make_unique<engine::AssetDatabase>(FindAssets(options));
  assets_->LoadSettings();
  game::RegisterLevelMapSource(*assets_);
  engine::WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  worldOptions.headless = headless;
  worldOptions.developer = options.developer;
  world_ = std::make_unique<engine::World>(worldOptions);
  if (store) world_->Get<engine::Preferences>().Use(std::move(store));
  world_->Get<engine::SceneManager>().SetAssets(assets_.get());
  RegisterAlphaTypes(*world_);
  world_->Get<engine::PublisherSdk>().SetInitDelay(headless ? 0.0f : SdkInitDelay());
  OpenAnalytics(dataDir);
  ApplyProjectSettings(*world_, *assets_);
  // UI before the renderer: touches are routed to the UI in the input step, and the UI's overlay
  // is drawn once a renderer exists.
  world_->Get<engine::UiSystem>();
  auto& render = world_->Get<engine::RenderSystem>();
  render.SetAssetRoot(assets_->root().string());
  if (headless && options.screenshot) {
    // Rendered offscreen: no window appears and no display is needed.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowOptions windowOptions;
    windowOptions.hidden = true;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    windowOptions.vsync = false;
    render.SetWindow(std::make_shared<engine::Window>(windowOptions));
  }
}

Session::~Session() { world_.reset(); }

void Session::OpenAnalytics(const std::optional<std::filesystem::path>& dataDir) {
  engine::AnalyticsSettings settings;
  try {
    settings = engine::AnalyticsSettings::Load(dataDir);
    if (!settings.warning.empty())
      engine::Log(engine::LogLevel::kWarning, "analytics", settings.warning);
  } catch (const std::exception& e) {
    engine::Log(engine::LogLevel::kWarning, "analytics",
                std::string(e.what()) + "; analytics are off for this run");
    settings = {};
    settings.enabled = false;
  }
  try {
    world_->Get<engine::AnalyticsService>().Open(dataDir, settings);
  } catch (const std::exception& e) {
    engine::Log(engine::LogLevel::kWarning, "analytics",
                std::string(e.what()) + "; analytics events are not kept this run");
  }
}

void Session::ApplyLevelOverride() {
  if (levelRetryPending_) {
    // The level asked for was lost: the room loaded for the retry plays it again, as the first
    // one did (the saved index still names another level).
    auto* levels = world_->FindObjectOfType<game::LevelManager>();
    if (levels != nullptr && levels != levelOverridden_.get()) {
      levels->ShouldStartChoosenLevel = true;
      levels->IndexLevelToChoosen = *options_.level;
      levelOverridden_ = levels;
      levelRetryPending_ = false;
    }
  }
  if (!levelOverridePending_) return;
  auto* levels = world_->FindObjectOfType<game::LevelManager>();
  if (levels == nullptr) {
    if (world_->FindObjectOfType<game::LoadingScene>() == nullptr)
      throw std::runtime_error("--level: this scene has no level list");
    return;  // the game room is still to come
  }
  levelOverridePending_ = false;
  const int count = static_cast<int>(levels->levelRefsList.size());
  if (*options_.level >= count)
    throw std::runtime_error("--level " + std::to_string(*options_.level) + ": there are only " +
                             std::to_string(count) + " levels (0.." + std::to_string(count - 1) +
                             ")");
  levels->ShouldStartChoosenLevel = true;
  levels->IndexLevelToChoosen = *options_.level;
  levelOverridden_ = levels;
  // Until it is won, every loss of that level is retried on it; a win moves on as saved.
  levelFailedSubscription_ =
      game::GameAction::LevelFailed.Subscribe([this] { levelRetryPending_ = true; });
  levelWonSubscription_ = game::GameAction::LevelWon.Subscribe([this] {
    levelFailedSubscription_.reset();
    levelRetryPending_ = false;
  });
}

bool Session::FinishLevelOverride() {
  if (!levelOverridePending_) return true;
  engine::Log(engine::LogLevel::kError, "run",
              "--level: the run ended before the game room was loaded");
  return false;
}

void Session::StartInputScript() {
  // A script's times, and a recording's, count from the game room on, as in a headless run: the
  // loading scene takes as long as the machine needs.
  touchesPending_ = world_->FindObjectOfType<game::LoadingScene>() != nullptr;
  if (touchesPending_) return;
  if (options_.inputScript)
    world_->Get<engine::InputScriptPlayer>().Play(engine::LoadInputScript(*options_.inputScript));
  if (options_.recordFile && options_.mode == Options::Mode::kPlay)
    world_->Get<engine::InputRecorder>().Start(*options_.recordFile);
}

bool Session::SaveScreenshotIfAsked() {
  if (!options_.screenshot) return true;
  if (!world_->Get<engine::RenderSystem>().SaveScreenshot(*options_.screenshot)) {
    engine::Log(engine::LogLevel::kError, "screenshot", "could not write " + *options_.screenshot);
    return false;
  }
  return true;
}

bool Session::WriteReportIfAsked(int frames) {
  if (!options_.report) return true;
  std::ofstream out(*options_.report);
  out << Report(frames) << "\n";
  if (!out) {
    engine::Log(engine::LogLevel::kError, "report", "could not write " + *options_.report);
    return false;
  }
  return true;
}

std::string Session::Report(int frames) {
  std::optional<ReportEvent> event;
  if (reportEventSeen_)
    event = ReportEvent{*options_.reportOn, reportEventSeen_->frame, reportEventSeen_->time};
  return EndStateReport(*world_, frames, event, options_.autoplay).dump(2);
}

void Session::Start() {
  auto& scenes = world_->Get<engine::SceneManager>();
  if (options_.scene) {
    scenes.LoadSceneNow(*options_.scene);
  } else {
    if (assets_->settings().scenes.empty())
      throw engine::AssetError((assets_->root() / "project.json").string() +
                               ": /scenes: the build list has no scene");
    scenes.LoadSceneNow(assets_->settings().scenes.front());
  }
  levelOverridePending_ = options_.level.has_value();
  ApplyLevelOverride();
  // Headless runs pass through the loading scene first; their frames, touches and report count
  // from the game room on.
  if (options_.mode == Options::Mode::kHeadless) PassLoadingScene();
  StartInputScript();
  if (options_.autoplay) {
    // A timed run (a soak) plays on, level after level, until the time is up; otherwise each
    // level of the list once.
    const bool timed = options_.frames || options_.seconds;
    world_->Get<game::Autopilot>().Start(
        options_.levelsToWin.value_or(timed ? std::numeric_limits<int>::max() : 0),
        options_.autoplayHuman ? game::Autopilot::Profile::kHuman
                               : game::Autopilot::Profile::kExpert);
  }
}

void Session::PassLoadingScene() {
  constexpr int kMaxLoadingFrames = 600;
  for (int i = 0; i < kMaxLoadingFrames; ++i) {
    if (world_->FindObjectOfType<game::LoadingScene>() == nullptr) break;
    // Frames of no time: the game room then starts at time 0, as if it had been loaded directly.
    world_->Step(0.0f);
    ApplyLevelOverride();
  }
}

void Session::WatchReportEvent() {
  runStartFrame_ = world_->time().frameCount;
  if (!options_.reportOn) return;
  reportEventSubscription_ = game::GameAction::SubscribeByName(*options_.reportOn, [this] {
    if (!reportEventSeen_)
      reportEventSeen_ = EventSeen{world_->time().frameCount - runStartFrame_, world_->time().time};
  });
  if (reportEventSubscription_) return;
  std::string names;
  for (std::string_view n : game::GameAction::Names())
    names += (names.empty() ? "" : ", ") + std::string(n);
  throw std::runtime_error("--report-on: no game event '" + *options_.reportOn +
                           "' (events: " + names + ")");
}

bool Session::ReportEventDue() const {
  // The time is a sum of frame times: allow for its rounding.
  return reportEventSeen_ &&
         world_->time().time + 1e-6 >= reportEventSeen_->time + options_.reportOnDelay;
}

bool Session::ReportEventReached() const {
  if (!options_.reportOn || ReportEventDue()) return true;
  engine::Log(engine::LogLevel::kError, "run",
              "--report-on " + *options_.reportOn + ": " +
                  (reportEventSeen_ ? "the run ended before the delay after the event passed"
                                    : "the event did not happen in the time allowed"));
  return false;
}

int Session::RunHeadless() {
  const bool untilWon = options_.autoplay && !options_.frames && !options_.seconds;
  auto& autopilot = world_->Get<game::Autopilot>();
  int frames = 60;
  // Waiting for an event: up to ten minutes of play unless told otherwise.
  if (options_.reportOn) frames = static_cast<int>(600.0f / kHeadlessFrameTime);
  if (untilWon)
    frames = kAutoplayFramesPerLevel * std::min(std::max(autopilot.levelsToWin(), 1), 1000);
  if (options_.frames) frames = *options_.frames;
  if (options_.seconds)
    frames = static_cast<int>(std::ceil(*options_.seconds / kHeadlessFrameTime - 1e-6));
  WatchReportEvent();
  int played = 0;
  while (played < frames && !ReportEventDue() && !(untilWon && autopilot.done())) {
    world_->Step(kHeadlessFrameTime);
    ApplyLevelOverride();
    ++played;
  }
  if (options_.screenshot) world_->Get<engine::RenderSystem>().RenderFrame();
  const bool reached = ReportEventReached();
  const bool reported = WriteReportIfAsked(played);
  const bool levelSet = FinishLevelOverride();
  const bool shot = SaveScreenshotIfAsked();
  // A run told to stop at an event is done when the event came, however many levels were won.
  if (untilWon && !autopilot.done() && !(options_.reportOn && ReportEventDue())) {
    engine::Log(engine::LogLevel::kError, "autopilot",
                "won " + std::to_string(autopilot.levelsWon()) + " of " +
                    std::to_string(autopilot.levelsToWin()) + " levels in " +
                    std::to_string(played / 60) + " s of game time");
    return 1;
  }
  return shot && reported && levelSet && reached ? 0 : 1;
}

void Session::OpenWindow(const WindowHost& host) {
  RequireDisplay();
  auto& policy = world_->Get<engine::FramePolicy>();
  engine::WindowOptions windowOptions;
  windowOptions.title = "Delve";
  windowOptions.width = options_.width;
  windowOptions.height = options_.height;
  windowOptions.vsync = policy.vSyncCount() > 0;
  windowOptions.alphaChannel = host.alphaChannel;
  windowOptions.deviceResolution = !host.choosesDrawingSize;
  auto window = std::make_shared<engine::Window>(windowOptions);
  world_->Get<engine::RenderSystem>().SetWindow(window);
  auto& audio = world_->Get<engine::AudioSystem>();
  audio.OpenDevice();
  // The sounds start being made now, while the loading scene waits, not when the mine first
  // plays them.
  game::SoundBank::RegisterAll(audio);
  windowLoop_ = WindowLoop{};
  windowLoop_.last = SDL_GetPerformanceCounter();
  windowLoop_.swapInterval = windowOptions.vsync ? 1 : 0;
  windowLoop_.hostPaced = host.pacesFrames;
  windowLoop_.fixedFrameTime = host.fixedFrameTime;
  WatchReportEvent();
}

bool Session::StepWindowFrame() {
  auto& input = world_->Get<engine::Input>();
  if (input.quitRequested() || ReportEventDue()) return false;
  auto& policy = world_->Get<engine::FramePolicy>();
  WindowLoop& loop = windowLoop_;
  if (!loop.hostPaced && policy.vSyncCount() != loop.swapInterval) {
    loop.swapInterval = policy.vSyncCount();
    SDL_GL_SetSwapInterval(loop.swapInterval);
  }
  if (policy.sleepTimeout() != loop.sleepTimeout) {
    loop.sleepTimeout = policy.sleepTimeout();
    if (loop.sleepTimeout == engine::FramePolicy::kNeverSleep) {
      SDL_DisableScreenSaver();
    } else {
      SDL_EnableScreenSaver();
    }
  }
  const uint64_t now = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  // A long stall (a breakpoint, the window being dragged) must not become one giant step.
  const float dt = loop.fixedFrameTime > 0.0f
                       ? loop.fixedFrameTime
                       : static_cast<float>(std::min(0.1, (now - loop.last) / frequency));
  loop.last = now;
  world_->Step(dt);
  ApplyLevelOverride();
  if (touchesPending_) StartInputScript();
  loop.played += dt;
  ++loop.frame;
  if (options_.frames && loop.frame >= *options_.frames) return false;
  const double limit = options_.seconds ? *options_.seconds : 0.0;
  if (limit > 0 && loop.played >= limit) return false;
  return !input.quitRequested() && !ReportEventDue();
}

int Session::FinishWindow() {
  if (options_.recordFile) {
    auto& recorder = world_->Get<engine::InputRecorder>();
    if (touchesPending_) recorder.Start(*options_.recordFile);  // closed before the game room
    recorder.Save();
  }
  const bool reached = ReportEventReached();
  const bool reported = WriteReportIfAsked(windowLoop_.frame);
  const bool levelSet = FinishLevelOverride();
  return SaveScreenshotIfAsked() && reported && levelSet && reached ? 0 : 1;
}

int Session::RunWindow() {
  OpenWindow();
  auto& policy = world_->Get<engine::FramePolicy>();
  engine::FrameLimiter limiter;
  while (StepWindowFrame()) {
    // A frame that drew nothing (it replaced the scene) is not held to the rate: the next one
    // starts the new scene and shows it, and at start-up that is the first picture of the mine.
    if (world_->renderedLastStep()) limiter.Wait(policy.targetFrameRate());
  }
  return FinishWindow();
}

}  // namespace delve::app
