#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace delve::engine {
class GameObject;
}

namespace delve::game {

// The damage one contact of a pickaxe deals (PickAxeReflection::GetDamage), or nullopt when the
// object carries no PickAxeReflection. The pickaxes subsystem calls into the blocks (the TNT
// blast), so this library does not link it: by default the lookup reads the registered
// "DamageOnHit" field of the object's "PickAxeReflection" component; the pickaxes subsystem may
// install a direct lookup instead.
struct PickaxeDamageLink {
  using Lookup = std::function<std::optional<int32_t>(const engine::GameObject&)>;
  static std::optional<int32_t> DamageOf(const engine::GameObject& object);
  // nullptr restores the field lookup.
  static void Install(Lookup lookup);

 private:
  static Lookup& Current();
};

}  // namespace delve::game
