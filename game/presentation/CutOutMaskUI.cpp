/*
 * Takes the base image's material by value and overrides its stencil comparison, keeping its other
 * settings.
 */
#include "game/presentation/CutOutMaskUI.h"

namespace delve::game {

engine::UiMaterial CutOutMaskUI::GetMaterialForRendering() const {
  engine::UiMaterial copy = engine::Image::GetMaterialForRendering();
  copy.SetInt(engine::UiMaterial::kStencilComp, engine::UiMaterial::kStencilNotEqual);
  return copy;
}

}  // namespace delve::game
