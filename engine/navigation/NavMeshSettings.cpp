/*
 * Checks the navigation settings and describes the first bad one in a message, or returns an empty
 * string when all pass. Single values are checked before combinations, so the tile ratio is
 * computed only from finite, positive numbers.
 */
#include "engine/navigation/NavMeshSettings.h"

#include <cmath>

namespace delve::engine {
namespace {

std::string Positive(const char* name, float value) {
  // The finite test is needed as well, since infinity is also greater than zero.
  if (std::isfinite(value) && value > 0.0f) return {};
  return std::string("navigation setting ") + name + " must be a finite number > 0, got " +
         std::to_string(value);
}

}  // namespace

std::string NavMeshSettings::Validate() const {
  for (const auto& [name, value] :
       {std::pair{"agent_radius", agent_radius}, std::pair{"agent_height", agent_height},
        std::pair{"cell_size", cell_size}, std::pair{"cell_height", cell_height},
        std::pair{"tile_size", tile_size}}) {
    std::string error = Positive(name, value);
    if (!error.empty()) return error;
  }
  if (!std::isfinite(max_climb) || max_climb < 0.0f) {
    return "navigation setting max_climb must be a finite number >= 0, got " +
           std::to_string(max_climb);
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused.
  if (!(max_slope_degrees >= 0.0f && max_slope_degrees < 90.0f)) {
    return "navigation setting max_slope_degrees must be in [0, 90), got " +
           std::to_string(max_slope_degrees);
  }
  if (tile_size / cell_size < 8.0f || tile_size / cell_size > 1024.0f) {
    return "navigation setting tile_size must be 8 to 1024 cells of cell_size, got " +
           std::to_string(tile_size / cell_size) + " cells";
  }
  // 32-bit poly refs keep at least 10 bits for the salt: tile and poly bits share the other 22.
  auto bits = [](int n) {
    // Finds the smallest b with 2^b >= n. The defaults need 13 bits for 8192 tiles and 9 for 512
    // polygons, exactly the 22 allowed.
    int b = 0;
    while ((1 << b) < n) ++b;
    return b;
  };
  if (max_tiles < 1 || max_polys_per_tile < 1 || bits(max_tiles) + bits(max_polys_per_tile) > 22) {
    return "navigation settings max_tiles (" + std::to_string(max_tiles) +
           ") and max_polys_per_tile (" + std::to_string(max_polys_per_tile) +
           ") must be >= 1 and fit 22 bits of a polygon id together";
  }
  if (!std::isfinite(floor_y)) return "navigation setting floor_y must be finite";
  return {};
}

}  // namespace delve::engine
