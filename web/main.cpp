// The game in a browser page (WebAssembly + WebGL 2): the window's loop runs once per browser
// frame (requestAnimationFrame), never blocking; every committed save is copied to the browser's
// persistent storage; the drawing size follows a pixel budget; and a small object on the page
// (window.delve, see pre.js) shows the frames, the hub's events and the report to tests.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/Session.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Synth.h"
#include "engine/core/Event.h"
#include "engine/input/Input.h"
#include "engine/platform/PixelBudget.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/storage/PersistingPreferenceStore.h"
#include "game/autoplay/Autopilot.h"
#include "game/core/GameAction.h"

namespace {

// JavaScript: the C++ formatter would break its operators.
// clang-format off
EM_JS(void, delve_page_persist, (), { Module["delvePersist"](); });
EM_JS(int, delve_page_persist_failing, (), { return Module["delvePersistFailing"] ? 1 : 0; });
EM_JS(void, delve_page_event, (const char* name, double frame, double time),
      { Module["delveEvent"](UTF8ToString(name), frame, time); });
EM_JS(void, delve_page_frame,
      (double frames, double time, double intervalMs, double workMs, double pilotMs, int width,
       int height, const char* scene, double sceneTime, double budget),
      {
        Module["delveFrame"](frames, time, intervalMs, workMs, pilotMs, width, height,
                             UTF8ToString(scene), sceneTime, budget);
      });
EM_JS(int, delve_page_hold, (const char* scene, double sceneTime),
      { return Module["delveHold"](UTF8ToString(scene), sceneTime) ? 1 : 0; });
EM_JS(int, delve_page_fixed_step, (), {
  return new URLSearchParams(location.search).has("fixedstep") ? 1 : 0;
});
EM_JS(int, delve_page_steps_per_frame, (), {
  var steps = parseInt(new URLSearchParams(location.search).get("steps"), 10);
  return steps >= 1 && steps <= 16 ? steps : 1;
});
// ?pixels=N: the drawing size held at a budget of N pixels, never lowered (measuring what a frame
// costs at a given size); 0 without it.
EM_JS(double, delve_page_fixed_pixels, (), {
  var pixels = Number(new URLSearchParams(location.search).get("pixels"));
  return isFinite(pixels) && pixels > 0 ? pixels : 0;
});
// Whether the browser draws WebGL on the CPU (SwiftShader, llvmpipe): a machine without a usable
// GPU. The renderer's name is shown on the page (delve.renderer).
EM_JS(int, delve_page_software_renderer, (), {
  var delve = (window.delve = window.delve || {});
  var name = "";
  try {
    var info = GLctx.getExtension("WEBGL_debug_renderer_info");
    name = String(GLctx.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : GLctx.RENDERER));
  } catch (e) {
  }
  delve.renderer = name;
  return /swiftshader|llvmpipe|software/i.test(name) ? 1 : 0;
});
// Whether batches of small instances are drawn unrolled (RenderSystem::SetUnrollInstances): on a
// software renderer, which runs each instance of an instanced draw as a draw of its own.
// ?instancing=native or ?instancing=unrolled chooses either, to compare them.
EM_JS(int, delve_page_unroll_instances, (int software), {
  var choice = new URLSearchParams(location.search).get("instancing");
  delve.unrolled = choice === "unrolled" || (choice !== "native" && software !== 0);
  return delve.unrolled ? 1 : 0;
});
EM_JS(void, delve_page_stopped, (const char* text, int code),
      { Module["delveStopped"](UTF8ToString(text), code); });
// SDL's audio opens at the context's rate: at the synthesiser's own, the mixer takes each sound as
// it was made (no resampling, which costs hundreds of ms for the music in wasm) and the browser
// resamples to the speakers on its audio thread. A browser that cannot run a context at that rate
// gets SDL's default one.
EM_JS(void, delve_page_audio_rate, (int rate), {
  if (typeof AudioContext === "undefined") return;
  var sdl = (Module["SDL2"] = Module["SDL2"] || {});
  if (sdl.audioContext) return;
  try {
    sdl.audioContext = new AudioContext({sampleRate: rate});
  } catch (e) {
    console.warn("delve: no audio context at " + rate + " Hz: " + e);
  }
});
// clang-format on

