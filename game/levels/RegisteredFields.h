#pragma once
// Reaches a component of another subsystem by its registered type name and editor fields, for the
// few calls whose target is not linked into this library yet (or would make a dependency cycle).
// Slower than a direct call; used only on rare events (level start, a pickaxe contact).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace delve::engine {
class GameObject;
class World;
}  // namespace delve::engine

namespace delve::game {

class RegisteredFields {
 public:
  // The first live component of the registered type on the object / in the scene (active
  // objects, enabled components, hierarchy order).
  static engine::Component* FindOn(const engine::GameObject& object, std::string_view typeName);
  static engine::Component* FindInScene(const engine::World& world, std::string_view typeName);
  // The field as JSON; nullopt when the type or field is not registered.
  static std::optional<nlohmann::json> Read(const engine::Component& component,
                                            std::string_view field);
  // False when the type or field is not registered or the value does not fit.
  static bool Write(engine::Component& component, std::string_view field,
                    const nlohmann::json& value);
};

}  // namespace delve::game
