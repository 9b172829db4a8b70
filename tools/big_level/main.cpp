// make_big_level [OUT.tmj] [WIDTH HEIGHT [SEED]]: writes a generated mine map (default 62 x 82,
// seed 1) next to the tileset it names, mine.tsj: put it in assets/levels/ to play it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/big_level/BigLevel.h"

int main(int argc, char** argv) {
  delve::tools::BigLevelOptions options;
  const std::string out = argc > 1 ? argv[1] : "big_level.tmj";
  try {
    if (argc > 3) {
      options.width = std::stoi(argv[2]);
      options.height = std::stoi(argv[3]);
    }
    if (argc > 4) options.seed = static_cast<uint32_t>(std::stoul(argv[4]));
    const nlohmann::json map = delve::tools::MakeBigLevel(options);
    std::ofstream file(out);
    file << map.dump(1) << "\n";
    if (!file) {
      std::cerr << "make_big_level: cannot write " << out << "\n";
      return 1;
    }
    std::cout << out << ": " << options.width << " x " << options.height << ", "
              << delve::tools::CountBlocks(map) << " blocks\n";
  } catch (const std::exception& e) {
    std::cerr << "make_big_level: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
