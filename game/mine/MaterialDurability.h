#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/Material.h"

namespace delve::game {

// One colour row of a level: the material a block shows at this durability step (its main colour
// also tints break effects). Rows are numbered 1, 2, 3, ... in list order.
struct MaterialDurability {
  std::shared_ptr<const engine::Material> material;
  int32_t durability = 0;
};

}  // namespace delve::game
