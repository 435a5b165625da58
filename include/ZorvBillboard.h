/**
 * @file ZorvBillboard.h
 * @brief One quad (or point sprite) of a billboard set.
 */
#ifndef ZORV_BILLBOARD_H
#define ZORV_BILLBOARD_H

#include "ZorvPrerequisites.h"

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvMath.h"
#include "ZorvVector3.h"

namespace Zorv {

class BillboardSet;

/**
 * @brief A position, colour, rotation, optional own size and texture choice drawn by its set.
 *
 * Billboards are owned by the pool of their `BillboardSet` and made with
 * `BillboardSet::createBillboard`. The fields are public so that the set and the particle
 * renderer can fill and read them without a call per field; use the setters from application
 * code, since they tell the set what changed.
 */
class ZORV_EXPORT Billboard {
public:
    /// White, at the origin, no set, default size, texture entry 0, no rotation.
    Billboard() = default;
    Billboard(const Vector3& position, BillboardSet* owner, const ColourValue& colour = ColourValue::White);

    const Radian& getRotation() const { return mRotation; }
    /// Stores the angle; a non-zero one tells the set that rotations are in use.
    void setRotation(const Radian& rotation);

    void setPosition(const Vector3& position) { mPosition = position; }
    void setPosition(Real x, Real y, Real z) { mPosition = Vector3(x, y, z); }
    const Vector3& getPosition() const { return mPosition; }

    /// Gives this billboard its own size and tells the set that sizes differ.
    void setDimensions(Real width, Real height);
    /// Back to the set's default size.
    void resetDimensions() { mOwnDimensions = false; }
    bool hasOwnDimensions() const { return mOwnDimensions; }
    Real getOwnWidth() const { return mWidth; }
    Real getOwnHeight() const { return mHeight; }

    void setColour(const ColourValue& colour) { mColour = colour; }
    const ColourValue& getColour() const { return mColour; }

    /// Used by the oriented-self and perpendicular-self types.
    void setDirection(const Vector3& direction) { mDirection = direction; }
    const Vector3& getDirection() const { return mDirection; }

    /// Uses entry `index` of the set's texture coordinate rectangles.
    void setTexcoordIndex(uint16 index) {
        mUseTexcoordRect = false;
        mTexcoordIndex = index;
    }
    uint16 getTexcoordIndex() const { return mTexcoordIndex; }
    /// Uses a rectangle of its own instead of the set's entries.
    void setTexcoordRect(const FloatRect& rect) {
        mUseTexcoordRect = true;
        mTexcoordRect = rect;
    }
    void setTexcoordRect(Real u0, Real v0, Real u1, Real v1) { setTexcoordRect(FloatRect(u0, v0, u1, v1)); }
    const FloatRect& getTexcoordRect() const { return mTexcoordRect; }
    bool isUseTexcoordRect() const { return mUseTexcoordRect; }

    /// Called by the set that takes this billboard from its pool.
    void _notifyOwner(BillboardSet* owner) { mParentSet = owner; }

    bool mOwnDimensions = false;
    bool mUseTexcoordRect = false;
    uint16 mTexcoordIndex = 0;
    FloatRect mTexcoordRect;
    Real mWidth = 0;
    Real mHeight = 0;
    Vector3 mPosition = Vector3::ZERO;
    Vector3 mDirection = Vector3::ZERO;
    BillboardSet* mParentSet = nullptr;
    ColourValue mColour = ColourValue::White;
    Radian mRotation{0};
};

} // namespace Zorv

#endif
