// One physics step (a world frame of exactly one fixed step) with N dynamic bodies falling onto
// and settling over a floor scattered with static blocks, as after a few blocks have broken.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace {

using delve::engine::BoxCollider;
using delve::engine::GameObject;
using delve::engine::Rigidbody;
using delve::engine::SphereCollider;
using delve::engine::Vec3;
using delve::engine::World;
using delve::engine::WorldOptions;

std::unique_ptr<World> BuildScene(int bodies) {
  auto world = std::make_unique<World>(WorldOptions{.seed = 1, .headless = true});
  GameObject& floor = world->CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {60, 1, 60};
  for (int i = 0; i < 40; ++i) {
    GameObject& block = world->CreateObject("Block");
    block.transform().SetPosition(
        {static_cast<float>(i % 8) * 4.0f - 14.0f, 0.5f, static_cast<float>(i / 8) * 4.0f - 8.0f});
    block.AddComponent<BoxCollider>().size = {1, 1, 1};
  }
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(bodies))));
  for (int i = 0; i < bodies; ++i) {
    GameObject& gem = world->CreateObject("Gem");
    gem.transform().SetPosition({static_cast<float>(i % side) * 0.6f - 0.3f * side,
                                 1.0f + static_cast<float>(i % 3) * 0.4f,
                                 static_cast<float>(i / side) * 0.6f - 0.3f * side});
    if (i % 2 == 0) {
      gem.AddComponent<SphereCollider>().radius = 0.15f;
    } else {
      gem.AddComponent<BoxCollider>().size = {0.25f, 0.25f, 0.25f};
    }
    Rigidbody& body = gem.AddComponent<Rigidbody>();
    body.AddForce({static_cast<float>(i % 7) - 3.0f, 2.0f, static_cast<float>(i % 5) - 2.0f},
                  delve::engine::ForceMode::kImpulse);
  }
  return world;
}

void BM_PhysicsStep(benchmark::State& state) {
  const int bodies = static_cast<int>(state.range(0));
  std::unique_ptr<World> world = BuildScene(bodies);
  for (int i = 0; i < 10; ++i) world->Step(0.02f);  // bodies in flight and colliding
  int steps = 0;
  for (auto _ : state) {
    world->Step(0.02f);
    // Start over before everything settles and sleeps, so the figure stays that of a busy scene.
    if (++steps == 100) {
      state.PauseTiming();
      world = BuildScene(bodies);
      for (int i = 0; i < 10; ++i) world->Step(0.02f);
      steps = 0;
      state.ResumeTiming();
    }
  }
  state.counters["bodies"] = bodies;
}
BENCHMARK(BM_PhysicsStep)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
