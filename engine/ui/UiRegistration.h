#pragma once

namespace delve::engine {

class ComponentRegistry;

// RectTransform, Canvas, CanvasGroup, Image, Text, Mask, Button and Joystick with their fields,
// and the enumerations ImageShape and TextAlign.
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace delve::engine
