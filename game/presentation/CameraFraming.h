#pragma once
// Frames the mine for the screen it is shown on. On the virtual camera's object, beside its
// bounds (CameraXZMaxPosition):
// - the camera's distance follows the screen's shape so that `viewWidth` world units fit across
//   any portrait screen (9:16 to 9:21 and beyond); wider portrait screens keep the 9:16 distance;
//   a landscape screen shows at least `landscapeViewHeight` units from bottom to top, and the
//   whole width of the level (the first of `areas`), so its distance is set once a level;
// - the bounds are worked out from the walls of the area the miner is in (the level, the win
//   room), through the camera's own projection: the screen's edges stop at the outer walls where
//   the area is large enough, and the miner, head to feet, always stays inside the picture and
//   below the top bar (`topMargin`, a share of the screen's height; with `topBar` set, the bar's
//   own height on this screen plus `barGap`);
// - at the north end the camera goes far enough for the north wall, its door and the door's
//   marker (`markerHeight` above the highest wall) to show below the bar;
// - the camera's distance never changes within a screen: it moves, it does not zoom.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/MathUtil.h"

namespace delve::game {

class CameraFraming : public engine::Component {
 public:
  struct Area {
    engine::Vec3 min{0, 0, 0}, max{0, 0, 0};
    bool empty = true;
  };

  float viewWidth = 11.0f;
  float landscapeViewHeight = 14.0f;
  float topMargin = 0.12f;
  float sideMargin = 0.03f;
  float bottomMargin = 0.04f;
  float minerHeight = 2.0f;
  int wallLayer = 10;
  float markerHeight = 0.6f;
  float barGap = 0.02f;
  // Roots whose Wall-layer children enclose an area the miner can be in.
  std::vector<engine::Ref<engine::GameObject>> areas;
  // The HUD's top bar (a RectTransform): the view is framed below it.
  engine::Ref<engine::GameObject> topBar;

  void Start() override;
  void LateUpdate() override;

  // The bounds (x range, z range of the camera) that frame `area` on a screen of `screen`
  // pixels, for a camera of `orientation`, vertical `fov`, at `height` above the floor.
  struct Bounds {
    engine::Vec2 x, z;
  };
  Bounds BoundsFor(const Area& area, engine::Vec2 screen, engine::Quat orientation, float fov,
                   float height) const;
  // The distance scale for a screen: 1 keeps the template's offset. On a landscape screen a
  // level `levelWidth` wide (0: unknown) is seen whole, even on the floor at the bottom of the
  // picture, for a camera of `orientation`.
  float DistanceScale(engine::Vec2 screen, float fov, float levelWidth = 0.0f,
                      engine::Quat orientation = engine::Quat(1, 0, 0, 0)) const;
  // The box around the box colliders of the Wall-layer objects under `root`.
  Area AreaOf(const engine::GameObject& root) const;
  // The share of the screen's height the top bar covers, plus the gap; `topMargin` without a bar.
  float TopShare() const;

 private:
  // An area is measured again only when its root's direct children are other objects: handles,
  // so a new level at the address of a destroyed one is never taken for it.
  struct Cached {
    engine::Ref<engine::GameObject> root;
    std::vector<engine::Ref<engine::GameObject>> children;
    Area area;
    bool Matches(const engine::GameObject& object) const;
  };
  const Area& Measured(const engine::GameObject& root);

  std::vector<Cached> cache_;
  engine::Vec3 baseOffset_{0, 12, -6.2f};
  engine::Vec2 lastScreen_{0, 0};
  float lastTop_ = 0.0f;
  engine::Ref<engine::GameObject> lastArea_;
  std::vector<engine::Ref<engine::GameObject>> lastAreaChildren_;
};

}  // namespace delve::game
