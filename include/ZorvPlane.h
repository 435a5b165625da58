/**
 * @file ZorvPlane.h
 * @brief Plane in 3D space: normal·p + d = 0.
 */
#ifndef ZORV_PLANE_H
#define ZORV_PLANE_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvVector3.h"

#include <ostream>
#include <vector>

namespace Zorv {

/**
 * @brief The set of points p with normal·p + d = 0; the normal points to the positive side.
 *
 * Distances are true distances only when the normal is unit length. Default-constructed the
 * normal is zero and d is 0.
 */
class ZORV_EXPORT Plane {
public:
    /// Which side of the plane something lies on; the values are part of the interface.
    enum Side { NO_SIDE = 0, POSITIVE_SIDE = 1, NEGATIVE_SIDE = 2, BOTH_SIDE = 3 };

    Vector3 normal;
    Real d = 0;

    Plane() = default;
    /// The plane rkNormal·p + fD = 0 (`fD` is stored as given).
    Plane(const Vector3& rkNormal, Real fD) : normal(rkNormal), d(fD) {}
    /// The plane (a, b, c)·p + d = 0.
    Plane(Real a, Real b, Real c, Real _d) : normal(a, b, c), d(_d) {}
    /// Through `rkPoint` with the given normal.
    Plane(const Vector3& rkNormal, const Vector3& rkPoint) { redefine(rkNormal, rkPoint); }
    /// Through three points, the normal (p1 − p0) × (p2 − p0) normalised.
    Plane(const Vector3& rkPoint0, const Vector3& rkPoint1, const Vector3& rkPoint2) {
        redefine(rkPoint0, rkPoint1, rkPoint2);
    }

    /// Negative side when the distance is below 0, positive above, no side at exactly 0.
    Side getSide(const Vector3& rkPoint) const {
        Real fDistance = getDistance(rkPoint);
        if (fDistance < 0) return NEGATIVE_SIDE;
        if (fDistance > 0) return POSITIVE_SIDE;
        return NO_SIDE;
    }
    /// The side of a box; a null box has no side and an infinite one is on both sides.
    Side getSide(const AxisAlignedBox& rkBox) const {
        if (rkBox.isNull()) return NO_SIDE;
        if (rkBox.isInfinite()) return BOTH_SIDE;
        return getSide(rkBox.getCenter(), rkBox.getHalfSize());
    }
    /// The side of the box with that centre and half size: both sides when it straddles.
    Side getSide(const Vector3& centre, const Vector3& halfSize) const {
        Real dist = getDistance(centre);
        Real maxAbsDist = normal.absDotProduct(halfSize);
        if (dist < -maxAbsDist) return NEGATIVE_SIDE;
        if (dist > +maxAbsDist) return POSITIVE_SIDE;
        return BOTH_SIDE;
    }
    /// normal·p + d.
    Real getDistance(const Vector3& rkPoint) const { return normal.dotProduct(rkPoint) + d; }

    void redefine(const Vector3& rkPoint0, const Vector3& rkPoint1, const Vector3& rkPoint2) {
        Vector3 kEdge1 = rkPoint1 - rkPoint0;
        Vector3 kEdge2 = rkPoint2 - rkPoint0;
        normal = kEdge1.crossProduct(kEdge2);
        normal.normalise();
        d = -normal.dotProduct(rkPoint0);
    }
    void redefine(const Vector3& rkNormal, const Vector3& rkPoint) {
        normal = rkNormal;
        d = -rkNormal.dotProduct(rkPoint);
    }

    /// `v` with the component along the (unit) normal removed.
    Vector3 projectVector(const Vector3& v) const { return v - normal * normal.dotProduct(v); }
    /// Scales normal and d so that the normal is unit length (when longer than 1e-8); returns the
    /// previous length of the normal.
    Real normalise() {
        Real fLength = normal.length();
        if (fLength > Real(1e-08)) {
            Real fInvLength = Real(1) / fLength;
            normal *= fInvLength;
            d *= fInvLength;
        }
        return fLength;
    }

    /// The same plane facing the other way.
    Plane operator-() const { return Plane(-normal.x, -normal.y, -normal.z, -d); }
    bool operator==(const Plane& rhs) const { return rhs.d == d && rhs.normal == normal; }
    bool operator!=(const Plane& rhs) const { return !operator==(rhs); }

    friend std::ostream& operator<<(std::ostream& o, const Plane& p) {
        return o << "Plane(normal=" << p.normal << ", d=" << p.d << ")";
    }
};

typedef std::vector<Plane> PlaneList;

} // namespace Zorv

#endif
