/*
 * Places a bone-like attachment point in the space of the node its parent entity hangs from.
 * Changing an inherit flag only marks the transform as out of date. The update first derives it
 * from the parent bone, then adds the entity's node and tells the attached object.
 */
#include "ZorvTagPoint.h"

#include "ZorvMovableObject.h"

namespace Zorv {

TagPoint::TagPoint(unsigned short handle, Skeleton* creator) : Bone(handle, creator) {}

TagPoint::~TagPoint() = default;

void TagPoint::setInheritParentEntityOrientation(bool inherit) {
    mInheritParentEntityOrientation = inherit;
    needUpdate(false);
}

void TagPoint::setInheritParentEntityScale(bool inherit) {
    mInheritParentEntityScale = inherit;
    needUpdate(false);
}

const Matrix4& TagPoint::getParentEntityTransform() const {
    if (mParentEntity && mParentEntity->getParentNode()) return mParentEntity->getParentNode()->_getFullTransform();
    return Matrix4::IDENTITY;
}

void TagPoint::needUpdate(bool forceParentUpdate) {
    Bone::needUpdate(forceParentUpdate);
    if (mParentEntity) {
        if (Node* n = mParentEntity->getParentNode()) n->needUpdate(false);
    }
}

void TagPoint::updateFromParentImpl() const {
    Bone::updateFromParentImpl();
    // Taken before the entity's node is mixed in, so it stays free of that node's transform.
    mFullLocalTransform.makeTransform(mDerivedPosition, mDerivedScale, mDerivedOrientation);
    const Node* entityNode = mParentEntity ? mParentEntity->getParentNode() : nullptr;
    if (entityNode) {
        const Quaternion& parentOrientation = entityNode->_getDerivedOrientation();
        const Vector3& parentScale = entityNode->_getDerivedScale();
        if (mInheritParentEntityOrientation) mDerivedOrientation = parentOrientation * mDerivedOrientation;
        if (mInheritParentEntityScale) mDerivedScale = parentScale * mDerivedScale;
        // Ignores both flags: a tag at x = 1 under an unrotated node at x = 10 with scale 2 lands
        // at 1 * 2 + 10 = 12.
        mDerivedPosition = parentOrientation * (parentScale * mDerivedPosition) + entityNode->_getDerivedPosition();
    }
    if (mChildObject) mChildObject->_notifyMoved();
}

} // namespace Zorv
