/*
 * Describes the animation types to the ComponentRegistry: which text name stands for which
 * enumerator, and which key fills which struct member. Enumerations come first, then the plain
 * records, then the data assets and the two components that use them. AssetDatabase looks asset
 * types and their fields up by these names, so a renamed string changes what existing asset files
 * must say, while a renamed C++ member does not.
 */
#include "engine/animation/AnimationRegistration.h"

#include "engine/animation/Animation.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ComponentRegistry.h"

namespace delve::engine {
namespace {

// Holds the one field list for AnimationClip, because the clip is registered in two ways below and
// both must accept the same keys. The forwarding reference lets it take the builder straight from
// the end of a Check call, whatever that builder's type is.
template <class B>
void ClipFields(B&& builder) {
  builder.Field("name", &AnimationClip::name)
      .Field("length", &AnimationClip::length)
      .Field("loop", &AnimationClip::loop)
      .Field("curves", &AnimationClip::curves)
      .Field("events", &AnimationClip::events);
}

}  // namespace

void RegisterAnimationComponents(ComponentRegistry& registry) {
  registry.Enum<AnimatedProperty>(
      "AnimatedProperty",
      {{"localPosition", 0}, {"localEulerAngles", 1}, {"localScale", 2}, {"alpha", 3}});
  // Each number is the enumerator's position in AnimatorController.h: kTrigger is the fourth, so
  // "Trigger" is 3. Reordering that enum without this list would make files load as the wrong
  // type.
  registry.Enum<AnimatorParameterType>("AnimatorParameterType",
                                       {{"Float", 0}, {"Int", 1}, {"Bool", 2}, {"Trigger", 3}});
  // These numbers follow the order of AnimatorConditionMode in the same way: kNotEqual is the
  // sixth enumerator, hence 5.
  registry.Enum<AnimatorConditionMode>(
      "AnimatorConditionMode",
      {{"If", 0}, {"IfNot", 1}, {"Greater", 2}, {"Less", 3}, {"Equals", 4}, {"NotEqual", 5}});

  registry.Record<AnimationKeyframe>("AnimationKeyframe")
      .Field("time", &AnimationKeyframe::time)
      .Field("value", &AnimationKeyframe::value);
  registry.Record<AnimationCurve>("AnimationCurve")
      .Field("path", &AnimationCurve::path)
      .Field("property", &AnimationCurve::property)
      .Field("keys", &AnimationCurve::keys);
  registry.Record<AnimationEvent>("AnimationEvent")
      .Field("time", &AnimationEvent::time)
      .Field("functionName", &AnimationEvent::functionName)
      .Field("stringParameter", &AnimationEvent::stringParameter)
      .Field("floatParameter", &AnimationEvent::floatParameter)
      .Field("intParameter", &AnimationEvent::intParameter);
  // The record form serves clips written inside another asset, such as AnimatorController::clips;
  // the data asset form on the next line serves a clip in a file of its own, as
  // AnimatorState::clipAsset refers to.
  ClipFields(registry.Record<AnimationClip>("AnimationClip").Check(&AnimationClip::Problem));
  ClipFields(registry.DataAsset<AnimationClip>("AnimationClip").Check(&AnimationClip::Problem));

  registry.Record<AnimatorParameter>("AnimatorParameter")
      .Field("name", &AnimatorParameter::name)
      .Field("type", &AnimatorParameter::type)
      .Field("defaultFloat", &AnimatorParameter::defaultFloat)
      .Field("defaultInt", &AnimatorParameter::defaultInt)
      .Field("defaultBool", &AnimatorParameter::defaultBool);
  registry.Record<AnimatorCondition>("AnimatorCondition")
      .Field("parameter", &AnimatorCondition::parameter)
      .Field("mode", &AnimatorCondition::mode)
      .Field("threshold", &AnimatorCondition::threshold);
  registry.Record<AnimatorTransition>("AnimatorTransition")
      .Field("from", &AnimatorTransition::from)
      .Field("to", &AnimatorTransition::to)
      .Field("conditions", &AnimatorTransition::conditions)
      .Field("hasExitTime", &AnimatorTransition::hasExitTime)
      .Field("exitTime", &AnimatorTransition::exitTime)
      .Field("duration", &AnimatorTransition::duration)
      .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
  registry.Record<AnimatorState>("AnimatorState")
      .Field("name", &AnimatorState::name)
      .Field("clip", &AnimatorState::clip)
      .Field("clipAsset", &AnimatorState::clipAsset)
      .Field("speed", &AnimatorState::speed);
  // Problems compares fields with each other, for example defaultState with states, so it means
  // something only once they have all been read.
  registry.DataAsset<AnimatorController>("AnimatorController")
      .Check(&AnimatorController::Problems)
      .Field("name", &AnimatorController::name)
      .Field("parameters", &AnimatorController::parameters)
      .Field("clips", &AnimatorController::clips)
      .Field("states", &AnimatorController::states)
      .Field("defaultState", &AnimatorController::defaultState)
      .Field("transitions", &AnimatorController::transitions);

  // Just the settings are listed. The bound controller, parameter values and playback position are
  // run-time state that Bind rebuilds.
  registry.Component<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed);
  registry.Component<Animation>("Animation")
      .Field("clip", &Animation::clip)
      .Field("clips", &Animation::clips)
      .Field("playAutomatically", &Animation::playAutomatically);
}

}  // namespace delve::engine
