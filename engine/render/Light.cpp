#include "engine/render/Light.h"

#include "engine/core/Transform.h"

namespace delve::engine {

Vec3 Light::direction() const { return transform().forward(); }

}  // namespace delve::engine
