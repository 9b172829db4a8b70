/*
 * Loads a template through the asset database on the first Get, then reuses it until Release drops
 * it here and in the database.
 */
#include "engine/assets/LazyTemplate.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Template.h"

namespace delve::engine {

std::shared_ptr<const Template> LazyTemplate::Get() const {
  if (!loaded_ && assets_ != nullptr && !path_.empty())
    loaded_ = assets_->LoadTemplate(path_, /*trialBuild=*/false);
  return loaded_;
}

void LazyTemplate::Release() {
  if (assets_ == nullptr || path_.empty()) return;
  loaded_.reset();
  assets_->ForgetTemplate(path_);
}

}  // namespace delve::engine
