/*
 * Loads project settings, templates and typed data assets from files under one root folder, and
 * caches the last two by asset path. Data assets are read field by field through the registry's
 * type descriptions, and templates may come from a source registered for their file extension.
 * Errors are tied to the file and, through nested ReadContext scopes, to the key being read. Code
 * after a call to Fail or Expected relies on that call not returning.
 */
#include "engine/assets/AssetDatabase.h"

#include <fstream>
#include <sstream>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetPath.h"
#include "engine/assets/JsonParse.h"
#include "engine/assets/Template.h"

namespace delve::engine {

int ProjectSettings::LayerByName(std::string_view name) const {
  for (size_t i = 0; i < layers.size(); ++i) {
    // Unnamed slots are skipped, so an empty name gives -1 and not the first free layer.
    if (!layers[i].empty() && layers[i] == name) return static_cast<int>(i);
  }
  return -1;
}

AssetDatabase::AssetDatabase(std::filesystem::path root, const ComponentRegistry& registry)
    : root_(std::filesystem::absolute(std::move(root)).lexically_normal()), registry_(registry) {
  // Layer 0 has a name even when the project has no settings file.
  settings_.layers[0] = "Default";
}

std::filesystem::path AssetDatabase::Resolve(const std::string& assetPath) const {
  return ResolveAssetPath(root_, assetPath);
}

nlohmann::json AssetDatabase::LoadJson(const std::string& assetPath) const {
  const std::filesystem::path file = Resolve(assetPath);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw AssetError(file.string() + ": cannot open the file");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParseAssetJson(buffer.str(), file.string());
}

void AssetDatabase::LoadSettings() {
  const std::string path = "project.json";
  // The settings file is optional; without it the current settings stay.
  if (!std::filesystem::exists(root_ / path)) return;
  const nlohmann::json json = LoadJson(path);
  const std::string file = (root_ / path).string();
  ReadContext ctx(file, this);
  if (!json.is_object()) ctx.Expected("an object", json);
  // Filled on the side and moved in at the end, so a file that fails halfway leaves the old
  // settings whole.
  ProjectSettings settings;
  settings.layers[0] = "Default";
  // Layers first: the other settings name them.
  std::vector<std::string> keys;
  // The JSON object iterates in key order, which would put "ignoreLayerCollisions" ahead of
  // "layers", before any layer name but the default was known.
  if (json.contains("layers")) keys.push_back("layers");
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() != "layers") keys.push_back(it.key());
  }
  for (const std::string& key : keys) {
    const auto it = json.find(key);
    ReadContext::Scope scope(ctx, it.key());
    const nlohmann::json& v = it.value();
    if (it.key() == "layers") {
      if (!v.is_object()) ctx.Expected("an object of layer name -> number", v);
      for (auto layer = v.begin(); layer != v.end(); ++layer) {
        ReadContext::Scope inner(ctx, layer.key());
        // The integer test comes first, because get<int> throws its own error on a string or an
        // object.
        if (!layer.value().is_number_integer() || layer.value().get<int>() < 0 ||
            layer.value().get<int>() > 31)
          ctx.Expected("a layer number 0..31", layer.value());
        // The file maps name to number, the table number to name. If two names claim one number,
        // the one later in key order stays, and a name given 0 replaces "Default".
        settings.layers[layer.value().get<int>()] = layer.key();
      }
    } else if (it.key() == "tags" || it.key() == "scenes") {
      std::vector<std::string>& into = it.key() == "tags" ? settings.tags : settings.scenes;
      FieldCodec<std::vector<std::string>>::Read(v, into, ctx);
    } else if (it.key() == "ignoreLayerCollisions") {
      std::vector<std::vector<std::string>> pairs;
      FieldCodec<std::vector<std::vector<std::string>>>::Read(v, pairs, ctx);
      for (size_t i = 0; i < pairs.size(); ++i) {
        ReadContext::Scope inner(ctx, std::to_string(i));
        if (pairs[i].size() != 2) ctx.Fail("expected a pair of layer names");
        const int a = settings.LayerByName(pairs[i][0]);
        const int b = settings.LayerByName(pairs[i][1]);
        if (a < 0 || b < 0) ctx.Fail("unknown layer name");
        settings.ignoredLayerCollisions.emplace_back(a, b);
      }
    } else {
      ctx.Fail("unknown setting");
    }
  }
  settings_ = std::move(settings);
}

