/*
 * Binds presentation component types to text names, and the members listed for them to field
 * names, so that they can be reached by string. Component<T>(name) registers a type, and the Field
 * calls chained to it pair a string with a member pointer, in some cases with a FieldRange for its
 * values. Everything goes into the registry passed in; the function keeps no state of its own. The
 * strings are independent of the C++ names: renaming a member leaves its field name as it was,
 * while editing a string changes the name that data has to use.
 */
#include "game/presentation/PresentationRegistration.h"

#include "game/presentation/CameraFraming.h"
#include "game/presentation/CameraShake.h"
#include "game/presentation/CameraXZMaxPosition.h"
#include "game/presentation/CircleWipeController.h"
#include "game/presentation/CutOutMaskUI.h"
#include "game/presentation/DeveloperOnly.h"
#include "game/presentation/DeveloperShortcuts.h"
#include "game/presentation/FirstRunHint.h"
#include "game/presentation/FoundBanner.h"
#include "game/presentation/GameSounds.h"
#include "game/presentation/LabelKeepOut.h"
#include "game/presentation/LoseSummary.h"
#include "game/presentation/PadFeedback.h"
#include "game/presentation/PanelSwitch.h"
#include "game/presentation/PlayParticlesOnTouch.h"
#include "game/presentation/PlayTweenOnTouch.h"
#include "game/presentation/SaveStatusMark.h"
#include "game/presentation/SceneTransition.h"
#include "game/presentation/WinSummary.h"

