#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/MathUtil.h"

namespace delve::engine {

class AssetDatabase;
class GameObject;
class World;

// An object hierarchy with component field values, loaded from a JSON asset:
//   {"name": "Gem", "tag": "Gem", "layer": "Gems", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "SphereCollider", "radius": 0.2}],
//    "children": [ ... ],
//    "template": "templates/other.json",   // a node may stand for a whole other template
//    "override": {"SphereCollider": {"radius": 0.3}}}  // and change fields of its root's
//    components
// Among children, {"template": "templates/floor.json", "positions": [x0, y0, z0, x1, ...]} stands
// for one copy of that template at each position.
class Template {
 public:
  Template(std::string assetPath, nlohmann::json root, AssetDatabase* database)
      : path_(std::move(assetPath)), json_(std::move(root)), database_(database) {}
  const std::string& path() const { return path_; }
  const nlohmann::json& json() const { return json_; }
  AssetDatabase* database() const { return database_; }

 private:
  std::string path_;
  nlohmann::json json_;
  AssetDatabase* database_;
};

// Copies a template, or a live object (its registered fields, as the editor would), into the world.
// Without a placement the root keeps the template's values as local values under `parent`; with
// one it is placed at that world position and rotation. Awake and OnEnable run before returning.
GameObject& Instantiate(World& world, const Template& original, GameObject* parent = nullptr);
GameObject& Instantiate(World& world, const Template& original, Vec3 position, Quat rotation,
                        GameObject* parent = nullptr);
GameObject& Instantiate(World& world, GameObject& original, GameObject* parent = nullptr);
GameObject& Instantiate(World& world, GameObject& original, Vec3 position, Quat rotation,
                        GameObject* parent = nullptr);

// The roots of a scene, built dormant (no callbacks yet) with references resolved across the
// scene ("/Name/Child"); nothing is left behind when it throws.
std::vector<GameObject*> BuildSceneObjects(World& world, AssetDatabase& assets,
                                           const std::string& file, const nlohmann::json& objects);

// Builds the template once without running any callback; throws AssetError if it is malformed.
void ValidateTemplate(const Template& original);

// The JSON a live object would have as a template (used to copy it).
nlohmann::json SerializeObject(GameObject& object, class WriteContext& ctx);

}  // namespace delve::engine
