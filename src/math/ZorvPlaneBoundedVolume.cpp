/*
 * Tests a ray against the volume's planes, passing on whether their positive side is outside.
 */
#include "ZorvPlaneBoundedVolume.h"

#include "ZorvRay.h"

namespace Zorv {

std::pair<bool, Real> PlaneBoundedVolume::intersects(const Ray& ray) const {
    return Math::intersects(ray, planes, outside == Plane::POSITIVE_SIDE);
}

} // namespace Zorv
