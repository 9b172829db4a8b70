#include "engine/navigation/NavigationRegistration.h"

#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSurface.h"

namespace delve::engine {

void RegisterNavigationComponents(ComponentRegistry& registry) {
  registry.Component<NavMeshSurface>("NavMeshSurface").Field("layerMask", &NavMeshSurface::layerMask);
  registry.Component<NavMeshAgent>("NavMeshAgent")
      .Field("speed", &NavMeshAgent::speed)
      .Field("acceleration", &NavMeshAgent::acceleration)
      .Field("angularSpeed", &NavMeshAgent::angularSpeed)
      .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height);
}

}  // namespace delve::engine
