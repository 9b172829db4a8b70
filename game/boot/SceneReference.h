#pragma once
#include <string>

namespace delve::game {

// A scene named by the path under which the scene loader knows it.
class SceneReference {
 public:
  std::string scenePath;

  const std::string& ScenePath() const { return scenePath; }
  void ScenePath(std::string path) { scenePath = std::move(path); }
  operator const std::string&() const { return scenePath; }  // NOLINT: used as a path
};

}  // namespace delve::game
