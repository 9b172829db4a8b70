#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace delve::app {

// `delve check-level FILE...`: checks each Tiled map as the game would load it. Prints one
// "ok" line per good map on `out` and one error per bad map on `err` (file, layer, tile or object,
// what is wrong). The map lies inside an assets folder (one with project.json above it), whose
// level pieces it is built from and where the asset paths its properties name must exist. Returns 0
// when every map is good, 1 otherwise, 2 without files.
int CheckLevelCommand(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

}  // namespace delve::app
