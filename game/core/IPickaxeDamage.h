#pragma once
#include <cstdint>

namespace delve::game {

// What a block asks of the pickaxe that touches it: the damage one contact deals. Lives in core so
// the blocks need not link the pickaxes (which call into the blocks for the TNT blast).
class IPickaxeDamage {
 public:
  virtual int32_t GetDamage() const = 0;

 protected:
  ~IPickaxeDamage() = default;
};

}  // namespace delve::game
