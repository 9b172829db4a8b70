#pragma once
#include <optional>
#include <string>

#include "engine/core/Subsystem.h"

namespace delve::engine {

class AssetDatabase;

// Loads scenes by build index or path, replacing the loaded scene; objects kept with
// DontDestroyOnLoad survive. A requested load happens at the end of the frame.
//   scene file: {"objects": [ <template node>, ... ]}
class SceneManager : public Subsystem {
 public:
  using Subsystem::Subsystem;

  void SetAssets(AssetDatabase* assets) { assets_ = assets; }
  AssetDatabase* assets() const { return assets_; }

  void LoadScene(int buildIndex);
  void LoadScene(const std::string& path);
  // Replaces the scene at once (start-up, tests).
  void LoadSceneNow(const std::string& path);

  int activeSceneIndex() const { return activeIndex_; }
  const std::string& activeScenePath() const { return activePath_; }
  // The scene the last load replaced ("" for the first); equal to the active one after a reload.
  const std::string& previousScenePath() const { return previousPath_; }
  int sceneCountInBuild() const;

  void OnEndOfFrame() override;

 private:
  AssetDatabase* assets_ = nullptr;
  std::optional<std::string> pending_;
  std::string activePath_;
  std::string previousPath_;
  int activeIndex_ = -1;
};

}  // namespace delve::engine
