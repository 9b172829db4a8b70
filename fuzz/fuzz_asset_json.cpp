// Arbitrary bytes as a JSON asset: a template, or a scene when it has "objects". Everything that
// is not a usable asset is refused with an AssetError; nothing crashes, overflows or leaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/AssetError.h"
#include "engine/assets/JsonParse.h"
#include "engine/assets/Template.h"
#include "engine/core/World.h"
#include "fuzz/FuzzAssets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace delve;
  engine::AssetDatabase& assets = fuzz::ShippedAssets();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    nlohmann::json json = engine::ParseAssetJson(text, "fuzz.json");
    if (json.is_object() && json.contains("objects")) {
      engine::World world;
      engine::BuildSceneObjects(world, assets, "fuzz.json", json["objects"]);
    } else {
      const engine::Template fuzzed("templates/fuzz.json", std::move(json), &assets);
      engine::ValidateTemplate(fuzzed);
    }
  } catch (const engine::AssetError&) {
  }
  return 0;
}
