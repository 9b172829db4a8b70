#pragma once
// A fading ribbon behind a moving object (the thrown pickaxe): the object's recent positions for
// `time` seconds, drawn as a chain of thin boxes from `startColor`/`startWidth` at the object to
// `endColor`/`endWidth` at the tail. Colours may change at any time (the trail turns red while
// monsters are about). Points are kept in game time, so a seed replays a trail exactly.
#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/MathUtil.h"

namespace delve::engine {

class TrailRenderer : public Component {
 public:
  float time = 0.3f;
  float startWidth = 0.12f;
  float endWidth = 0.0f;
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  float minVertexDistance = 0.05f;
  bool emitting = true;
  std::string mesh = "box";

  struct Point {
    Vec3 position;
    double time;
  };

  void SetColor(Color start, Color end) {
    startColor = start;
    endColor = end;
  }
  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }
  const std::deque<Point>& points() const { return points_; }  // oldest first

  // Colour and width at a point of the given age.
  Color ColorAt(double age) const;
  float WidthAt(double age) const;

  // Records the object's position and forgets old points; called by ParticleSimulator.
  void Record();

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::deque<Point> points_;
};

}  // namespace delve::engine
