/*
 * Gathers the boxes of visible objects and their nearest and farthest distances from the camera.
 * Call reset() before the first merge: it sets the minimums to infinity and the maximums to 0, so
 * the first object replaces both.
 */
#include "ZorvVisibleObjectsBoundsInfo.h"

#include <algorithm>

#include "ZorvCamera.h"

namespace Zorv {

namespace {
/// The distance of the sphere's centre from the camera, in view space.
Real viewDistance(const Sphere& sphereBounds, const Camera* cam) {
    return (cam->getViewMatrix(true) * sphereBounds.getCenter()).length();
}
} // namespace

void VisibleObjectsBoundsInfo::reset() {
    aabb.setNull();
    receiverAabb.setNull();
    minDistance = minDistanceInFrustum = Math::POS_INFINITY;
    maxDistance = maxDistanceInFrustum = 0;
}

void VisibleObjectsBoundsInfo::merge(const AxisAlignedBox& boxBounds, const Sphere& sphereBounds, const Camera* cam,
                                     bool receiver) {
    aabb.merge(boxBounds);
    if (receiver) receiverAabb.merge(boxBounds);
    const Real d = viewDistance(sphereBounds, cam);
    const Real r = sphereBounds.getRadius();
    // The sphere spans d - r to d + r, cut off at 0 when the camera is inside it: d 10 and r 2
    // give 8 to 12, d 3 and r 5 give 0 to 8.
    minDistance = std::min(minDistance, std::max(Real(0), d - r));
    maxDistance = std::max(maxDistance, d + r);
    minDistanceInFrustum = std::min(minDistanceInFrustum, std::max(Real(0), d - r));
    maxDistanceInFrustum = std::max(maxDistanceInFrustum, d + r);
}

// Widens the frustum distances only; the boxes and the rendered range stay untouched.
void VisibleObjectsBoundsInfo::mergeNonRenderedButInFrustum(const AxisAlignedBox& /*boxBounds*/,
                                                            const Sphere& sphereBounds, const Camera* cam) {
    const Real d = viewDistance(sphereBounds, cam);
    const Real r = sphereBounds.getRadius();
    minDistanceInFrustum = std::min(minDistanceInFrustum, std::max(Real(0), d - r));
    maxDistanceInFrustum = std::max(maxDistanceInFrustum, d + r);
}

} // namespace Zorv