// The autopilot (?autoplay) as the input's feed, with the time its planning takes: a bot's
// thinking, which no player's frame pays, is told apart from the game's own work.
class TimedPilot : public delve::engine::TouchFeed {
 public:
  explicit TimedPilot(delve::engine::TouchFeed& pilot) : pilot_(pilot) {}
  void Feed(delve::engine::Input& input) override {
    const double start = emscripten_get_now();
    pilot_.Feed(input);
    ms_ += emscripten_get_now() - start;
  }
  // The time since the last call.
  double TakeMs() { return std::exchange(ms_, 0.0); }

 private:
  delve::engine::TouchFeed& pilot_;
  double ms_ = 0.0;
};

struct Page {
  std::unique_ptr<delve::app::Session> session;
  delve::engine::PixelBudget budget;
  std::vector<delve::engine::Subscription> events;
  double lastFrameStart = 0;
  std::string report;
  std::string scene;  // the scene loaded, and the game time it was loaded at
  double sceneStart = 0;
  int stepsPerFrame = 1;
  std::unique_ptr<TimedPilot> pilot;  // with ?autoplay
};

Page* page = nullptr;

// The drawing size for the canvas's layout size now: set on the window when it changed (SDL then
// reports a resize, and the HUD is laid out again).
void FitCanvas(delve::engine::Window& window) {
  double cssWidth = 0, cssHeight = 0;
  if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) !=
      EMSCRIPTEN_RESULT_SUCCESS)
    return;
  const delve::engine::DrawingSize want =
      page->budget.Choose(cssWidth, cssHeight, emscripten_get_device_pixel_ratio());
  int width = 0, height = 0;
  SDL_GetWindowSize(window.sdlWindow(), &width, &height);
  if (width != want.width || height != want.height)
    SDL_SetWindowSize(window.sdlWindow(), want.width, want.height);
}

void Stop(const std::string& text, int code) {
  emscripten_cancel_main_loop();
  delve_page_stopped(text.c_str(), code);
}

enum class Stepped { kHeld, kStepped, kEnded };

// One step of the game; drawn or not.
Stepped StepOnce(double interval, double start, bool draw) {
  delve::app::Session& session = *page->session;
  auto& render = session.world().Get<delve::engine::RenderSystem>();
  // A test replaying timed touches holds the game at a moment of a scene until it has sent
  // them (pre.js): its touches then land on the same frame however slowly the machine runs.
  if (delve_page_hold(page->scene.c_str(), session.world().time().time - page->sceneStart) != 0)
    return Stepped::kHeld;
  if (!draw) session.world().SkipRenderThisFrame();
  if (!session.StepWindowFrame()) {
    const int code = session.FinishWindow();
    Stop("the game ended", code);
    return Stepped::kEnded;
  }
  const delve::engine::Vec2 size =
      render.window() ? render.window()->DrawableSize() : delve::engine::Vec2{};
  // Input scripts count their time from the game room's loading on: the page says when that was.
  const double now = session.world().time().time;
  const std::string& scene = session.world().Get<delve::engine::SceneManager>().activeScenePath();
  if (scene != page->scene) {
    page->scene = scene;
    page->sceneStart = now;
  }
  delve_page_frame(static_cast<double>(session.windowFrames()), now, interval,
                   emscripten_get_now() - start, page->pilot ? page->pilot->TakeMs() : 0.0,
                   static_cast<int>(size.x), static_cast<int>(size.y), scene.c_str(),
                   now - page->sceneStart, page->budget.pixels());
  return Stepped::kStepped;
}

