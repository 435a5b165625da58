/**
 * @file ZorvVisibleObjectsBoundsInfo.h
 * @brief The bounds and depth range of what one camera saw in the last visibility search.
 */
#ifndef ZORV_VISIBLEOBJECTSBOUNDSINFO_H
#define ZORV_VISIBLEOBJECTSBOUNDSINFO_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvMath.h"
#include "ZorvSphere.h"

namespace Zorv {

/**
 * @brief Filled during a camera's visibility search; read by shadow camera set-ups and programs.
 */
struct ZORV_EXPORT VisibleObjectsBoundsInfo {
    /// The box around every visible object.
    AxisAlignedBox aabb;
    /// The box around the visible objects that receive shadows.
    AxisAlignedBox receiverAabb;
    /// Nearest and farthest distance of visible objects from the camera.
    Real minDistance = Math::POS_INFINITY;
    Real maxDistance = 0;
    /// Nearest and farthest distance of objects inside the frustum, rendered or not.
    Real minDistanceInFrustum = Math::POS_INFINITY;
    Real maxDistanceInFrustum = 0;

    /// Null boxes and the initial distances.
    void reset();
    /// Adds a visible object's bounds (and to the receiver box when `receiver`).
    void merge(const AxisAlignedBox& boxBounds, const Sphere& sphereBounds, const Camera* cam, bool receiver = true);
    /// Adds an object that is inside the frustum but not rendered (only the in-frustum distances change).
    void mergeNonRenderedButInFrustum(const AxisAlignedBox& boxBounds, const Sphere& sphereBounds, const Camera* cam);
};

} // namespace Zorv

#endif
