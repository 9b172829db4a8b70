#pragma once
// A full-screen pass on the camera that covers the picture outside a circle: closing the circle
// (FadeOut) hides the scene, opening it (FadeIn) shows it again. The shader reads seven material
// properties, pushed every frame so edits and wipes show at once. At radius 2 the picture is
// fully visible; at 0 it is all `_fadeColour` (times `_fadeTexture` where set). The circle's centre
// is the screen's centre moved by `_offset` (fractions of the screen, +y up), and it stays round
// on screens of `_horizontal` : `_verical` proportions.
#include <string>

#include "engine/animation/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/math/MathUtil.h"
#include "engine/render/Material.h"

namespace delve::game {

class CircleWipeController : public engine::Component, public engine::IAnimationEventReceiver {
 public:
  static constexpr float RADIUS = 2.0f;
  // The wipe shader this game provides, registered on first use.
  static constexpr const char* kShaderName = "circle_wipe";

  std::string shader = kShaderName;
  engine::Material material;
  float _radius = RADIUS;
  float _horizontal = 16.0f;
  float _verical = 9.0f;
  float _duration = 1.0f;
  engine::Color _fadeColour{0, 0, 0, 1};
  std::string _fadeTexture;
  engine::Vec2 _offset{0, 0};

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void FadeOut();
  void FadeIn();
  engine::Routine DoFade(float start, float end);
  void UpdateShader();

  bool OnAnimationEvent(std::string_view function, const engine::AnimationEventArgs& args) override;

 private:
  int pass_ = 0;
};

}  // namespace delve::game
