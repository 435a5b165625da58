/*
 * Works on a box kept as two corners plus an extent state. Transforming, intersecting, scaling and
 * measuring look at that state before the corners, because a null or infinite box has no corners
 * worth computing with. The sphere and plane tests hand over to Math.
 */
#include "ZorvAxisAlignedBox.h"

#include "ZorvPlane.h"
#include "ZorvSphere.h"

namespace Zorv {

const AxisAlignedBox AxisAlignedBox::BOX_NULL;
const AxisAlignedBox AxisAlignedBox::BOX_INFINITE(AxisAlignedBox::EXTENT_INFINITE);

const Vector3* AxisAlignedBox::getAllCorners() const {
    // The array is allocated once and refilled on each call, so a pointer from an earlier call
    // shows the latest corners.
    if (!mCorners) mCorners = new Vector3[8];
    for (int i = 0; i < 8; ++i) mCorners[i] = getCorner(static_cast<CornerEnum>(i));
    return mCorners;
}

void AxisAlignedBox::transform(const Matrix4& matrix) {
    if (mExtent != EXTENT_FINITE) return;
    // A projective matrix can bend the box anywhere: take the bounds of all eight corners.
    Vector3 first = matrix * getCorner(FAR_LEFT_BOTTOM);
    Vector3 newMin = first, newMax = first;
    // Starting at 1 relies on FAR_LEFT_BOTTOM being corner 0, already taken as the seed.
    for (int i = 1; i < 8; ++i) {
        Vector3 p = matrix * getCorner(static_cast<CornerEnum>(i));
        newMin.makeFloor(p);
        newMax.makeCeil(p);
    }
    mMinimum = newMin;
    mMaximum = newMax;
}

AxisAlignedBox AxisAlignedBox::intersection(const AxisAlignedBox& b2) const {
    if (isNull() || b2.isNull()) return AxisAlignedBox();
    if (isInfinite()) return b2;
    if (b2.isInfinite()) return *this;
    Vector3 intMin = mMinimum;
    Vector3 intMax = mMaximum;
    intMin.makeCeil(b2.mMinimum);
    intMax.makeFloor(b2.mMaximum);
    // Touching boxes share a flat box, consistent with intersects().
    if (intMin.x <= intMax.x && intMin.y <= intMax.y && intMin.z <= intMax.z) return AxisAlignedBox(intMin, intMax);
    return AxisAlignedBox();
}

Real AxisAlignedBox::volume() const {
    switch (mExtent) {
    case EXTENT_FINITE: {
        Vector3 diff = mMaximum - mMinimum;
        return diff.x * diff.y * diff.z;
    }
    case EXTENT_INFINITE:
        return Math::POS_INFINITY;
    default:
        return 0;
    }
}

void AxisAlignedBox::scale(const Vector3& s) {
    if (mExtent != EXTENT_FINITE) return;
    Vector3 a = mMinimum * s;
    Vector3 b = mMaximum * s;
    // A negative factor swaps the ends, so they are sorted again: 1..3 scaled by -2 gives -2 and
    // -6, stored as -6..-2.
    mMinimum = a;
    mMinimum.makeFloor(b);
    mMaximum = a;
    mMaximum.makeCeil(b);
}

bool AxisAlignedBox::intersects(const Sphere& s) const { return Math::intersects(s, *this); }

bool AxisAlignedBox::intersects(const Plane& p) const { return Math::intersects(p, *this); }

} // namespace Zorv
