/*
 * Draws a circular wipe over the finished picture through a full-screen pass. Start registers the
 * shader and the pass, and FadeOut and FadeIn run a routine that moves _radius between RADIUS and
 * 0. UpdateShader copies the fields into the material, which the pass callback hands to the
 * renderer.
 */
#include "game/presentation/CircleWipeController.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace delve::game {
namespace {

constexpr const char* kWipeFragment = R"(#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform sampler2D _FadeTex;
uniform float _Horizontal;
uniform float _Vertical;
uniform float _RadiusSpeed;
uniform float _Radius;
uniform vec4 _FadeColour;
uniform vec4 _Offset;
void main() {
  // Units where the screen's longer side is 1, so the circle is round on any screen; a radius of
  // 2 clears every corner even with the centre on an edge, and 0 leaves no point open.
  vec2 centre = 0.5 + clamp(_Offset.xy, -0.5, 0.5);
  vec2 p = (v_uv - centre) * vec2(_Horizontal, _Vertical) / max(_RadiusSpeed, 0.0001);
  float open = clamp((_Radius - length(p)) / 0.012, 0.0, 1.0);
  vec3 cover = _FadeColour.rgb * texture(_FadeTex, v_uv).rgb;
  fragColor = vec4(mix(cover, texture(_MainTex, v_uv).rgb, open), 1.0);
}
)";

}  // namespace

void CircleWipeController::Start() {
  material = engine::Material(shader);
  if (engine::RenderSystem* render = world().Find<engine::RenderSystem>()) {
    if (shader == kShaderName && !render->HasShader(kShaderName))
      render->RegisterShader(kShaderName, "", kWipeFragment);
    // The pass runs only while a wipe is under way: compiled now, its first frame does not
    // stall on the compile.
    render->PrepareShader(shader);
    // Fully open, our wipe shows the picture as it is: no copy of the screen, no pass.
    pass_ = render->AddFullScreenPass([this]() -> const engine::Material* {
      return shader == kShaderName && _radius >= RADIUS ? nullptr : &material;
    });
  }
  // Set after the pass is added, so a wipe starts open whatever radius the field held before.
  _radius = RADIUS;
  UpdateShader();
}

void CircleWipeController::Update() { UpdateShader(); }

void CircleWipeController::OnDestroy() {
  // 0 means no pass was added. The pass callback captures this component, so it must be removed
  // before the component goes away.
  if (pass_ == 0) return;
  if (engine::RenderSystem* render = world().Find<engine::RenderSystem>())
    render->RemoveFullScreenPass(pass_);
  pass_ = 0;
}

void CircleWipeController::FadeOut() { StartRoutine(DoFade(RADIUS, 0.0f)); }
void CircleWipeController::FadeIn() { StartRoutine(DoFade(0.0f, RADIUS)); }

engine::Routine CircleWipeController::DoFade(float start, float end) {
  _radius = start;
  UpdateShader();
  float t = 0.0f;
  while (t < 1.0f) {
    // The radius of a frame is the one at the fraction reached before its increment.
    _radius = start + (end - start) * t;
    // With a _duration of 1 and frames of 0.25, FadeOut shows radii 2, 1.5, 1 and 0.5, then 0
    // after the loop.
    t += world().time().deltaTime / _duration;
    UpdateShader();
    co_await engine::WaitFrames(1);
  }
  // The loop's last radius falls short of the end, so the exact value is set here. After FadeIn it
  // is RADIUS, which lets the callback skip the pass again.
  _radius = end;
  UpdateShader();
}

void CircleWipeController::UpdateShader() {
  material.SetFloat("_Horizontal", _horizontal);
  material.SetFloat("_Vertical", _verical);
  // Dividing by the longer side makes that side 1: at 16 by 9 the shorter one is 0.5625.
  material.SetFloat("_RadiusSpeed", std::max(_horizontal, _verical));
  material.SetFloat("_Radius", _radius);
  material.SetColor("_FadeColour", _fadeColour);
  material.SetTexture("_FadeTex", _fadeTexture);
  material.SetVector("_Offset", engine::Vec4(_offset.x, _offset.y, 0.0f, 0.0f));
}

bool CircleWipeController::OnAnimationEvent(std::string_view function,
                                            const engine::AnimationEventArgs&) {
  if (function == "FadeOut") {
    FadeOut();
  } else if (function == "FadeIn") {
    FadeIn();
  } else {
    // Tells the caller that the event name is not one handled here.
    return false;
  }
  return true;
}

}  // namespace delve::game
