/*
 * Places template copies with the rotation written in the template's own JSON, following nested
 * templates until one gives a rotation.
 */
#include "game/mine/TemplateSpawn.h"

#include "engine/assets/AssetDatabase.h"

namespace delve::game {

engine::Quat TemplateSpawn::OwnRotation(const engine::Template& original) {
  const nlohmann::json& root = original.json();
  if (root.is_object()) {
    const auto rotation = root.find("rotation");
    // A rotation that is not exactly three numbers is passed over, so the conversions below cannot
    // throw on it and a nested template still gets its turn.
    if (rotation != root.end() && rotation->is_array() && rotation->size() == 3 &&
        (*rotation)[0].is_number() && (*rotation)[1].is_number() && (*rotation)[2].is_number()) {
      return engine::EulerToQuat(
          {(*rotation)[0].get<float>(), (*rotation)[1].get<float>(), (*rotation)[2].get<float>()});
    }
    // A root that stands for another template takes that one's rotation.
    const auto nested = root.find("template");
    if (nested != root.end() && nested->is_string() && original.database() != nullptr)
      return OwnRotation(*original.database()->LoadTemplate(nested->get<std::string>()));
  }
  // The scalar part comes first, so this is no rotation at all.
  return engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

engine::GameObject& TemplateSpawn::At(engine::World& world, const engine::Template& original,
                                      engine::Vec3 position) {
  return engine::Instantiate(world, original, position, OwnRotation(original), nullptr);
}

}  // namespace delve::game
