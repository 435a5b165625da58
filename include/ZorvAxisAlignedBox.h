/**
 * @file ZorvAxisAlignedBox.h
 * @brief Axis-aligned bounding box with null, finite and infinite extents.
 */
#ifndef ZORV_AXISALIGNEDBOX_H
#define ZORV_AXISALIGNEDBOX_H

#include "ZorvAssert.h"
#include "ZorvMatrix4.h"
#include "ZorvVector3.h"

#include <ostream>

namespace Zorv {

class Plane;
class Sphere;

/**
 * @brief A box aligned with the axes: null (empty), finite, or infinite (everything).
 *
 * The extents mean something only when the box is finite. The eight-corner array is made
 * on the first call to `getAllCorners`, owned by the box and never copied with it.
 */
class ZORV_EXPORT AxisAlignedBox {
public:
    /// Extent state; the values are part of the interface.
    enum Extent { EXTENT_NULL = 0, EXTENT_FINITE = 1, EXTENT_INFINITE = 2 };

    /**
     * @brief Corner indexes of `getAllCorners`. "Far" is the minimum z, "left" the minimum x,
     * "bottom" the minimum y:
     * @code
     *    1-----2
     *   /|    /|
     *  / |   / |
     * 5-----4  |
     * |  0--|--3
     * | /   | /
     * |/    |/
     * 6-----7
     * @endcode
     */
    enum CornerEnum {
        FAR_LEFT_BOTTOM = 0,
        FAR_LEFT_TOP = 1,
        FAR_RIGHT_TOP = 2,
        FAR_RIGHT_BOTTOM = 3,
        NEAR_RIGHT_TOP = 4,
        NEAR_LEFT_TOP = 5,
        NEAR_LEFT_BOTTOM = 6,
        NEAR_RIGHT_BOTTOM = 7
    };

    /// A null box.
    AxisAlignedBox() = default;
    explicit AxisAlignedBox(Extent e) : mExtent(e) {}
    /// A finite box.
    AxisAlignedBox(const Vector3& min, const Vector3& max) { setExtents(min, max); }
    AxisAlignedBox(Real mx, Real my, Real mz, Real Mx, Real My, Real Mz) { setExtents(mx, my, mz, Mx, My, Mz); }
    /// Copies the extent state and, when finite, the extents; the corner cache stays behind.
    AxisAlignedBox(const AxisAlignedBox& rkBox) : mExtent(rkBox.mExtent) {
        if (mExtent == EXTENT_FINITE) {
            mMinimum = rkBox.mMinimum;
            mMaximum = rkBox.mMaximum;
        }
    }
    AxisAlignedBox& operator=(const AxisAlignedBox& rhs) {
        mExtent = rhs.mExtent;
        if (mExtent == EXTENT_FINITE) {
            mMinimum = rhs.mMinimum;
            mMaximum = rhs.mMaximum;
        }
        return *this;
    }
    ~AxisAlignedBox() { delete[] mCorners; }

    const Vector3& getMinimum() const { return mMinimum; }
    Vector3& getMinimum() { return mMinimum; }
    const Vector3& getMaximum() const { return mMaximum; }
    Vector3& getMaximum() { return mMaximum; }

    /// Sets the minimum corner and makes the box finite.
    void setMinimum(const Vector3& vec) {
        mExtent = EXTENT_FINITE;
        mMinimum = vec;
    }
    void setMinimum(Real x, Real y, Real z) { setMinimum(Vector3(x, y, z)); }
    void setMinimumX(Real x) { mMinimum.x = x; }
    void setMinimumY(Real y) { mMinimum.y = y; }
    void setMinimumZ(Real z) { mMinimum.z = z; }
    /// Sets the maximum corner and makes the box finite.
    void setMaximum(const Vector3& vec) {
        mExtent = EXTENT_FINITE;
        mMaximum = vec;
    }
    void setMaximum(Real x, Real y, Real z) { setMaximum(Vector3(x, y, z)); }
    void setMaximumX(Real x) { mMaximum.x = x; }
    void setMaximumY(Real y) { mMaximum.y = y; }
    void setMaximumZ(Real z) { mMaximum.z = z; }
    /// Sets both corners (min ≤ max on every axis) and makes the box finite.
    void setExtents(const Vector3& min, const Vector3& max) {
        ZORV_ASSERT(min.x <= max.x && min.y <= max.y && min.z <= max.z,
                    "AxisAlignedBox::setExtents: the minimum must not exceed the maximum");
        mExtent = EXTENT_FINITE;
        mMinimum = min;
        mMaximum = max;
    }
    void setExtents(Real mx, Real my, Real mz, Real Mx, Real My, Real Mz) {
        setExtents(Vector3(mx, my, mz), Vector3(Mx, My, Mz));
    }

