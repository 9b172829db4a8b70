/*
 * Spawns, moves and retires the particles of one emitter. Once enabled, the system is in the
 * ParticleSimulator's list, and Simulate does the work of a frame: it ages and moves particles,
 * emits bursts and the steady rate through Emit and Spawn, then runs the stop action when nothing
 * is left. emitting_ says whether new particles come, while stopped_ says that the end has been
 * dealt with. The const methods at the end give the simulator a particle's current look without
 * changing it.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSimulator.h"

namespace delve::engine {
namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.2831853f;

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

void ParticleSystem::OnEnable() {
  world().Get<ParticleSimulator>().Add(*this);
  if (playOnAwake) PlaySelf();
}

// The particles go at once, and stopped_ keeps the stop action from running for a system that was
// switched off.
void ParticleSystem::OnDisable() {
  if (auto* simulator = world().Find<ParticleSimulator>()) simulator->Remove(*this);
  emitting_ = false;
  stopped_ = true;
  particles_.clear();
}

// Restarts the cycle only when not emitting, so a repeated Play does not rewind a running system.
// Particles still alive from an earlier run are kept.
void ParticleSystem::PlaySelf() {
  stopped_ = false;
  if (emitting_) return;
  emitting_ = true;
  fresh_ = true;
  time_ = 0.0f;
  rateAccumulator_ = 0.0f;
}

void ParticleSystem::Play(bool withChildren) {
  if (!withChildren) return PlaySelf();
  for (ParticleSystem* s : gameObject().GetComponentsInChildren<ParticleSystem>()) s->PlaySelf();
}

// Ends emission but leaves living particles to age out. As stopped_ is set, Simulate does not run
// the stop action for them.
void ParticleSystem::Stop(bool withChildren) {
  auto stop = [](ParticleSystem& s) {
    s.emitting_ = false;
    s.stopped_ = true;
  };
  if (!withChildren) return stop(*this);
  for (ParticleSystem* s : gameObject().GetComponentsInChildren<ParticleSystem>(true)) stop(*s);
}

void ParticleSystem::Clear(bool withChildren) {
  if (!withChildren) {
    particles_.clear();
    return;
  }
  for (ParticleSystem* s : gameObject().GetComponentsInChildren<ParticleSystem>(true))
    s->particles_.clear();
}

// Works whether or not the system is emitting; a count of zero or less spawns nothing.
void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Spawn() {
  // At the cap new particles are dropped, and no older one makes room.
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  Random& random = world().random();
  Vec3 direction{0, 1, 0};
  Vec3 position{0};
  switch (shape.type) {
    case ParticleShapeType::kSphere:
    case ParticleShapeType::kHemisphere: {
      // A uniform height with a uniform angle spreads directions evenly over the sphere. The ring
      // radius keeps the vector at unit length: a y of 0.6 gives 0.8.
      float y = random.Range(-1.0f, 1.0f);
      if (shape.type == ParticleShapeType::kHemisphere) y = std::fabs(y);
      const float phi = random.Range(0.0f, kTwoPi);
      const float ring = std::sqrt(std::max(0.0f, 1.0f - y * y));
      direction = {ring * std::cos(phi), y, ring * std::sin(phi)};
      position = direction * (shape.radius * random.Value());
      break;
    }
    case ParticleShapeType::kCone: {
      // The angle is measured from the +Y axis to the side, so the full opening is twice as wide.
      const float theta = glm::radians(random.Range(0.0f, shape.angle));
      const float phi = random.Range(0.0f, kTwoPi);
      direction = {std::sin(theta) * std::cos(phi), std::cos(theta),
                   std::sin(theta) * std::sin(phi)};
      // The square root spreads the start points evenly over the disc: a quarter of them fall
      // within half the radius, which holds a quarter of the area.
      const float r = shape.radius * std::sqrt(random.Value());
      const float at = random.Range(0.0f, kTwoPi);
      position = {r * std::cos(at), 0.0f, r * std::sin(at)};
      break;
    }
  }
  Particle p;
  p.lifetime = random.Range(startLifetime.x, startLifetime.y);
  const float speed = random.Range(startSpeed.x, startSpeed.y);
  p.size = random.Range(startSize.x, startSize.y);
  p.rotation = EulerToQuat({random.Range(0.0f, 360.0f), random.Range(0.0f, 360.0f), 0.0f});
  p.color = startColor;
  // World-space particles are placed once and no longer follow the emitter; local ones stay
  // relative to it and are converted in WorldPosition.
  if (simulationSpace == ParticleSimulationSpace::kWorld) {
    p.position = transform().TransformPoint(position);
    p.velocity = transform().TransformDirection(direction) * speed;
  } else {
    p.position = position;
    p.velocity = direction * speed;
  }
  particles_.push_back(p);
}

// Bursts in (from, to], or [from, to] when `includeFrom`; one at the very end of the duration
// belongs to the start of the next cycle.
void ParticleSystem::EmitBursts(float from, float to, bool includeFrom) {
  for (const ParticleBurst& b : bursts) {
    const bool after = b.time > from || (includeFrom && b.time == from);
    // The end-of-duration test is waived for a zero duration, where a burst at 0 would otherwise
    // never fire.
    if (after && b.time <= to && (b.time < duration || duration <= 0.0f)) Emit(b.count);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Age and move what is alive first, so new particles start at the emitter.
  Vec3 gravity{0, -kGravity * gravityModifier, 0};
  // Local particles move in the emitter's frame, so world-down gravity is turned into that frame
  // to still pull downwards in the world.
  if (simulationSpace == ParticleSimulationSpace::kLocal)
    gravity = glm::inverse(transform().rotation()) * gravity;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (emitting_) {
    // fresh_ is used up here, so a burst at 0 fires on the first frame after a start and not again
    // until a cycle wraps.
    bool includeStart = fresh_;
    fresh_ = false;
    const float from = time_;
    float start = time_;
    float remaining = dt;
    // A frame may cross the end of a cycle (several, for a long frame): the bursts of each
    // cycle it reaches fire, those at 0 as the next cycle begins.
    for (int cycles = 0;; ++cycles) {
      // With a duration of 2, time_ at 1.5 and dt 1, end is 2.5: bursts up to 2 fire, then 0.5
      // remains and those from 0 to 0.5 fire.
      const float end = start + remaining;
      // The limit of 64 wraps bounds the work when the duration is tiny beside the frame.
      if (end < duration || !looping || duration <= 0.0f || cycles >= 64) {
        EmitBursts(start, std::min(end, duration), includeStart);
        start = std::min(end, duration);
        break;
      }
      EmitBursts(start, duration, includeStart);
      remaining = end - duration;
      start = 0.0f;
      includeStart = true;
    }
    // A system that does not loop emits only up to its duration: from 1.9 of 2 seconds, a frame of
    // 0.5 counts as 0.1.
    const float emittingTime = looping ? dt : std::max(0.0f, std::min(dt, duration - from));
    // The fraction is carried over, so low rates still emit: 10 per second at 0.016 seconds adds
    // 0.16 a frame, and the seventh frame reaches 1.12, spawns one and keeps 0.12.
    rateAccumulator_ += rateOverTime * emittingTime;
    const int count = static_cast<int>(std::floor(rateAccumulator_));
    rateAccumulator_ -= static_cast<float>(count);
    Emit(count);
    time_ = start;
    if (!looping && time_ >= duration) emitting_ = false;
  }

  // Reached when a system has run out by itself and its last particle is gone. stopped_ is set
  // first so that the action runs once per play.
  if (!emitting_ && !stopped_ && particles_.empty()) {
    stopped_ = true;
    if (stopAction == ParticleStopAction::kDestroy) {
      world().Destroy(&gameObject());
    } else if (stopAction == ParticleStopAction::kDisable) {
      gameObject().SetActive(false);
    }
  }
}

Vec3 ParticleSystem::WorldPosition(const Particle& p) const {
  return simulationSpace == ParticleSimulationSpace::kWorld
             ? p.position
             : transform().TransformPoint(p.position);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
  if (!colorOverLifetime.enabled) return p.color;
  // A lifetime of zero counts as fully aged, which also avoids dividing by it.
  const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return Multiply(p.color, Lerp(colorOverLifetime.start, colorOverLifetime.end, t));
}

float ParticleSystem::CurrentSize(const Particle& p) const {
  const float t = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  // The x and y of sizeOverLifetime are factors at birth and death: size 2 with (1, 0) is 1 at
  // half its life.
  return p.size * (sizeOverLifetime.x + (sizeOverLifetime.y - sizeOverLifetime.x) * t);
}

}  // namespace delve::engine
