#pragma once
// What the fuzz targets share: the shipped assets folder with every type registered, as the game
// has it.
#include "engine/assets/AssetDatabase.h"

namespace delve::fuzz {

engine::AssetDatabase& ShippedAssets();

}  // namespace delve::fuzz