    /// The eight corners in `CornerEnum` order, recomputed on every call.
    const Vector3* getAllCorners() const;
    Vector3 getCorner(CornerEnum cornerToGet) const {
        switch (cornerToGet) {
        case FAR_LEFT_BOTTOM:
            return mMinimum;
        case FAR_LEFT_TOP:
            return Vector3(mMinimum.x, mMaximum.y, mMinimum.z);
        case FAR_RIGHT_TOP:
            return Vector3(mMaximum.x, mMaximum.y, mMinimum.z);
        case FAR_RIGHT_BOTTOM:
            return Vector3(mMaximum.x, mMinimum.y, mMinimum.z);
        case NEAR_RIGHT_TOP:
            return mMaximum;
        case NEAR_LEFT_TOP:
            return Vector3(mMinimum.x, mMaximum.y, mMaximum.z);
        case NEAR_LEFT_BOTTOM:
            return Vector3(mMinimum.x, mMinimum.y, mMaximum.z);
        case NEAR_RIGHT_BOTTOM:
            return Vector3(mMaximum.x, mMinimum.y, mMaximum.z);
        }
        return mMinimum;
    }

    /// Grows this box to enclose `rhs` (null and infinite boxes follow their own rules).
    void merge(const AxisAlignedBox& rhs) {
        if (rhs.mExtent == EXTENT_NULL || mExtent == EXTENT_INFINITE) return;
        if (rhs.mExtent == EXTENT_INFINITE) {
            mExtent = EXTENT_INFINITE;
        } else if (mExtent == EXTENT_NULL) {
            mExtent = EXTENT_FINITE;
            mMinimum = rhs.mMinimum;
            mMaximum = rhs.mMaximum;
        } else {
            mMinimum.makeFloor(rhs.mMinimum);
            mMaximum.makeCeil(rhs.mMaximum);
        }
    }
    /// Grows this box to enclose the point.
    void merge(const Vector3& point) {
        switch (mExtent) {
        case EXTENT_NULL:
            mExtent = EXTENT_FINITE;
            mMinimum = point;
            mMaximum = point;
            return;
        case EXTENT_FINITE:
            mMinimum.makeFloor(point);
            mMaximum.makeCeil(point);
            return;
        case EXTENT_INFINITE:
            return;
        }
    }

    /// The box around the eight corners transformed by a general (possibly projective) matrix.
    void transform(const Matrix4& matrix);
    /**
     * @brief The box around this box transformed by an affine matrix.
     *
     * Cheaper than `transform`: the centre is transformed and the half size is spread by the
     * absolute values of the 3×3 part.
     */
    void transformAffine(const Matrix4& m) {
        if (mExtent != EXTENT_FINITE) return;
        Vector3 centre = getCenter();
        Vector3 halfSize = getHalfSize();
        Vector3 newCentre = m.transformAffine(centre);
        Vector3 newHalfSize(
            std::fabs(m.m[0][0]) * halfSize.x + std::fabs(m.m[0][1]) * halfSize.y + std::fabs(m.m[0][2]) * halfSize.z,
            std::fabs(m.m[1][0]) * halfSize.x + std::fabs(m.m[1][1]) * halfSize.y + std::fabs(m.m[1][2]) * halfSize.z,
            std::fabs(m.m[2][0]) * halfSize.x + std::fabs(m.m[2][1]) * halfSize.y + std::fabs(m.m[2][2]) * halfSize.z);
        mMinimum = newCentre - newHalfSize;
        mMaximum = newCentre + newHalfSize;
    }

    void setNull() { mExtent = EXTENT_NULL; }
    bool isNull() const { return mExtent == EXTENT_NULL; }
    bool isFinite() const { return mExtent == EXTENT_FINITE; }
    void setInfinite() { mExtent = EXTENT_INFINITE; }
    bool isInfinite() const { return mExtent == EXTENT_INFINITE; }
    Extent getExtent() const { return mExtent; }

