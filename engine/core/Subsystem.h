#pragma once

namespace delve::engine {

class World;

// A world-wide facility (physics, navigation, tweens, animation, camera, rendering, scene loading)
// that the frame loop calls at fixed points. Created on first use by World::Get<T>(); each hook
// runs for every subsystem in creation order.
class Subsystem {
 public:
  explicit Subsystem(World& world) : world_(world) {}
  virtual ~Subsystem() = default;
  Subsystem(const Subsystem&) = delete;
  Subsystem& operator=(const Subsystem&) = delete;

  virtual void OnInput() {}                    // 1. platform events -> touches and UI pointers
  virtual void OnFixedStep(float /*step*/) {}  // 3. after the physics-step callbacks
  virtual void OnFrame(float /*dt*/) {}        // 4. after the every-frame callbacks
  virtual void OnTweens(float /*dt*/) {}       // 6.
  virtual void OnAnimate(float /*dt*/) {}      // 7.
  virtual void OnLateFrame(float /*dt*/) {}    // 8. after the late callbacks
  virtual void OnEndOfFrame() {}               // 9. after due destructions (scene loads)
  virtual void OnRender() {}                   // 10. skipped headless

 protected:
  World& world() const { return world_; }

 private:
  World& world_;
};

}  // namespace delve::engine
