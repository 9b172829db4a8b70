/*
 * Tells the component registry which UI types exist, under which names, and which of their data
 * members can be reached by name. The strings are separate from the C++ identifiers, so renaming a
 * member leaves the registered name alone, while changing a string changes what users of the
 * registry must ask for. Run-time state such as a joystick's direction is not registered.
 */
#include "engine/ui/UiRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonClickAction.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParticles.h"

namespace delve::engine {

void RegisterUiComponents(ComponentRegistry& registry) {
  // The integers pair each name with an enumerator's value, so they must stay in step with the
  // order of the enumerators.
  registry.Enum<ImageShape>("ImageShape", {{"rect", 0}, {"circle", 1}});
  registry.Enum<TextAlign>("TextAlign", {{"left", 0}, {"center", 1}, {"right", 2}});

  // These five fields are the component's whole layout state. The scale that ChildFrame also uses
  // belongs to the Transform and is not among them.
  registry.Component<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
  // UiSystem paints root canvases with a low sortingOrder first, so a higher value lies on top and
  // is also preferred by raycasts.
  registry.Component<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("fitInside", &Canvas::fitInside)
      .Field("matchShortSide", &Canvas::matchShortSide)
      .Field("sortingOrder", &Canvas::sortingOrder);
  // Alpha and blocksRaycasts act on the whole subtree: UiSystem multiplies the alphas on the way
  // down, and one false blocksRaycasts holds for everything below it.
  registry.Component<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("interactable", &CanvasGroup::interactable);
  // Members inherited from Graphic need their type spelled out to bind to the derived class.
  registry.Component<Image>("Image")
      .Field<Color>("color", &Image::color)
      .Field<bool>("raycastTarget", &Image::raycastTarget)
      .Field("picture", &Image::picture, AssetFile{})
      .Field("fillAmount", &Image::fillAmount)
      .Field("cornerRadius", &Image::cornerRadius)
      .Field("shape", &Image::shape);
  // There is no raycastTarget here, since Awake clears it and HitTest refuses every point.
  registry.Component<UiParticles>("UiParticles")
      .Field<Color>("color", &UiParticles::color)
      .Field("pixelsPerUnit", &UiParticles::pixelsPerUnit, FieldRange::Positive(10000));
  // The constructor turns raycastTarget off, so a label takes touches only if the field is set to
  // true.
  registry.Component<Text>("Text")
      .Field<Color>("color", &Text::color)
      .Field<bool>("raycastTarget", &Text::raycastTarget)
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold);
  // Whether a graphic shows inside or outside the mask is not set here but in that graphic's own
  // material.
  registry.Component<Mask>("Mask").Field("showMaskGraphic", &Mask::showMaskGraphic);
  registry.Component<ButtonClickAction>("ButtonClickAction")
      .Field("target", &ButtonClickAction::target)
      .Field("method", &ButtonClickAction::method);
  registry.Component<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("pressedColor", &Button::pressedColor);
  // The inherited colour is left out; the stick has separate colours for its base, ring and
  // handle.
  registry.Component<Joystick>("Joystick")
      .Field<bool>("raycastTarget", &Joystick::raycastTarget)
      .Field("floating", &Joystick::floating)
      .Field("deadZone", &Joystick::deadZone)
      .Field("handleRange", &Joystick::handleRange)
      .Field("baseRadius", &Joystick::baseRadius, FieldRange::Positive(10000))
      .Field("handleRadius", &Joystick::handleRadius, FieldRange::Positive(10000))
      .Field("ringThickness", &Joystick::ringThickness)
      .Field("baseColor", &Joystick::baseColor)
      .Field("ringColor", &Joystick::ringColor)
      .Field("handleColor", &Joystick::handleColor);
}

}  // namespace delve::engine
