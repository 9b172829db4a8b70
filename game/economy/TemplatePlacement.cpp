/*
 * Places a copy of a template at a given point while keeping the turn written in the template's
 * own JSON, which is read here and handed on because the placement call takes an explicit
 * rotation.
 */
#include "game/economy/TemplatePlacement.h"

#include "engine/assets/FieldCodec.h"

namespace delve::game {

engine::Quat TemplatePlacement::RotationOf(const engine::Template& original) {
  const nlohmann::json& json = original.json();
  engine::Quat rotation = engine::kIdentityRotation;
  // A root that is no object, or has no rotation, gives the identity.
  if (!json.is_object() || !json.contains("rotation")) return rotation;
  // Read as the template builder reads it, so a malformed value is reported the same way.
  engine::ReadContext ctx(original.path(), original.database());
  engine::ReadContext::Scope scope(ctx, "rotation");
  engine::FieldCodec<engine::Quat>::Read(json["rotation"], rotation, ctx);
  return rotation;
}

engine::GameObject& TemplatePlacement::InstantiateAt(engine::World& world,
                                                     const engine::Template& original,
                                                     engine::Vec3 position) {
  return engine::Instantiate(world, original, position, RotationOf(original), nullptr);
}

}  // namespace delve::game
