#pragma once
// A particle effect set up in a template: rock chips, dust, sparkles, trails of small bursts.
// Particles are simulated once per frame (after Update) with the world's random generator, so a
// seed replays an effect exactly, and drawn as built-in meshes when a renderer exists.
//
// Emission runs from Play for `duration` seconds (again and again when looping): `rateOverTime`
// particles a second plus the `bursts` at their times. Stop ends emission and lets the live
// particles die out; Clear removes them. Play, Stop and Clear act on child systems too unless
// asked not to. isPlaying() is true from Play until Stop, or until emission has ended and the
// last particle has died.
//
// Shapes emit around the object's local +Y: a sphere in all directions, a hemisphere upwards, a
// cone within `angle` degrees of +Y from a disc of `radius`. Mesh "quad" particles face the
// main camera; other meshes keep a random rotation of their own.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

struct ParticleBurst {
  float time = 0.0f;
  int count = 10;
};

enum class ParticleShapeType { kSphere, kHemisphere, kCone };

struct ParticleShape {
  ParticleShapeType type = ParticleShapeType::kCone;
  float radius = 1.0f;
  float angle = 25.0f;  // cone half-angle, degrees
};

enum class ParticleSimulationSpace {
  kLocal,  // particles move with the object
  kWorld,  // particles stay where they were emitted
};

struct ParticleColorOverLifetime {
  bool enabled = false;
  Color start = Color::White();  // multiplies the start colour at birth...
  Color end{1, 1, 1, 0};         // ...and at death (the default fades out)
};

enum class ParticleStopAction {
  kNone,
  kDisable,  // deactivates the object when done
  kDestroy,  // destroys the object when done (one-shot effects made from templates)
};

struct Particle {
  Vec3 position{0};  // in the simulation space
  Vec3 velocity{0};
  Quat rotation = kIdentityRotation;
  float lifetime = 1.0f;
  float age = 0.0f;
  float size = 1.0f;
  Color color;
};

class ParticleSystem : public Component {
 public:
  float duration = 1.0f;
  bool looping = true;
  bool playOnAwake = true;
  Vec2 startLifetime{1.0f, 1.0f};  // (min, max) seconds
  Vec2 startSpeed{2.0f, 2.0f};
  Vec2 startSize{0.2f, 0.2f};
  Color startColor = Color::White();
  float gravityModifier = 0.0f;  // times 9.81 units/s^2 downwards
  float rateOverTime = 10.0f;
  std::vector<ParticleBurst> bursts;
  ParticleShape shape;
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::kLocal;
  Vec2 sizeOverLifetime{1.0f, 1.0f};  // size multiplier at birth and at death
  ParticleColorOverLifetime colorOverLifetime;
  int maxParticles = 1000;
  std::string mesh = "quad";  // a built-in mesh name
  ParticleStopAction stopAction = ParticleStopAction::kNone;
  // False when something else draws the particles (a UI element).
  bool drawInScene = true;

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Emits `count` particles now, whether playing or not.
  void Emit(int count);
  void SetStartColor(Color color) { startColor = color; }

  bool isPlaying() const { return emitting_ || (!stopped_ && !particles_.empty()); }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Seconds into the current emission cycle.
  float time() const { return time_; }

  // World placement of a particle, and its colour and size now.
  Vec3 WorldPosition(const Particle& p) const;
  Color CurrentColor(const Particle& p) const;
  float CurrentSize(const Particle& p) const;

  // One frame; called by ParticleSimulator.
  void Simulate(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void PlaySelf();
  void EmitBursts(float from, float to, bool includeFrom);
  void Spawn();

  std::vector<Particle> particles_;
  bool emitting_ = false;
  bool stopped_ = true;
  bool fresh_ = false;  // no time has passed since Play: a burst at 0 is due
  float time_ = 0.0f;
  float rateAccumulator_ = 0.0f;
};

}  // namespace delve::engine
