#include "game/core/DataContainerAsset.h"

#include "engine/math/Rounding.h"

namespace delve::game {

const UpgradesParamaeters* DataContainerAsset::FindUpgradeRow(EPlayerUpgrade_Type kind) const {
  for (const UpgradesParamaeters& row : upgradesParamaeters) {
    if (row.upgrade_Type == kind) return &row;
  }
  return nullptr;
}

namespace upgrade_rules {

int32_t HitLimit(int32_t baseCount, int32_t level, float addPerLevel) {
  const int64_t step = engine::TruncToInt(addPerLevel);
  return engine::SaturateToInt32(int64_t{baseCount} + int64_t{level} * step);
}

int32_t DamagePerHit(int32_t level, float addPerLevel) { return HitLimit(1, level, addPerLevel); }

float Speed(float baseSpeed, int32_t level, float addPerLevel) {
  return baseSpeed + addPerLevel * static_cast<float>(level);
}

}  // namespace upgrade_rules
}  // namespace delve::game
