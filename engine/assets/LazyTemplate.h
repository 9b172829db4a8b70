#pragma once
// A template named in data but built only when first asked for: a list of levels names every
// level, and only the one played is built from its file.
#include <memory>
#include <string>

namespace delve::engine {

class AssetDatabase;
class Template;

class LazyTemplate {
 public:
  LazyTemplate() = default;
  LazyTemplate(std::shared_ptr<const Template> loaded) : loaded_(std::move(loaded)) {}  // NOLINT
  LazyTemplate(AssetDatabase& assets, std::string path)
      : assets_(&assets), path_(std::move(path)) {}

  // The template, loaded from its file on the first call (null when none is named). A bad file
  // throws AssetError naming it. It is loaded to be instantiated at once, so without the trial
  // build of AssetDatabase::LoadTemplate: instantiating it reports what that would.
  std::shared_ptr<const Template> Get() const;
  // Lets go of a template loaded from its file, here and in the asset cache, once it is
  // instantiated: the next Get reads the file again. One handed in loaded is kept.
  void Release();
  bool IsLoaded() const { return loaded_ != nullptr; }
  explicit operator bool() const { return loaded_ != nullptr || !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  AssetDatabase* assets_ = nullptr;  // outlives the objects reading it
  std::string path_;
  mutable std::shared_ptr<const Template> loaded_;
};

}  // namespace delve::engine
