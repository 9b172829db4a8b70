/*
 * Registers the two navigation components under string names, tying each field name to a member
 * pointer and giving some fields a range.
 */
#include "engine/navigation/NavigationRegistration.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"

namespace delve::engine {

void RegisterNavigationComponents(ComponentRegistry& registry) {
  registry.Component<NavMeshSurface>("NavMeshSurface")
      .Field("layerMask", &NavMeshSurface::layerMask);
  // The stopped state and the destination have no entry here; they are set through the agent's
  // methods.
  registry.Component<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed, FieldRange::NonNegative(1000))
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius, FieldRange::Positive(1000))
      .Field("height", &NavMeshAgent::height, FieldRange::Positive(1000));
}

}  // namespace delve::engine
