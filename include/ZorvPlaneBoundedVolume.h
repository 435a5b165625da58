/**
 * @file ZorvPlaneBoundedVolume.h
 * @brief Convex volume bounded by a list of planes.
 */
#ifndef ZORV_PLANEBOUNDEDVOLUME_H
#define ZORV_PLANEBOUNDEDVOLUME_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvPlane.h"
#include "ZorvSphere.h"

#include <utility>
#include <vector>

namespace Zorv {

class Ray;

/**
 * @brief The convex region on the inside of every plane in `planes`.
 *
 * `outside` names the side of each plane that lies outside the volume (negative by default).
 */
class ZORV_EXPORT PlaneBoundedVolume {
public:
    typedef std::vector<Plane> PlaneList;

    PlaneList planes;
    Plane::Side outside = Plane::NEGATIVE_SIDE;

    PlaneBoundedVolume() = default;
    explicit PlaneBoundedVolume(Plane::Side theOutside) : outside(theOutside) {}

    /// True when the box is at least partly inside; a null box never is, an infinite one always.
    bool intersects(const AxisAlignedBox& box) const {
        if (box.isNull()) return false;
        if (box.isInfinite()) return true;
        Vector3 centre = box.getCenter();
        Vector3 halfSize = box.getHalfSize();
        for (const Plane& plane : planes) {
            if (plane.getSide(centre, halfSize) == outside) return false;
        }
        return true;
    }
    /// True when the sphere is at least partly inside.
    bool intersects(const Sphere& sphere) const {
        for (const Plane& plane : planes) {
            Real d = plane.getDistance(sphere.getCenter());
            if (outside == Plane::NEGATIVE_SIDE) d = -d;
            if (d - sphere.getRadius() > 0) return false;
        }
        return true;
    }
    /// Ray against the volume: (hit, distance), following `Math::intersects` for plane lists.
    std::pair<bool, Real> intersects(const Ray& ray) const;
};

typedef std::vector<PlaneBoundedVolume> PlaneBoundedVolumeList;

} // namespace Zorv

#endif
