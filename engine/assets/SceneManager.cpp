/*
 * Replaces the loaded scene with one built from a JSON file. A request is only remembered, and the
 * end of the frame carries it out. The new objects are built dormant next to the old ones, the old
 * scene is destroyed, and then the new roots are awakened.
 */
#include "engine/assets/SceneManager.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/FieldCodec.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"

namespace delve::engine {

int SceneManager::sceneCountInBuild() const {
  return assets_ ? static_cast<int>(assets_->settings().scenes.size()) : 0;
}

void SceneManager::LoadScene(int buildIndex) {
  if (assets_ == nullptr)
    throw AssetError("no asset folder to load scene " + std::to_string(buildIndex));
  const auto& scenes = assets_->settings().scenes;
  if (buildIndex < 0 || buildIndex >= static_cast<int>(scenes.size()))
    throw AssetError((assets_->root() / "project.json").string() + ": no scene with build index " +
                     std::to_string(buildIndex));
  // There is one slot, so the last request made in a frame wins.
  pending_ = scenes[buildIndex];
}

void SceneManager::LoadScene(const std::string& path) { pending_ = path; }

void SceneManager::OnEndOfFrame() {
  if (!pending_) return;
  const std::string path = *pending_;
  // Cleared before loading: a scene that throws is not tried again next frame, and a request made
  // while the new scene awakens is kept for the next end of frame.
  pending_.reset();
  LoadSceneNow(path);
  // The new scene starts next frame; until then the screen shows the old one's last picture.
  world().SkipRenderThisFrame();
}

void SceneManager::LoadSceneNow(const std::string& path) {
  if (assets_ == nullptr) throw AssetError("no asset folder to load scene '" + path + "'");
  const nlohmann::json json = assets_->LoadJson(path);
  const std::string file = assets_->Resolve(path).string();
  ReadContext ctx(file, assets_);
  if (!json.is_object() || !json.contains("objects"))
    ctx.Fail("expected a scene object {\"objects\": [...]}");
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() != "objects" && it.key() != "comment") {
      ReadContext::Scope scope(ctx, it.key());
      ctx.Fail("unknown key of a scene");
    }
  }
  // Built completely before the old scene goes, so a malformed scene leaves the loaded one as it
  // is.
  const std::vector<GameObject*> roots =
      BuildSceneObjects(world(), *assets_, file, json["objects"]);
  world().DestroySceneObjects(roots);
  previousPath_ = activePath_;
  activePath_ = path;
  // Stays -1 for a scene loaded by a path that the project's list lacks.
  activeIndex_ = -1;
  const auto& scenes = assets_->settings().scenes;
  for (size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i] == path) activeIndex_ = static_cast<int>(i);
  }
  for (GameObject* root : roots) {
    // Awakening one root may destroy another, so this is checked just before its turn.
    if (!root->IsDestroyed()) world().Awaken(*root);
  }
}

}  // namespace delve::engine
