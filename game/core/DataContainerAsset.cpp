/*
 * Gives components their tuning values, falling back to one shared default asset, and computes
 * what an upgrade level is worth from a base, a level and the add per level.
 */
#include "game/core/DataContainerAsset.h"

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/math/Rounding.h"

namespace delve::game {

const UpgradesParamaeters* DataContainerAsset::FindUpgradeRow(EPlayerUpgrade_Type kind) const {
  for (const UpgradesParamaeters& row : upgradesParamaeters) {
    if (row.upgrade_Type == kind) return &row;
  }
  return nullptr;
}

const DataContainerAsset& TuningOrDefaults(const std::shared_ptr<const DataContainerAsset>& asset,
                                           std::string_view reader, std::string_view objectName) {
  if (asset) return *asset;
  static const DataContainerAsset defaults;
  static std::set<std::string, std::less<>> reported;
  // The insert succeeds only for a reader name not seen before, which limits the warning to one
  // per reader.
  if (reported.insert(std::string(reader)).second) {
    engine::Log(engine::LogLevel::kWarning, "tuning",
                std::string(reader) + " on '" + std::string(objectName) +
                    "' has no dataContainerAsset; it and every " + std::string(reader) +
                    " without one use the defaults of a new asset");
  }
  return defaults;
}

namespace upgrade_rules {

int32_t HitLimit(int32_t baseCount, int32_t level, float addPerLevel) {
  // An add of 1.9 counts as 1, so base 6 at level 3 gives 9. The 64-bit arithmetic keeps the
  // product from overflowing before it is saturated.
  const int64_t step = engine::TruncToInt(addPerLevel);
  return engine::SaturateToInt32(int64_t{baseCount} + int64_t{level} * step);
}

int32_t DamagePerHit(int32_t level, float addPerLevel) { return HitLimit(1, level, addPerLevel); }

float Speed(float baseSpeed, int32_t level, float addPerLevel) {
  return baseSpeed + addPerLevel * static_cast<float>(level);
}

}  // namespace upgrade_rules
}  // namespace delve::game
