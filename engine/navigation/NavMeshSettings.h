#pragma once

#include <string>

namespace delve::engine {

// Build settings of the navigation mesh. The defaults suit monsters of about 0.5 radius on a level
// of 1x1x1 blocks: the mesh is eroded by 0.4 so that the one-block gap a broken block leaves stays
// walkable (erosion by a full 0.5 would close it).
struct NavMeshSettings {
  float agent_radius = 0.4f;  // erosion from walls and blocks
  float agent_height = 1.8f;  // head room needed above the floor
  float max_climb = 0.3f;     // largest step up or down
  float max_slope_degrees = 45.0f;
  float cell_size = 0.2f;    // horizontal voxel size
  float cell_height = 0.1f;  // vertical voxel size
  // World units per tile side. A rebuild redoes only tiles whose geometry changed, and small
  // tiles also build faster in all: the polygon step grows steeply with the blocks in a tile.
  // A broken block touches two or three tiles of 4; smaller tiles cost more in their borders.
  float tile_size = 4.0f;
  // Tiles alive at once: the largest map (256 x 256) with the rooms beside it, at 4 units a tile.
  int max_tiles = 8192;
  int max_polys_per_tile = 512;  // a tile has 20 x 20 cells: far fewer polygons
  // Walkable areas count only when they connect to the floor at this height (within max_climb),
  // which drops block and wall tops. Set floor_connected_only = false to keep every upward face.
  float floor_y = 0.0f;
  bool floor_connected_only = true;

  // Empty when the settings are usable, else a message naming the bad setting.
  std::string Validate() const;
};

}  // namespace delve::engine