void AssetDatabase::RegisterTemplateSource(std::string extension, TemplateSource source) {
  // The extension must include its dot, since LoadTemplate looks it up with path::extension, which
  // returns for example ".json". Registering one again replaces its source.
  templateSources_[std::move(extension)] = std::move(source);
}

void AssetDatabase::ClearCache() {
  // Callers that still hold a template or asset keep their copy; the next load reads the file
  // again.
  templates_.clear();
  dataAssets_.clear();
}

std::shared_ptr<const Template> AssetDatabase::LoadTemplate(const std::string& assetPath,
                                                            bool trialBuild) {
  // A cached template is returned as it is, whatever trialBuild says. Templates that refer to each
  // other end their recursion here.
  if (auto it = templates_.find(assetPath); it != templates_.end()) return it->second;
  const std::string extension = std::filesystem::path(assetPath).extension().string();
  nlohmann::json json;
  if (auto source = templateSources_.find(extension); source != templateSources_.end()) {
    // The path is dropped; the call matters only if Resolve throws, which then happens before the
    // source runs.
    Resolve(assetPath);
    json = source->second(*this, assetPath);
  } else {
    json = LoadJson(assetPath);
  }
  auto loaded = std::make_shared<const Template>(assetPath, std::move(json), this);
  // Cached before the check so templates that refer to each other load.
  templates_[assetPath] = loaded;
  if (!trialBuild) return loaded;
  // Lists the templates now being validated, innermost last; both ways out below must pop it.
  loading_.push_back(assetPath);
  try {
    ValidateTemplate(*loaded);
  } catch (...) {
    loading_.pop_back();
    // Taken out again, so the next request loads the file afresh instead of getting the template
    // that failed.
    templates_.erase(assetPath);
    throw;
  }
  loading_.pop_back();
  return loaded;
}

std::shared_ptr<const void> AssetDatabase::LoadDataAsset(const std::string& assetPath,
                                                         std::type_index type) {
  if (auto it = dataAssets_.find(assetPath); it != dataAssets_.end()) {
    // The cache is keyed by path alone, so the stored type has to be compared before the untyped
    // pointer is handed out.
    if (it->second.first != type) {
      const TypeInfo* wanted = registry_.FindDataAsset(type);
      const TypeInfo* got = registry_.FindDataAsset(it->second.first);
      throw AssetError(Resolve(assetPath).string() + ": expected a " +
                       (wanted ? wanted->name : "different") + " asset, got a " +
                       (got ? got->name : "different one"));
    }
    return it->second.second;
  }
  const nlohmann::json json = LoadJson(assetPath);
  ReadContext ctx(Resolve(assetPath).string(), this);
  if (!json.is_object()) ctx.Expected("an object", json);
  if (!json.contains("type") || !json["type"].is_string())
    ctx.Fail("expected a \"type\" naming the asset's type");
  const std::string typeName = json["type"].get<std::string>();
  const TypeInfo* info = registry_.FindDataAsset(typeName);
  if (info == nullptr) {
    ReadContext::Scope scope(ctx, "type");
    ctx.Fail("unknown asset type '" + typeName + "'");
  }
  const TypeInfo* wanted = registry_.FindDataAsset(type);
  // Must come before the object is returned as a void pointer, because the caller will treat it as
  // the type it asked for.
  if (info->type != type) {
    ctx.Fail("expected " + (wanted ? "a " + wanted->name : std::string("another")) +
             " asset, got a " + typeName);
  }
  std::shared_ptr<void> object = info->createObject();
  for (auto it = json.begin(); it != json.end(); ++it) {
    // The type name has done its work above and is not a field of the struct.
    if (it.key() == "type") continue;
    ReadContext::Scope scope(ctx, it.key());
    const FieldInfo* field = info->FindField(it.key());
    if (field == nullptr) ctx.Fail("unknown field of " + typeName);
    // Only keys in the file are visited, so a field left out keeps the value createObject gave it.
    field->read(object.get(), it.value(), ctx);
  }
  // Runs once all fields are in, as a check may compare one with another.
  if (info->problem)
    if (const std::string problem = info->problem(object.get()); !problem.empty())
      ctx.Fail(problem);
  // Stored only when complete, so a failed load leaves nothing behind. Unlike a template, the
  // asset cannot be found in the cache while it is still being read.
  dataAssets_.insert_or_assign(
      assetPath, std::make_pair(std::type_index(type), std::shared_ptr<const void>(object)));
  return object;
}

}  // namespace delve::engine
