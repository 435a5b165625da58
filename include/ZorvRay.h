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

#include <limits>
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

    /**
     * @brief Ray against the triangle (a, b, c) with the normal (b − a) × (c − a): (hit, distance).
     *
     * The same test as the six-argument `Math::intersects`, inline for tight loops. A ray
     * travelling against the normal meets the positive side, one travelling along it the
     * negative side; each is a hit only when allowed. Points on the edges count as inside.
     */
    std::pair<bool, Real> intersects(const Vector3& a, const Vector3& b, const Vector3& c, bool positiveSide = true,
                                     bool negativeSide = true) const {
        // Written without the normal (Möller–Trumbore): det = e1·(d × e2) = −n·d, the
        // barycentric numerators of the crossing point are u = s·(d × e2) and v = d·(s × e1)
        // with s = origin − a, and the distance is e2·(s × e1) ÷ det = n·(a − origin) ÷ (n·d).
        // Rejections come as early as possible; the edge slack (1e-6 of the doubled area) is
        // only looked at when a strict test fails.
        const Real eps = std::numeric_limits<Real>::epsilon();
        const std::pair<bool, Real> miss(false, Real(0));
        Vector3 e1 = b - a, e2 = c - a;
        Vector3 p = mDirection.crossProduct(e2);
        Real det = e1.dotProduct(p);
        Vector3 s = mOrigin - a;
        Real tn;
        if (det > eps) {
            if (!positiveSide) return miss;
            Real u = s.dotProduct(p);
            if (u < 0 || u > det) {
                Real tol = Real(1e-06) * det;
                if (u < -tol || u > det + tol) return miss;
            }
            Vector3 q = s.crossProduct(e1);
            Real v = mDirection.dotProduct(q);
            if (v < 0 || u + v > det) {
                Real tol = Real(1e-06) * det;
                if (v < -tol || u + v > det + tol) return miss;
            }
            tn = e2.dotProduct(q);
            if (tn < 0) return miss;
        } else if (det < -eps) {
            if (!negativeSide) return miss;
            Real u = s.dotProduct(p);
            if (u > 0 || u < det) {
                Real tol = Real(-1e-06) * det;
                if (u > tol || u < det - tol) return miss;
            }
            Vector3 q = s.crossProduct(e1);
            Real v = mDirection.dotProduct(q);
            if (v > 0 || u + v < det) {
                Real tol = Real(-1e-06) * det;
                if (v > tol || u + v < det - tol) return miss;
            }
            tn = e2.dotProduct(q);
            if (tn > 0) return miss;
        } else {
            return miss; // parallel to the plane
        }
        return std::pair<bool, Real>(true, tn / det);
    }

    friend std::ostream& operator<<(std::ostream& o, const Ray& r) {
        return o << "Ray(origin=" << r.mOrigin << ", direction=" << r.mDirection << ")";
    }
};

inline std::pair<bool, Real> Math::intersects(const Ray& ray, const Vector3& a, const Vector3& b, const Vector3& c,
                                              bool positiveSide, bool negativeSide) {
    return ray.intersects(a, b, c, positiveSide, negativeSide);
}

} // namespace Zorv

#endif
