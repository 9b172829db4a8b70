#include "game/presentation/CameraFraming.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/presentation/CameraXZMaxPosition.h"

namespace delve::game {

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kReferenceAspect = 9.0f / 16.0f;

// The ray through a screen point given as fractions (0..1 from the bottom left).
Vec3 RayThrough(Vec2 fraction, float aspect, engine::Quat orientation, float fov) {
  const float tanY = std::tan(glm::radians(fov) * 0.5f);
  const Vec3 local((2.0f * fraction.x - 1.0f) * tanY * aspect, (2.0f * fraction.y - 1.0f) * tanY,
                   1.0f);
  return glm::normalize(orientation * local);
}

// Where, relative to the camera, a ray from a camera `height` up meets the plane y = `atY`.
Vec3 HitAtHeight(Vec3 ray, float height, float atY) {
  if (ray.y > -1e-4f) return ray * 1000.0f;  // looking up: far away
  return ray * ((atY - height) / ray.y);
}

}  // namespace

void CameraFraming::Start() {
  if (const auto* vcam = GetComponent<engine::VirtualCamera>()) baseOffset_ = vcam->offset;
}

float CameraFraming::DistanceScale(Vec2 screen, float fov, float levelWidth,
                                   engine::Quat orientation) const {
  const float aspect = screen.x / std::max(screen.y, 1.0f);
  const float distance = glm::length(baseOffset_);
  if (distance <= 0.0f) return 1.0f;
  const float tanY = std::tan(glm::radians(fov) * 0.5f);
  if (aspect <= 1.0f) {
    const float tanX = tanY * std::min(aspect, kReferenceAspect);
    return (viewWidth * 0.5f / tanX) / distance;
  }
  // Landscape: `landscapeViewHeight` units from the bottom to the top, never less width than a
  // phone held upright, and the level's whole width with a little floor beyond its walls.
  const float byHeight = landscapeViewHeight * 0.5f / tanY;
  float byWidth = viewWidth * 0.5f / (tanY * aspect);
  const float up = baseOffset_.y / distance;
  // Where the left edge of the picture's bottom meets the floor, for a camera 1 unit up: the
  // narrowest row the miner can stand on.
  const Vec3 edge =
      HitAtHeight(RayThrough({0.0f, bottomMargin}, aspect, orientation, fov), 1.0f, 0.0f);
  if (levelWidth > 0.0f && up > 0.0f && edge.x < -1e-3f)
    byWidth = std::max(byWidth, (levelWidth + 1.0f) * 0.5f / -edge.x / up);
  return std::max(byHeight, byWidth) / distance;
}

CameraFraming::Area CameraFraming::AreaOf(const engine::GameObject& root) const {
  Area area;
  const std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
    if (!o.activeSelf()) return;
    const auto* box = o.layer() == wallLayer ? o.GetComponent<engine::BoxCollider>() : nullptr;
    if (box != nullptr) {
      const engine::Mat4 m = o.transform().localToWorldMatrix();
      const Vec3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        const Vec3 p(m * engine::Vec4(corner, 1.0f));
        area.min = area.empty ? p : glm::min(area.min, p);
        area.max = area.empty ? p : glm::max(area.max, p);
        area.empty = false;
      }
    }
    for (const engine::Transform* child : o.transform().children()) visit(child->gameObject());
  };
  visit(root);
  return area;
}

CameraFraming::Bounds CameraFraming::BoundsFor(const Area& area, Vec2 screen,
                                               engine::Quat orientation, float fov,
                                               float height) const {
  const float aspect = screen.x / std::max(screen.y, 1.0f);
  const auto ray = [&](float fx, float fy) {
    return RayThrough({fx, fy}, aspect, orientation, fov);
  };
  // The farthest the miner's body reaches: the walls' inner faces (walls are one tile thick).
  const Vec2 reachX(area.min.x + 1.0f, area.max.x - 1.0f);
  const Vec2 reachZ(area.min.z + 1.0f, area.max.z - 1.0f);

  Bounds b;
  // Z. South: the bottom edge on the near wall's inner top edge, so no band of wall and black
  // is wasted, unless the miner's feet would drop below it.
  const Vec3 bottomEdge = HitAtHeight(ray(0.5f, 0.0f), height, area.max.y);
  const Vec3 feetLine = HitAtHeight(ray(0.5f, bottomMargin), height, 0.0f);
  const float zMin = std::min(reachZ.x - bottomEdge.z, reachZ.x - feetLine.z);
  // North: the miner's head stays below the top bar, and the camera goes on until the north
  // wall's top and the door's marker over it show below the bar too.
  const Vec3 headLine = HitAtHeight(ray(0.5f, 1.0f - topMargin), height, minerHeight);
  const Vec3 topLine = HitAtHeight(ray(0.5f, 1.0f - topMargin), height, area.max.y + markerHeight);
  const float north = std::max(reachZ.y - headLine.z, area.max.z - 1.0f - topLine.z);
  if (north < zMin) {
    // The whole area fits between the bottom and the bar: it sits in the middle of that space.
    const float middle = 0.5f * (north + zMin);
    b.z = {middle, middle};
  } else {
    b.z = {zMin, north};
  }

  // X, at the depth of the miner's feet in the middle of the screen.
  const Vec3 leftEdge = HitAtHeight(ray(0.0f, 0.5f), height, 0.0f);
  // The miner is checked where the view is narrowest for him: at the bottom of the screen, at
  // the height of his head (nearer the camera, so it spreads wider than his feet).
  const Vec3 leftLine = HitAtHeight(ray(sideMargin, bottomMargin), height, minerHeight);
  float xMin = std::min(area.min.x - leftEdge.x, reachX.x - leftLine.x);
  float xMax = std::max(area.max.x + leftEdge.x, reachX.y + leftLine.x);
  if (xMin > xMax) xMin = xMax = (area.min.x + area.max.x) * 0.5f;  // narrower than the view
  b.x = {xMin, xMax};
  return b;
}

