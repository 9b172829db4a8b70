#pragma once
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace delve::engine::testing {

// A 1080x1920 screen (canvas scale 1) with one canvas.
struct UiFixture {
  World world{WorldOptions{.seed = 1, .headless = true}};
  Input& input = world.Get<Input>();
  GameObject& canvasObject = world.CreateObject("Canvas");
  Canvas& canvas = canvasObject.AddComponent<Canvas>();

  UiFixture() { input.SetScreenSize({1080, 1920}); }

  // An element with its bottom-left corner at `lo` of its parent (anchors and pivot at 0, 0).
  GameObject& Element(const std::string& name, Vec2 lo, Vec2 size, GameObject* parent = nullptr) {
    GameObject& o = world.CreateObject(name, parent != nullptr ? parent : &canvasObject);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = lo;
    rt.sizeDelta = size;
    return o;
  }

  void Tap(int64_t finger, TouchAction action, Vec2 at) {
    input.InjectTouch(finger, action, at);
    world.Step(1.0f / 60);
  }
};

}  // namespace delve::engine::testing
