/*
 * Paints a ParticleSystem's live particles as circles around the centre of the element. Awake
 * takes the system out of scene drawing, and Paint then reads its particles without changing them.
 */
#include "engine/ui/UiParticles.h"

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"

namespace delve::engine {

void UiParticles::Awake() {
  raycastTarget = false;
  if (ParticleSystem* system = gameObject().GetComponent<ParticleSystem>())
    system->drawInScene = false;
}

void UiParticles::Paint(Painter2D& painter, const UiPaintContext& context) {
  const ParticleSystem* system = gameObject().GetComponent<ParticleSystem>();
  // A disabled system shows nothing, even if it still holds particles.
  if (system == nullptr || !system->IsActiveAndEnabled()) return;
  const Vec2 centre = context.rect.Center();
  // With 100 pixels per unit and a scale of 2, one unit is 200 pixels: a particle at x 0.5 sits
  // 100 pixels right of the centre, and a size of 0.2 gives a radius of 20.
  const float unit = pixelsPerUnit * context.scale;
  for (const Particle& p : system->particles()) {
    const Color own = system->CurrentColor(p);
    // The graphic's colour multiplies the particle's own, so white leaves it unchanged.
    const Color c =
        context.Apply({own.r * color.r, own.g * color.g, own.b * color.b, own.a * color.a});
    if (c.a <= 0.0f) continue;
    painter.FillCircle(centre + Vec2(p.position.x, p.position.y) * unit,
                       system->CurrentSize(p) * 0.5f * unit, c);
  }
}

}  // namespace delve::engine