void Frame() {
  const double start = emscripten_get_now();
  const double interval = page->lastFrameStart > 0 ? start - page->lastFrameStart : 0;
  page->lastFrameStart = start;
  try {
    auto& render = page->session->world().Get<delve::engine::RenderSystem>();
    if (render.window() != nullptr) FitCanvas(*render.window());
    // ?steps=N replays N fixed steps a browser frame and draws only the last of them.
    Stepped stepped = Stepped::kStepped;
    int steps = 0;
    for (; steps < page->stepsPerFrame && stepped == Stepped::kStepped; ++steps)
      stepped = StepOnce(interval, start, steps == page->stepsPerFrame - 1);
    if (stepped == Stepped::kEnded) return;
    // A frame that arrives late (the GPU could not fill the canvas in time) lowers the budget; a
    // frame held before its first step says nothing of that.
    if (interval > 0 && !(steps == 1 && stepped == Stepped::kHeld)) page->budget.OnFrame(interval);
  } catch (const std::exception& e) {
    std::cerr << "delve: " << e.what() << "\n";
    Stop(e.what(), 1);
  }
}

void WatchHubEvents() {
  for (std::string_view name : delve::game::GameAction::Names()) {
    std::string text(name);
    auto subscription = delve::game::GameAction::SubscribeByName(name, [text] {
      const auto& time = page->session->world().time();
      delve_page_event(text.c_str(), static_cast<double>(time.frameCount), time.time);
    });
    if (subscription) page->events.push_back(std::move(*subscription));
  }
}

}  // namespace

// The --report summary of the game so far, for the page's tests (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* delve_report() {
  if (page == nullptr || !page->session) return "{}";
  page->report = page->session->Report(page->session->windowFrames());
  return page->report.c_str();
}

int main(int argc, char** argv) {
  // The page turns its URL's parameters into arguments (pre.js); the folders are the page's own.
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    delve::app::Options options = delve::app::ParseCommandLine(args);
    if (options.mode != delve::app::Options::Mode::kPlay)
      throw std::invalid_argument("the page only plays: --headless and commands are not for it");
    options.dataDir = "/data";
    options.assetsDir = "/assets";
    page = new Page;  // lives as long as the page
    if (const double pixels = delve_page_fixed_pixels(); pixels > 0) {
      delve::engine::PixelBudget::Options fixed;
      fixed.pixels = fixed.minPixels = pixels;
      page->budget = delve::engine::PixelBudget(fixed);
    }
    auto persisting = [](std::shared_ptr<delve::engine::PreferenceStore> store) {
      return std::make_shared<delve::engine::PersistingPreferenceStore>(
          std::move(store), [] { delve_page_persist(); },
          [] { return delve_page_persist_failing() != 0; });
    };
    page->session = std::make_unique<delve::app::Session>(options, nullptr, persisting);
    // Opening may have created the store, or set a damaged one aside: keep that too.
    delve_page_persist();
    delve_page_audio_rate(delve::engine::synth::kSampleRate);
    page->session->Start();
    if (options.autoplay) {
      auto& pilot = page->session->world().Get<delve::game::Autopilot>();
      auto& input = page->session->world().Get<delve::engine::Input>();
      page->pilot = std::make_unique<TimedPilot>(pilot);
      input.RemoveFeed(&pilot);
      input.AddFeed(page->pilot.get());
    }
    delve::app::WindowHost host;
    host.pacesFrames = true;
    host.alphaChannel = true;
    host.choosesDrawingSize = true;
    // ?fixedstep: 1/60 s a frame, for replaying a script of timed touches at any frame rate.
    if (delve_page_fixed_step() != 0) {
      host.fixedFrameTime = 1.0f / 60.0f;
      page->stepsPerFrame = delve_page_steps_per_frame();
    }
    page->session->OpenWindow(host);
    const int software = delve_page_software_renderer();
    page->session->world().Get<delve::engine::RenderSystem>().SetUnrollInstances(
        delve_page_unroll_instances(software) != 0);
    // A software renderer ends at the budget's floor whatever it starts at, and each lowering on
    // the way costs a frame of hundreds of ms (the canvas is made again while the CPU is busy
    // drawing): it starts there.
    if (software != 0 && delve_page_fixed_pixels() <= 0) {
      delve::engine::PixelBudget::Options floor;
      floor.pixels = floor.minPixels;
      page->budget = delve::engine::PixelBudget(floor);
    }
    WatchHubEvents();
  } catch (const std::exception& e) {
    std::cerr << "delve: " << e.what() << "\n";
    delve_page_stopped(e.what(), 1);
    return 1;
  }
  // The browser's frame: requestAnimationFrame timing; main returns and the page keeps running.
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
