/*
 * Stores a billboard's own rotation and size, and tells the owning set, when there is one, about
 * every explicit size and about a rotation other than zero.
 */
#include "ZorvBillboard.h"

#include "ZorvBillboardSet.h"

namespace Zorv {

Billboard::Billboard(const Vector3& position, BillboardSet* owner, const ColourValue& colour)
    : mPosition(position), mParentSet(owner), mColour(colour) {}

void Billboard::setRotation(const Radian& rotation) {
    mRotation = rotation;
    if (mRotation != Radian(0) && mParentSet) mParentSet->_notifyBillboardRotated();
}

void Billboard::setDimensions(Real width, Real height) {
    mOwnDimensions = true;
    mWidth = width;
    mHeight = height;
    if (mParentSet) mParentSet->_notifyBillboardResized();
}

} // namespace Zorv
