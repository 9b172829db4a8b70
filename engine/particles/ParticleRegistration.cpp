/*
 * Describes the particle and trail types to the ComponentRegistry by tying field names to member
 * pointers. Enumerations come first, then the records, then the two components whose fields use
 * them. The field names are strings, so renaming a C++ member leaves the registered name as it
 * was.
 */
#include "engine/particles/ParticleRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"

namespace delve::engine {

void RegisterParticleComponents(ComponentRegistry& registry) {
  // Each name is paired with an explicit number, which has to agree with the enumerator it stands
  // for.
  registry.Enum<ParticleShapeType>("ParticleShapeType",
                                   {{"Sphere", 0}, {"Hemisphere", 1}, {"Cone", 2}});
  registry.Enum<ParticleSimulationSpace>("ParticleSimulationSpace", {{"Local", 0}, {"World", 1}});
  registry.Enum<ParticleStopAction>("ParticleStopAction",
                                    {{"None", 0}, {"Disable", 1}, {"Destroy", 2}});
  registry.Record<ParticleBurst>("ParticleBurst")
      .Field("time", &ParticleBurst::time, FieldRange::NonNegative(3600))
      .Field("count", &ParticleBurst::count, FieldRange::NonNegative(100000));
  // The angle is in degrees, as ParticleSystem::Spawn converts it to radians for the cone; the
  // sphere shapes ignore it.
  registry.Record<ParticleShape>("ParticleShape")
      .Field("type", &ParticleShape::type)
      .Field("radius", &ParticleShape::radius, FieldRange::NonNegative(1000))
      .Field("angle", &ParticleShape::angle);
  registry.Record<ParticleColorOverLifetime>("ParticleColorOverLifetime")
      .Field("enabled", &ParticleColorOverLifetime::enabled)
      .Field("start", &ParticleColorOverLifetime::start)
      .Field("end", &ParticleColorOverLifetime::end);
  // The mesh field is a name that ParticleSimulator looks up among the built-in meshes at draw
  // time, so an unknown one draws nothing. The drawInScene member, which the simulator also reads,
  // is not registered here.
  registry.Component<ParticleSystem>("ParticleSystem")
      .Field("duration", &ParticleSystem::duration, FieldRange::NonNegative(3600))
      .Field("looping", &ParticleSystem::looping)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("rateOverTime", &ParticleSystem::rateOverTime, FieldRange::NonNegative(100000))
      .Field("bursts", &ParticleSystem::bursts)
      .Field("shape", &ParticleSystem::shape)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
      .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("mesh", &ParticleSystem::mesh)
      .Field("stopAction", &ParticleSystem::stopAction);
  // The mesh is looked up by name here too, and is drawn once for each segment between
  // neighbouring trail points.
  registry.Component<TrailRenderer>("TrailRenderer")
      .Field("time", &TrailRenderer::time, FieldRange::NonNegative(3600))
      .Field("startWidth", &TrailRenderer::startWidth)
      .Field("endWidth", &TrailRenderer::endWidth)
      .Field("startColor", &TrailRenderer::startColor)
      .Field("endColor", &TrailRenderer::endColor)
      .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .Field("emitting", &TrailRenderer::emitting)
      .Field("mesh", &TrailRenderer::mesh);
}

}  // namespace delve::engine
