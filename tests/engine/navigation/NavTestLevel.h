#pragma once

#include <set>
#include <utility>

#include "engine/navigation/NavGeometry.h"

namespace delve::engine::testing {

// A closed mine level: a floor box with its top at y = 0, walls two high around it and 1x1x1
// blocks on integer cells (block (x, z) covers [x, x+1] x [z, z+1]).
struct NavTestLevel {
  int width = 20;
  int depth = 20;
  std::set<std::pair<int, int>> blocks;

  void AddBlockColumn(int x, int z0, int z1) {
    for (int z = z0; z <= z1; ++z) blocks.insert({x, z});
  }

  NavGeometry Geometry() const {
    NavGeometry g;
    const float w = static_cast<float>(width), d = static_cast<float>(depth);
    g.AddBox({w / 2, -0.5f, d / 2}, {w / 2, 0.5f, d / 2});
    g.AddBox({w / 2, 1.0f, 0.5f}, {w / 2, 1.0f, 0.5f});
    g.AddBox({w / 2, 1.0f, d - 0.5f}, {w / 2, 1.0f, 0.5f});
    g.AddBox({0.5f, 1.0f, d / 2}, {0.5f, 1.0f, d / 2});
    g.AddBox({w - 0.5f, 1.0f, d / 2}, {0.5f, 1.0f, d / 2});
    for (const auto& [x, z] : blocks) {
      g.AddBox({x + 0.5f, 0.5f, z + 0.5f}, {0.5f, 0.5f, 0.5f});
    }
    return g;
  }
};

}  // namespace delve::engine::testing
