#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/ComponentRegistry.h"

namespace delve::engine {

class Template;

// Project-wide data: layer names, known tags, and the build list of scenes.
struct ProjectSettings {
  std::vector<std::string> layers = std::vector<std::string>(32);  // index -> name ("" unused)
  std::vector<std::string> tags;                                   // empty: any tag allowed
  std::vector<std::string> scenes;                                 // build index -> scene path
  std::vector<std::pair<int, int>> ignoredLayerCollisions;
  int LayerByName(std::string_view name) const;  // -1 when unknown
};

// Loads assets from one folder. Asset paths are relative, use '/', and may not leave the folder.
// Templates and data assets are loaded once and shared.
class AssetDatabase {
 public:
  explicit AssetDatabase(std::filesystem::path root,
                         const ComponentRegistry& registry = ComponentRegistry::Global());

  const std::filesystem::path& root() const { return root_; }
  const ComponentRegistry& registry() const { return registry_; }

  // The file of an asset path; throws AssetError for absolute paths or paths leaving the folder.
  std::filesystem::path Resolve(const std::string& assetPath) const;
  // Parses a JSON asset; parse errors name the file, line and column.
  nlohmann::json LoadJson(const std::string& assetPath) const;

  // A new template is built once in a scratch world to report its errors now. A caller that
  // instantiates it at once may skip that (`trialBuild` false): the instantiation reports the
  // same errors and cleans up after itself, and a level of hundreds of objects is built once.
  std::shared_ptr<const Template> LoadTemplate(const std::string& assetPath,
                                               bool trialBuild = true);
  std::shared_ptr<const void> LoadDataAsset(const std::string& assetPath, std::type_index type);
  template <class T>
  std::shared_ptr<const T> LoadDataAsset(const std::string& assetPath) {
    return std::static_pointer_cast<const T>(LoadDataAsset(assetPath, typeid(T)));
  }

  // project.json (optional): {"layers": {"Wall": 8, ...}, "tags": [...], "scenes": [...],
  // "ignoreLayerCollisions": [["Pickaxe", "Player"], ...]}
  const ProjectSettings& settings() const { return settings_; }
  void LoadSettings();

  // Other file kinds that produce a template's JSON (levels made in the map editor: ".tmj").
  using TemplateSource =
      std::function<nlohmann::json(AssetDatabase& db, const std::string& assetPath)>;
  void RegisterTemplateSource(std::string extension, TemplateSource source);

  // Reloads from disk on the next request.
  void ClearCache();
  // Drops one template from the cache (a level's, once built: the biggest JSON of a session);
  // whoever still holds it keeps it.
  void ForgetTemplate(const std::string& assetPath) { templates_.erase(assetPath); }

  // The templates being loaded right now, outermost first (a template loads those it includes).
  const std::vector<std::string>& loadingChain() const { return loading_; }

 private:
  std::filesystem::path root_;
  const ComponentRegistry& registry_;
  ProjectSettings settings_;
  std::map<std::string, std::shared_ptr<const Template>> templates_;
  std::map<std::string, std::pair<std::type_index, std::shared_ptr<const void>>> dataAssets_;
  std::map<std::string, TemplateSource> templateSources_;
  std::vector<std::string> loading_;
};

}  // namespace delve::engine