float CameraFraming::TopShare() const {
  const engine::GameObject* bar = topBar.get();
  const auto* rect = bar != nullptr ? bar->GetComponent<engine::RectTransform>() : nullptr;
  engine::RenderSystem* render = world().Find<engine::RenderSystem>();
  if (rect == nullptr || render == nullptr || !bar->activeInHierarchy()) return topMargin;
  const float height = render->ScreenSize().y;
  if (height <= 0.0f) return topMargin;
  const float bottom = rect->ScreenRect().y;  // from the screen's bottom
  return std::clamp(1.0f - bottom / height + barGap, 0.0f, 0.5f);
}

bool CameraFraming::Cached::Matches(const engine::GameObject& object) const {
  if (root.get() != &object) return false;
  const auto& now = object.transform().children();
  if (now.size() != children.size()) return false;
  for (size_t i = 0; i < now.size(); ++i) {
    if (children[i].get() != &now[i]->gameObject()) return false;
  }
  return true;
}

const CameraFraming::Area& CameraFraming::Measured(const engine::GameObject& root) {
  // Walls never move: an area is measured again only when its root holds other objects.
  auto cached = std::find_if(cache_.begin(), cache_.end(),
                             [&](const Cached& c) { return c.root.get() == &root; });
  if (cached != cache_.end() && cached->Matches(root)) return cached->area;
  std::erase_if(cache_, [](const Cached& c) { return c.root.get() == nullptr; });
  cached = std::find_if(cache_.begin(), cache_.end(),
                        [&](const Cached& c) { return c.root.get() == &root; });
  if (cached == cache_.end())
    cached = cache_.insert(cache_.end(), Cached{const_cast<engine::GameObject*>(&root), {}, {}});
  cached->children.clear();
  for (const engine::Transform* child : root.transform().children())
    cached->children.emplace_back(&child->gameObject());
  cached->area = AreaOf(root);
  return cached->area;
}

void CameraFraming::LateUpdate() {
  auto* vcam = GetComponent<engine::VirtualCamera>();
  auto* bounds = GetComponent<CameraXZMaxPosition>();
  engine::RenderSystem* render = world().Find<engine::RenderSystem>();
  const engine::GameObject* cameraObject = vcam != nullptr ? vcam->camera.get() : nullptr;
  const engine::Camera* camera =
      cameraObject != nullptr ? cameraObject->GetComponent<engine::Camera>() : nullptr;
  if (vcam == nullptr || bounds == nullptr || render == nullptr || camera == nullptr) return;
  const Vec2 screen = render->ScreenSize();
  // The level's width sets a landscape distance once a level: moving between areas never zooms.
  float levelWidth = 0.0f;
  if (!areas.empty() && areas.front()) {
    const Area& level = Measured(*areas.front().get());
    if (!level.empty) levelWidth = level.max.x - level.min.x;
  }
  const float k = DistanceScale(screen, camera->fieldOfView, levelWidth,
                                engine::EulerToQuat(vcam->fixedEulerAngles));
  vcam->offset = baseOffset_ * k;
  if (topBar) topMargin = TopShare();

  // The area the miner stands in.
  const engine::GameObject* miner = vcam->follow.get();
  if (miner == nullptr) return;
  const Vec3 at = miner->transform().position();
  for (const auto& root : areas) {
    engine::GameObject* object = root.get();
    if (object == nullptr) continue;
    const Area& area = Measured(*object);
    if (area.empty || at.x < area.min.x || at.x > area.max.x || at.z < area.min.z ||
        at.z > area.max.z)
      continue;
    std::vector<engine::Ref<engine::GameObject>> children;
    for (const engine::Transform* child : object->transform().children())
      children.emplace_back(&child->gameObject());
    const bool same = lastArea_.get() == object && lastAreaChildren_ == children &&
                      screen == lastScreen_ && topMargin == lastTop_;
    if (same) return;
    const Bounds b = BoundsFor(area, screen, engine::EulerToQuat(vcam->fixedEulerAngles),
                               camera->fieldOfView, vcam->offset.y);
    bounds->SetXAndZ(b.x, b.z);
    lastArea_ = object;
    lastAreaChildren_ = std::move(children);
    lastScreen_ = screen;
    lastTop_ = topMargin;
    return;
  }
}

}  // namespace delve::game
