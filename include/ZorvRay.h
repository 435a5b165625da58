/**
 * @file ZorvRay.h
 * @brief Half-line from an origin along a direction.
 */
#ifndef ZORV_RAY_H
#define ZORV_RAY_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvMath.h"
#include "ZorvPlane.h"
#include "ZorvPlaneBoundedVolume.h"
#include "ZorvSphere.h"
#include "ZorvVector3.h"

#include <ostream>
#include <utility>
#include <vector>

namespace Zorv {

/**
 * @brief A ray: origin plus t·direction for t ≥ 0.
 *
 * The direction need not be unit length; distances from the intersection tests are in units
 * of its length. Default: from the origin along +z.
 */
class ZORV_EXPORT Ray {
protected:
    Vector3 mOrigin;
    Vector3 mDirection{0, 0, 1};

public:
    Ray() = default;
    Ray(const Vector3& origin, const Vector3& direction) : mOrigin(origin), mDirection(direction) {}

    void setOrigin(const Vector3& origin) { mOrigin = origin; }
    const Vector3& getOrigin() const { return mOrigin; }
    void setDirection(const Vector3& dir) { mDirection = dir; }
    const Vector3& getDirection() const { return mDirection; }

    /// origin + t·direction.
    Vector3 getPoint(Real t) const { return mOrigin + mDirection * t; }
    Vector3 operator*(Real t) const { return getPoint(t); }

    std::pair<bool, Real> intersects(const Plane& p) const { return Math::intersects(*this, p); }
    std::pair<bool, Real> intersects(const PlaneBoundedVolume& p) const {
        return Math::intersects(*this, p.planes, p.outside == Plane::POSITIVE_SIDE);
    }
    std::pair<bool, Real> intersects(const Sphere& s) const { return Math::intersects(*this, s); }
    std::pair<bool, Real> intersects(const AxisAlignedBox& box) const { return Math::intersects(*this, box); }

    friend std::ostream& operator<<(std::ostream& o, const Ray& r) {
        return o << "Ray(origin=" << r.mOrigin << ", direction=" << r.mDirection << ")";
    }
};

} // namespace Zorv

#endif
