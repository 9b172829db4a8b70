#include "app/Session.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "app/Registration.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneManager.h"
#include "engine/storage/DataDirectory.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/SqlitePreferenceStore.h"

#ifndef DELVE_SOURCE_ASSETS
#define DELVE_SOURCE_ASSETS ""
#endif

namespace delve::app {
namespace {

constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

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

Session::Session(const Options& options) : options_(options) {
  RegisterAllTypes();
  const bool headless = options.mode == Options::Mode::kHeadless;
  // Headless runs (tests, scripts) never touch the player's progress unless given a folder.
  const char* envDir = std::getenv("DELVE_DATA_DIR");
  if (!headless || options.dataDir || (envDir != nullptr && *envDir != '\0')) {
    const auto dir = engine::DataDirectory::Resolve(options.dataDir);
    engine::Preferences::Use(std::make_shared<engine::SqlitePreferenceStore>(dir));
  }
  assets_ = std::make_unique<engine::AssetDatabase>(FindAssets(options));
  assets_->LoadSettings();
  engine::WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  worldOptions.headless = headless;
  world_ = std::make_unique<engine::World>(worldOptions);
  world_->Get<engine::SceneManager>().SetAssets(assets_.get());
}

Session::~Session() {
  world_.reset();
  engine::Preferences::Use(nullptr);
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
}

int Session::RunHeadless() {
  int frames = 60;
  if (options_.frames) frames = *options_.frames;
  if (options_.seconds)
    frames = static_cast<int>(std::ceil(*options_.seconds / kHeadlessFrameTime - 1e-6));
  for (int i = 0; i < frames; ++i) world_->Step(kHeadlessFrameTime);
  return 0;
}

}  // namespace delve::app
