/*
 * Stateless rotation and vector helpers on top of GLM, with +X right, +Y up and +Z forward. Public
 * angles are in degrees. RotateTowards is built from AngleBetween and Slerp, and QuatToEuler reads
 * angles back in the rotation order that EulerToQuat uses.
 */
#include "engine/math/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

namespace delve::engine {

Quat LookRotation(Vec3 forward, Vec3 up) {
  const float length = glm::length(forward);
  // Written as a negated comparison so that a NaN length also ends here.
  if (!(length > 1e-6f)) return kIdentityRotation;
  const Vec3 z = forward / length;
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Looking straight along `up`: any roll is valid, take the shortest rotation from +Z.
    return glm::normalize(glm::rotation(Vec3(0, 0, 1), z));
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat Slerp(const Quat& from, const Quat& to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Quat target = to;
  // A quaternion and its negation are the same rotation; flipping the sign makes the blend take
  // the shorter way round.
  if (glm::dot(from, to) < 0.0f) target = -to;
  return glm::normalize(glm::slerp(from, target, t));
}

float AngleBetween(const Quat& a, const Quat& b) {
  // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos
  // outside its domain. The dot product is the cosine of half the angle, hence the doubling:
  // 0.7071 gives 45 and then 90 degrees.
  const float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  const float angle = AngleBetween(from, to);
  // Keeps a near-zero angle out of the division below. With 90 degrees to go and a limit of 30, t
  // is 1/3.
  if (angle < 1e-4f) return to;
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
  const Vec3 delta = target - current;
  const float distance = glm::length(delta);
  // A target within reach is returned exactly, so the step never overshoots. The zero test matters
  // for a negative maxDistanceDelta, which otherwise moves away from the target.
  if (distance <= maxDistanceDelta || distance == 0.0f) return target;
  return current + delta / distance * maxDistanceDelta;
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 Reflect(Vec3 direction, Vec3 normal) { return glm::reflect(direction, normal); }

Quat EulerToQuat(Vec3 degrees) {
  const Vec3 r = glm::radians(degrees);
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  // The product applies right to left: roll about Z, then pitch about X, then yaw about Y.
  return glm::normalize(qy * qx * qz);
}

float WrapDegrees(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which this brings back to 0. The
  // result stays in [0, 360), so -30 becomes 330.
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped;
}

Vec3 QuatToEuler(const Quat& q) {
  float yaw = 0, pitch = 0, roll = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
  return {WrapDegrees(glm::degrees(pitch)), WrapDegrees(glm::degrees(yaw)),
          WrapDegrees(glm::degrees(roll))};
}

Vec3 Forward(const Quat& q) { return q * Vec3(0, 0, 1); }
Vec3 Right(const Quat& q) { return q * Vec3(1, 0, 0); }
Vec3 Up(const Quat& q) { return q * Vec3(0, 1, 0); }

Vec3 NormalizedOrZero(Vec3 v) {
  const float length = glm::length(v);
  return length > 1e-5f ? v / length : Vec3(0, 0, 0);
}

}  // namespace delve::engine
