// Cost of one hub raise: N component handlers (world-owned receivers, each checked for liveness)
// with the payloads the hub carries. A raise copies nothing and allocates nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"

namespace {

using delve::engine::Component;
using delve::engine::Event;
using delve::engine::SubscriptionSet;
using delve::engine::Vec3;
using delve::engine::World;

class Receiver : public Component {
 public:
  // Each handler writes here, so a raise has a visible effect; OnReflect with "Pickaxe" and x = 1
  // adds 1 + 7 = 8 per call.
  float sum = 0;
  void OnSignal() { sum += 1; }
  void OnReflect(std::string tag, Vec3 direction) { sum += direction.x + tag.size(); }
};

// Args must be spelled out by the caller, since no parameter mentions them; Method and Payload are
// deduced.
template <class... Args, class Method, class... Payload>
void RunRaise(benchmark::State& state, Method method, Payload... payload) {
  World world;
  Event<Args...> event;
  // Declared after the world and the event, so it is destroyed before both.
  SubscriptionSet subs;
  std::vector<Receiver*> receivers;
  for (int i = 0; i < state.range(0); ++i) {
    receivers.push_back(&world.CreateObject("r").AddComponent<Receiver>());
    subs.Add(event.Subscribe(receivers.back(), method));
  }
  for (auto _ : state) {
    event.Raise(payload...);
    benchmark::ClobberMemory();
  }
  // Reads the first receiver, so the benchmark argument must be at least 1.
  benchmark::DoNotOptimize(receivers.front()->sum);
  // Counts handler calls, not raises: 1000 iterations with 16 receivers give 16000 items, while
  // the reported time stays per raise.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HubRaiseSignal(benchmark::State& state) { RunRaise<>(state, &Receiver::OnSignal); }
void BM_HubRaiseTagAndDirection(benchmark::State& state) {
  RunRaise<std::string, Vec3>(state, &Receiver::OnReflect, std::string("Pickaxe"), Vec3(1, 0, 0));
}

BENCHMARK(BM_HubRaiseSignal)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_HubRaiseTagAndDirection)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
