/*
 * Finds components and accesses their fields through the global ComponentRegistry, using names in
 * place of compile-time types. The Find methods turn a type name into its registered type and
 * compare it with live components; Read and Write go the other way, from a component to its type's
 * field table. An unknown name is an ordinary result (nullptr, nullopt or false), not an
 * exception.
 */
#include "game/levels/RegisteredFields.h"

#include <typeindex>

#include "engine/assets/AssetError.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldCodec.h"
#include "engine/core/World.h"

namespace delve::game {
namespace {

const engine::TypeInfo* InfoOf(const engine::Component& component) {
  // typeid on a reference gives the dynamic type, so a caller holding only a Component reference
  // still gets the fields of the concrete class.
  return engine::ComponentRegistry::Global().FindComponent(std::type_index(typeid(component)));
}

bool IsType(const engine::Component& c, const engine::TypeInfo& info) {
  // An exact type match: a component of a class derived from the registered one is not found.
  return !c.IsDestroyed() && c.enabled() && std::type_index(typeid(c)) == info.type;
}

}  // namespace

engine::Component* RegisteredFields::FindOn(const engine::GameObject& object,
                                            std::string_view typeName) {
  const engine::TypeInfo* info = engine::ComponentRegistry::Global().FindComponent(typeName);
  // An unregistered name looks the same to the caller as an object without the component.
  if (info == nullptr) return nullptr;
  // Like a component lookup on an object: a disabled component is still found.
  for (const auto& c : object.components()) {
    if (!c->IsDestroyed() && std::type_index(typeid(*c)) == info->type) return c.get();
  }
  return nullptr;
}

engine::Component* RegisteredFields::FindInScene(const engine::World& world,
                                                 std::string_view typeName) {
  const engine::TypeInfo* info = engine::ComponentRegistry::Global().FindComponent(typeName);
  if (info == nullptr) return nullptr;
  engine::Component* found = nullptr;
  world.VisitHierarchy(false, [&](engine::GameObject& o) {
    for (const auto& c : o.components()) {
      if (IsType(*c, *info)) {
        found = c.get();
        return false;
      }
    }
    return true;
  });
  return found;
}

std::optional<nlohmann::json> RegisteredFields::Read(const engine::Component& component,
                                                     std::string_view field) {
  const engine::TypeInfo* info = InfoOf(component);
  const engine::FieldInfo* f = info ? info->FindField(field) : nullptr;
  if (f == nullptr) return std::nullopt;
  nlohmann::json out;
  engine::WriteContext ctx(nullptr);
  f->write(&component, out, ctx);
  return out;
}

bool RegisteredFields::Write(engine::Component& component, std::string_view field,
                             const nlohmann::json& value) {
  const engine::TypeInfo* info = InfoOf(component);
  const engine::FieldInfo* f = info ? info->FindField(field) : nullptr;
  if (f == nullptr) return false;
  engine::ReadContext ctx("field " + std::string(field), nullptr);
  try {
    f->read(&component, value, ctx);
  } catch (const engine::AssetError&) {
    // Only AssetError becomes false; any other exception passes through to the caller.
    return false;
  }
  return true;
}

}  // namespace delve::game
