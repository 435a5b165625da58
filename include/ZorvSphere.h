/**
 * @file ZorvSphere.h
 * @brief Sphere bounding volume.
 */
#ifndef ZORV_SPHERE_H
#define ZORV_SPHERE_H

#include "ZorvMath.h"
#include "ZorvVector3.h"

#include <ostream>

namespace Zorv {

class AxisAlignedBox;
class Plane;

/// @brief A sphere given by radius and centre; radius 1 at the origin by default.
class ZORV_EXPORT Sphere {
protected:
    Real mRadius = 1;
    Vector3 mCenter;

public:
    Sphere() = default;
    Sphere(const Vector3& center, Real radius) : mRadius(radius), mCenter(center) {}

    Real getRadius() const { return mRadius; }
    void setRadius(Real radius) { mRadius = radius; }
    const Vector3& getCenter() const { return mCenter; }
    void setCenter(const Vector3& center) { mCenter = center; }

    /// True when the spheres overlap (touching counts).
    bool intersects(const Sphere& s) const {
        Real radii = s.mRadius + mRadius;
        return (s.mCenter - mCenter).squaredLength() <= radii * radii;
    }
    bool intersects(const AxisAlignedBox& box) const { return Math::intersects(*this, box); }
    bool intersects(const Plane& plane) const { return Math::intersects(*this, plane); }
    /// True when the point lies in the sphere (surface included).
    bool intersects(const Vector3& v) const { return (v - mCenter).squaredLength() <= mRadius * mRadius; }
    /// Grows this sphere to enclose `oth` as well.
    void merge(const Sphere& oth) {
        Vector3 diff = oth.mCenter - mCenter;
        Real lengthSq = diff.squaredLength();
        Real radiusDiff = oth.mRadius - mRadius;
        if (radiusDiff * radiusDiff >= lengthSq) {
            // One encloses the other.
            if (radiusDiff > 0) *this = oth;
            return;
        }
        Real length = std::sqrt(lengthSq);
        Real t = (length + radiusDiff) / (Real(2) * length);
        mCenter = mCenter + diff * t;
        mRadius = Real(0.5) * (length + mRadius + oth.mRadius);
    }

    friend std::ostream& operator<<(std::ostream& o, const Sphere& s) {
        return o << "Sphere(center=" << s.mCenter << ", radius=" << s.mRadius << ")";
    }
};

} // namespace Zorv

#endif
