#pragma once

#include <string>
#include <vector>

#include "engine/navigation/NavMeshSettings.h"

namespace delve::engine {

// Runs the Recast pipeline for one tile of the navigation mesh and returns Detour tile data.
class NavMeshBuilder {
 public:
  // Tile data allocated with dtAlloc; hand it to dtNavMesh::addTile (which then owns it) or free
  // it with dtFree. data == nullptr with an empty error means the tile has nothing walkable.
  struct Tile {
    unsigned char* data = nullptr;
    int size = 0;
    std::string error;
  };

  explicit NavMeshBuilder(const NavMeshSettings& settings);

  // World size of a tile side (a whole number of cells).
  float TileWorldSize() const { return tile_cells_ * settings_.cell_size; }
  // How far around a tile its input geometry reaches, in world units.
  float TilePadding() const { return border_cells_ * settings_.cell_size; }

  // One walkable flag per triangle of a nine-floats-per-triangle soup, from the slope limit.
  std::vector<unsigned char> MarkWalkable(const std::vector<float>& soup) const;

  // Builds tile (tx, tz) from the triangles that touch it (padding included). min_y/max_y are the
  // vertical bounds of the whole level, so every tile voxelises at the same heights.
  Tile BuildTile(const float* soup, const unsigned char* areas, int triangle_count, int tx, int tz,
                 float min_y, float max_y) const;

 private:
  NavMeshSettings settings_;
  int tile_cells_;
  int border_cells_;
  int walkable_radius_;
  int walkable_height_;
  int walkable_climb_;
};

}  // namespace delve::engine
