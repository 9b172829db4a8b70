/*
 * Describes the physics components to a ComponentRegistry by tying field names to member pointers,
 * some with an allowed range. The collider types pass through ColliderFields, which adds the
 * shared fields and returns the same builder, so their own fields chain onto it.
 * CharacterController and Rigidbody chain their fields straight onto the builder the registry
 * returns.
 */
#include "engine/physics/PhysicsRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace delve::engine {
namespace {

// Fields of the Collider base, repeated on each concrete type.
template <class T>
TypeBuilder<T>& ColliderFields(TypeBuilder<T>& builder) {
  // Explicit member types let the base's member pointers convert to the derived type's.
  return builder.template Field<bool>("isTrigger", &T::isTrigger)
      .template Field<Vec3>("center", &T::center, FieldRange::Between(-kWorldLimit, kWorldLimit));
}

}  // namespace

void RegisterPhysicsComponents(ComponentRegistry& registry) {
  // The builder needs a named variable because ColliderFields takes a non-const reference, which
  // cannot bind to a temporary.
  auto box = registry.Component<BoxCollider>("BoxCollider");
  ColliderFields(box).Field("size", &BoxCollider::size, FieldRange::NonNegative(kWorldLimit));
  auto sphere = registry.Component<SphereCollider>("SphereCollider");
  ColliderFields(sphere).Field("radius", &SphereCollider::radius, FieldRange::Positive(1000));
  auto capsule = registry.Component<CapsuleCollider>("CapsuleCollider");
  ColliderFields(capsule)
      .Field("radius", &CapsuleCollider::radius, FieldRange::Positive(1000))
      .Field("height", &CapsuleCollider::height, FieldRange::Positive(1000))
      .Field("direction", &CapsuleCollider::direction);
  auto mesh = registry.Component<MeshCollider>("MeshCollider");
  ColliderFields(mesh).Field("vertices", &MeshCollider::vertices);
  // Does not go through ColliderFields, so isTrigger is not registered here and center carries no
  // range.
  registry.Component<CharacterController>("CharacterController")
      .Field<Vec3>("center", &CharacterController::center)
      .Field("radius", &CharacterController::radius, FieldRange::Positive(1000))
      .Field("height", &CharacterController::height, FieldRange::Positive(1000))
      .Field("skinWidth", &CharacterController::skinWidth)
      .Field("slopeLimit", &CharacterController::slopeLimit);
  // Only the public settings become fields; velocities and pending forces are run-time state and
  // stay out. The constraints field is a plain int holding RigidbodyConstraints bits: 16 + 32 + 64
  // = 112 freezes all rotation.
  registry.Component<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass, FieldRange::Positive(1e6))
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints);
}

}  // namespace delve::engine