namespace delve::game {

// A type registered without a Field call, such as DeveloperOnly, is known by its name alone. A
// setting added to a class stays out of the registry until a Field line for it is added here.
void RegisterPresentationComponents(engine::ComponentRegistry& registry) {
  registry.Component<DeveloperShortcuts>("DeveloperShortcuts");
  registry.Component<DeveloperOnly>("DeveloperOnly");
  registry.Component<PanelSwitch>("PanelSwitch");
  // noticeSeconds has to be above zero because SaveStatusMark::Update shows the notice only while
  // the time counted so far is below it. The counter, noticeShownFor_, is private run-time state
  // and is not registered.
  registry.Component<SaveStatusMark>("SaveStatusMark")
      .Field("notSavedMark", &SaveStatusMark::notSavedMark)
      .Field("notice", &SaveStatusMark::notice)
      .Field("noticeText", &SaveStatusMark::noticeText)
      .Field("noticeSeconds", &SaveStatusMark::noticeSeconds, engine::FieldRange::Positive(60));
  registry.Component<LabelKeepOut>("LabelKeepOut");
  registry.Component<FoundBanner>("FoundBanner")
      .Field("token", &FoundBanner::token)
      .Field("label", &FoundBanner::label)
      .Field("showSeconds", &FoundBanner::showSeconds, engine::FieldRange::Positive(60));
  // Both fields refer to game objects rather than Text components; WinSummary::OnEnable looks up
  // the Text on each.
  registry.Component<WinSummary>("WinSummary")
      .Field("gemsLine", &WinSummary::gemsLine)
      .Field("artifactLine", &WinSummary::artifactLine);
  registry.Component<LoseSummary>("LoseSummary")
      .Field("reasonLine", &LoseSummary::reasonLine)
      .Field("heartsLine", &LoseSummary::heartsLine)
      .Field("keptLine", &LoseSummary::keptLine);
  // The lower bound of 1 for segments rules out zero as well as negative counts.
  registry.Component<PadFeedback>("PadFeedback")
      .Field("segments", &PadFeedback::segments, engine::FieldRange::Between(1, 256))
      .Field("radius", &PadFeedback::radius, engine::FieldRange::Positive(100))
      .Field("fillColor", &PadFeedback::fillColor)
      .Field("emptyColor", &PadFeedback::emptyColor)
      .Field("refusedColor", &PadFeedback::refusedColor);
  // SceneTransition::CentreOnMiner overwrites _horizontal, _verical and, when the miner is in
  // front of the camera, _offset, so registered values for these do not last beside a
  // SceneTransition. _duration is also the time SceneTransition::AfterWipe waits before it looks
  // for a closed wipe, so a longer one delays the level change. The string "_verical" has to match
  // the data letter for letter.
  registry.Component<CircleWipeController>("CircleWipeController")
      .Field("shader", &CircleWipeController::shader)
      .Field("_horizontal", &CircleWipeController::_horizontal)
      .Field("_verical", &CircleWipeController::_verical)
      .Field("_duration", &CircleWipeController::_duration, engine::FieldRange::Positive(60))
      .Field("_fadeColour", &CircleWipeController::_fadeColour)
      .Field("_fadeTexture", &CircleWipeController::_fadeTexture)
      .Field("_offset", &CircleWipeController::_offset);
  // The three margins and barGap share the range 0 to 0.5, so topMargin and bottomMargin together
  // come to 1 at most.
  registry.Component<CameraFraming>("CameraFraming")
      .Field("viewWidth", &CameraFraming::viewWidth, engine::FieldRange::Positive(1000))
      .Field("landscapeViewHeight", &CameraFraming::landscapeViewHeight,
             engine::FieldRange::Positive(1000))
      .Field("topMargin", &CameraFraming::topMargin, engine::FieldRange::Between(0, 0.5))
      .Field("sideMargin", &CameraFraming::sideMargin, engine::FieldRange::Between(0, 0.5))
      .Field("bottomMargin", &CameraFraming::bottomMargin, engine::FieldRange::Between(0, 0.5))
      .Field("minerHeight", &CameraFraming::minerHeight)
      .Field("wallLayer", &CameraFraming::wallLayer)
      .Field("markerHeight", &CameraFraming::markerHeight)
      .Field("barGap", &CameraFraming::barGap, engine::FieldRange::Between(0, 0.5))
      .Field("areas", &CameraFraming::areas)
      .Field("topBar", &CameraFraming::topBar);
  registry.Component<CameraShake>("CameraShake")
      .Field("duration", &CameraShake::duration, engine::FieldRange::Positive(10))
      .Field("menus", &CameraShake::menus);
  // With levels unset the wipe still closes, but SceneTransition::AfterWipe then ends without
  // calling a method.
  registry.Component<SceneTransition>("SceneTransition")
      .Field("levels", &SceneTransition::levels)
      .Field("openOnStart", &SceneTransition::openOnStart);
  // These fields state their value type explicitly, where the other registrations leave it to be
  // deduced from the member pointer.
  registry.Component<CutOutMaskUI>("CutOutMaskUI")
      .Field<engine::Color>("color", &CutOutMaskUI::color)
      .Field<bool>("raycastTarget", &CutOutMaskUI::raycastTarget)
      .Field<std::string>("picture", &CutOutMaskUI::picture)
      .Field<float>("cornerRadius", &CutOutMaskUI::cornerRadius);
  registry.Component<FirstRunHint>("FirstRunHint")
      .Field("hand", &FirstRunHint::hand)
      .Field("ring", &FirstRunHint::ring)
      .Field("loopSeconds", &FirstRunHint::loopSeconds, engine::FieldRange::Positive(60))
      .Field("pressAt", &FirstRunHint::pressAt)
      .Field("drag", &FirstRunHint::drag);
  // targetLM is a layer mask held in an integer, so its value is a set of bits and not a layer
  // index.
  registry.Component<PlayTweenOnTouch>("PlayTweenOnTouch")
      .Field("animation", &PlayTweenOnTouch::animation)
      .Field("targetLM", &PlayTweenOnTouch::targetLM)
      .Field("CheckOnContact", &PlayTweenOnTouch::CheckOnContact);
  registry.Component<PlayParticlesOnTouch>("PlayParticlesOnTouch")
      .Field("particles", &PlayParticlesOnTouch::particles)
      .Field("targetLM", &PlayParticlesOnTouch::targetLM)
      .Field("CheckOnContact", &PlayParticlesOnTouch::CheckOnContact);
  registry.Component<GameSounds>("GameSounds")
      .Field("playMusic", &GameSounds::playMusic)
      .Field("muteLabel", &GameSounds::muteLabel)
      .Field("musicLabel", &GameSounds::musicLabel)
      .Field("effectsLabel", &GameSounds::effectsLabel)
      .Field("effectsName", &GameSounds::effectsName);
  registry.Component<CameraXZMaxPosition>("CameraXZMaxPosition")
      .Field("X_MinMax", &CameraXZMaxPosition::X_MinMax)
      .Field("Z_MinMax", &CameraXZMaxPosition::Z_MinMax);
}

}  // namespace delve::game
