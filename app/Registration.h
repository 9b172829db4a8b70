#pragma once

namespace delve::engine {
class AssetDatabase;
class World;
}  // namespace delve::engine

namespace delve::app {

// Registers every engine and game type that assets may name, once.
void RegisterAllTypes();

// The UI types that fades and alpha curves reach, in `world`.
void RegisterAlphaTypes(engine::World& world);
// Project-wide settings that live in subsystems: the layers that never collide.
void ApplyProjectSettings(engine::World& world, const engine::AssetDatabase& assets);

}  // namespace delve::app
