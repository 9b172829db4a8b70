#pragma once
// Vector and rotation helpers with the engine's conventions: Y up, +Z forward, left-handed screen
// orientation, Euler angles in degrees applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace delve::engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  Vec4 ToVec4() const { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

constexpr Quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

// How far from the origin anything an asset places may lie, and the largest size or scale it may
// give, in world units: far beyond any level (the largest map is 256 units across), and small
// enough that float positions there still resolve millimetres and tile counts stay small.
inline constexpr float kWorldLimit = 10000.0f;

// The rotation whose +Z axis points along `forward` and whose +Y axis is as close to `up` as
// possible. A zero forward gives the identity; a forward parallel to `up` still gives a valid
// rotation.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

// Spherical interpolation on the shortest path, t clamped to [0, 1].
Quat Slerp(const Quat& from, const Quat& to, float t);

// Turns `from` towards `to` by at most `maxDegrees`; never overshoots.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

// The angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);

// Moves `current` towards `target` by at most `maxDistanceDelta`; never overshoots.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
float MoveTowards(float current, float target, float maxDelta);

// Reflects a direction off a plane with the given (unit) normal.
Vec3 Reflect(Vec3 direction, Vec3 normal);

// The unit vector along v, or zero for a vector too short to have a direction (below 1e-5).
Vec3 NormalizedOrZero(Vec3 v);

// Euler angles in degrees (x = pitch, y = yaw, z = roll), applied Z, X, Y.
Quat EulerToQuat(Vec3 degrees);
// Read back wrapped to [0, 360).
Vec3 QuatToEuler(const Quat& q);

// Wraps an angle in degrees to [0, 360).
float WrapDegrees(float degrees);

// Rotation of +Z, +X, +Y.
Vec3 Forward(const Quat& q);
Vec3 Right(const Quat& q);
Vec3 Up(const Quat& q);

}  // namespace delve::engine
