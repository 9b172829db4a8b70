/*
 * Answers from the installed lookup if there is one, otherwise from the registered field.
 */
#include "game/levels/PickaxeDamageLink.h"

#include "engine/core/GameObject.h"
#include "game/levels/RegisteredFields.h"

namespace delve::game {

// A function-local static is built on first use, so Install works even during another file's
// static initialisation.
PickaxeDamageLink::Lookup& PickaxeDamageLink::Current() {
  static Lookup lookup;
  return lookup;
}

void PickaxeDamageLink::Install(Lookup lookup) { Current() = std::move(lookup); }

std::optional<int32_t> PickaxeDamageLink::DamageOf(const engine::GameObject& object) {
  if (Current()) return Current()(object);
  const engine::Component* reflection = RegisteredFields::FindOn(object, "PickAxeReflection");
  if (reflection == nullptr) return std::nullopt;
  const std::optional<nlohmann::json> damage = RegisteredFields::Read(*reflection, "DamageOnHit");
  // A fractional number or text gives nullopt, not a rounded value.
  if (!damage || !damage->is_number_integer()) return std::nullopt;
  return damage->get<int32_t>();
}

}  // namespace delve::game
