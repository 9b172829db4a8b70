/*
 * Turns an object's height above the floor into one flattened plane draw. LateUpdate measures the
 * height, lets RadiusAt and StrengthAt derive size and darkness from the same 0..1 lift, and hands
 * the result to the world's RenderSystem.
 */
#include "engine/render/BlobShadow.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"

namespace delve::engine {
namespace {

constexpr float kPlaneSize = 10.0f;  // the built-in plane's side
constexpr float kFaintest = 0.3f;    // of the full strength, at fadeHeight and above

// A fadeHeight of zero or less gives 0, which avoids the division and keeps the shadow at full
// strength and size.
float Lift(float height, float fadeHeight) {
  return fadeHeight > 0.0f ? std::clamp(height / fadeHeight, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// With the defaults, a height of 1.25 lifts by 0.5: 0.55 * (1 - 0.7 * 0.5) is about 0.36.
float BlobShadow::StrengthAt(float height) const {
  return strength * (1.0f - (1.0f - kFaintest) * Lift(height, fadeHeight));
}

float BlobShadow::RadiusAt(float height) const {
  return radius * (1.0f + 0.35f * Lift(height, fadeHeight));
}

void BlobShadow::LateUpdate() {
  static const std::shared_ptr<Mesh> kPlane = Mesh::Builtin("plane");
  const Vec3 at = transform().position();
  const float height = std::max(at.y - floorHeight, 0.0f);
  // The plane is 10 wide, so a radius of 0.5 scales it by 0.1.
  const float size = 2.0f * RadiusAt(height) / kPlaneSize;
  const Mat4 model =
      glm::scale(glm::translate(Mat4(1.0f), Vec3(at.x, floorHeight, at.z)), Vec3(size, 1.0f, size));
  static const Material kShadow("floor_shadow");
  world().Get<RenderSystem>().DrawMesh(*kPlane, model, kShadow,
                                       Color{0.0f, 0.0f, 0.0f, StrengthAt(height)});
}

}  // namespace delve::engine
