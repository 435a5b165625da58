/*
 * Gives a skeleton's node a binding pose and computes how far it has since moved from it.
 * setBindingPose stores the inverse of the bound transform, and _getOffsetTransform combines that
 * with the current one. Child bones come from the creator skeleton, which also hears about manual
 * control.
 */
#include "ZorvBone.h"

#include "ZorvSkeleton.h"

namespace Zorv {

Bone::Bone(unsigned short handle, Skeleton* creator) : Node(), mHandle(handle), mCreator(creator) {}

Bone::Bone(const String& name, unsigned short handle, Skeleton* creator)
    : Node(name), mHandle(handle), mCreator(creator) {}

Bone::~Bone() = default;

Bone* Bone::createChild(unsigned short handle, const Vector3& inTranslate, const Quaternion& inRotate) {
    Bone* retBone = mCreator->createBone(handle);
    retBone->translate(inTranslate);
    retBone->rotate(inRotate);
    addChild(retBone);
    return retBone;
}

Node* Bone::createChildImpl() { return mCreator->createBone(); }

Node* Bone::createChildImpl(const String& name) { return mCreator->createBone(name); }

void Bone::setBindingPose() {
    setInitialState();
    // The inverse of the derived (bound) transform, kept per component.
    mBindDerivedInversePosition = -_getDerivedPosition();
    // No scale component may be zero, as each is inverted by division.
    const Vector3& s = _getDerivedScale();
    mBindDerivedInverseScale = Vector3(1 / s.x, 1 / s.y, 1 / s.z);
    mBindDerivedInverseOrientation = _getDerivedOrientation().Inverse();
}

void Bone::reset() { resetToInitialState(); }

void Bone::setManuallyControlled(bool manuallyControlled) {
    mManuallyControlled = manuallyControlled;
    mCreator->_notifyManualBoneStateChange(this);
}

// In the binding pose this is the identity. A bone bound at y = 2 and now at y = 5, unrotated and
// unscaled, gives 5 + (-2), a move of 3.
void Bone::_getOffsetTransform(Matrix4& m) const {
    const Vector3 scale = _getDerivedScale() * mBindDerivedInverseScale;
    const Quaternion rotate = _getDerivedOrientation() * mBindDerivedInverseOrientation;
    const Vector3 translate = _getDerivedPosition() + rotate * (scale * mBindDerivedInversePosition);
    m.makeTransform(translate, scale, rotate);
}

void Bone::needUpdate(bool forceParentUpdate) {
    Node::needUpdate(forceParentUpdate);
    if (mManuallyControlled) mCreator->_notifyManualBonesDirty();
}

} // namespace Zorv