    /// True when the boxes overlap (touching counts).
    bool intersects(const AxisAlignedBox& b2) const {
        if (isNull() || b2.isNull()) return false;
        if (isInfinite() || b2.isInfinite()) return true;
        return mMaximum.x >= b2.mMinimum.x && mMaximum.y >= b2.mMinimum.y && mMaximum.z >= b2.mMinimum.z &&
               mMinimum.x <= b2.mMaximum.x && mMinimum.y <= b2.mMaximum.y && mMinimum.z <= b2.mMaximum.z;
    }
    /// The overlap of the two boxes; null when they do not overlap.
    AxisAlignedBox intersection(const AxisAlignedBox& b2) const;
    /// 0 for null, +infinity for infinite boxes.
    Real volume() const;
    /// Multiplies both corners by `s` component-wise (a negative factor swaps them).
    void scale(const Vector3& s);
    bool intersects(const Sphere& s) const;
    bool intersects(const Plane& p) const;
    /// True when the point lies in the box (faces included).
    bool intersects(const Vector3& v) const { return contains(v); }

    Vector3 getCenter() const {
        return Vector3((mMaximum.x + mMinimum.x) * Real(0.5), (mMaximum.y + mMinimum.y) * Real(0.5),
                       (mMaximum.z + mMinimum.z) * Real(0.5));
    }
    /// Zero for null, infinite components for infinite boxes.
    Vector3 getSize() const {
        switch (mExtent) {
        case EXTENT_FINITE:
            return mMaximum - mMinimum;
        case EXTENT_INFINITE:
            return Vector3(Math::POS_INFINITY);
        default:
            return Vector3::ZERO;
        }
    }
    Vector3 getHalfSize() const {
        switch (mExtent) {
        case EXTENT_FINITE:
            return (mMaximum - mMinimum) * Real(0.5);
        case EXTENT_INFINITE:
            return Vector3(Math::POS_INFINITY);
        default:
            return Vector3::ZERO;
        }
    }
    bool contains(const Vector3& v) const {
        switch (mExtent) {
        case EXTENT_FINITE:
            return mMinimum.x <= v.x && v.x <= mMaximum.x && mMinimum.y <= v.y && v.y <= mMaximum.y &&
                   mMinimum.z <= v.z && v.z <= mMaximum.z;
        case EXTENT_INFINITE:
            return true;
        default:
            return false;
        }
    }
    /// True when `other` lies wholly inside this box.
    bool contains(const AxisAlignedBox& other) const {
        if (other.isNull() || isInfinite()) return true;
        if (isNull() || other.isInfinite()) return false;
        return mMinimum.x <= other.mMinimum.x && mMinimum.y <= other.mMinimum.y && mMinimum.z <= other.mMinimum.z &&
               other.mMaximum.x <= mMaximum.x && other.mMaximum.y <= mMaximum.y && other.mMaximum.z <= mMaximum.z;
    }

    /// Equal extent states and, for finite boxes, equal corners.
    bool operator==(const AxisAlignedBox& rhs) const {
        if (mExtent != rhs.mExtent) return false;
        if (!isFinite()) return true;
        return mMinimum == rhs.mMinimum && mMaximum == rhs.mMaximum;
    }
    bool operator!=(const AxisAlignedBox& rhs) const { return !(*this == rhs); }

    static const AxisAlignedBox BOX_NULL;
    static const AxisAlignedBox BOX_INFINITE;

    friend std::ostream& operator<<(std::ostream& o, const AxisAlignedBox& aab) {
        switch (aab.mExtent) {
        case EXTENT_NULL:
            return o << "AxisAlignedBox(null)";
        case EXTENT_FINITE:
            return o << "AxisAlignedBox(min=" << aab.mMinimum << ", max=" << aab.mMaximum << ")";
        case EXTENT_INFINITE:
            return o << "AxisAlignedBox(infinite)";
        }
        return o;
    }

private:
    Vector3 mMinimum{Real(-0.5), Real(-0.5), Real(-0.5)};
    Vector3 mMaximum{Real(0.5), Real(0.5), Real(0.5)};
    Extent mExtent = EXTENT_NULL;
    mutable Vector3* mCorners = nullptr;
};

} // namespace Zorv

#endif
