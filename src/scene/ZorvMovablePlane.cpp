/*
 * Keeps a plane in its own local terms and works out where it lies once the parent node's derived
 * orientation and position are applied. The result is cached and reused while mDirty is clear and
 * the node's orientation and position equal the last ones seen.
 */
#include "ZorvMovablePlane.h"

#include "ZorvNode.h"

namespace Zorv {

MovablePlane::MovablePlane(const String& name) : Plane(), MovableObject(name) {}
MovablePlane::MovablePlane(const Plane& rhs) : Plane(rhs) {}
MovablePlane::MovablePlane(const Vector3& rkNormal, Real fConstant) : Plane(rkNormal, fConstant) {}
MovablePlane::MovablePlane(const Vector3& rkNormal, const Vector3& rkPoint) : Plane(rkNormal, rkPoint) {}
MovablePlane::MovablePlane(const Vector3& rkPoint0, const Vector3& rkPoint1, const Vector3& rkPoint2)
    : Plane(rkPoint0, rkPoint1, rkPoint2) {}
MovablePlane::~MovablePlane() = default;

const String& MovablePlane::getMovableType() const {
    static const String type = "MovablePlane";
    return type;
}

const Plane& MovablePlane::_getDerivedPlane() const {
    if (!mParentNode) {
        mDerivedPlane = *this;
        return mDerivedPlane;
    }
    const Quaternion& q = mParentNode->_getDerivedOrientation();
    const Vector3& t = mParentNode->_getDerivedPosition();
    if (!mDirty && q == mLastRotate && t == mLastTranslate) return mDerivedPlane;
    mLastRotate = q;
    mLastTranslate = t;
    mDerivedPlane.normal = q * normal;
    // With normal (0,1,0), d = -2 and an unrotated node at (0,3,0), this gives -2 - 3 = -5, so y =
    // 2 becomes y = 5.
    mDerivedPlane.d = d - mDerivedPlane.normal.dotProduct(t);
    mDirty = false;
    return mDerivedPlane;
}

} // namespace Zorv
