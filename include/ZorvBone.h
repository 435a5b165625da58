/**
 * @file ZorvBone.h
 * @brief A node of a skeleton, with a 16-bit handle and a binding pose.
 */
#ifndef ZORV_BONE_H
#define ZORV_BONE_H

#include "ZorvMatrix4.h"
#include "ZorvNode.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

class Skeleton;

/**
 * @brief One bone: created and owned by its `Skeleton`, positioned relative to its parent bone.
 *
 * The binding pose is the state the mesh was modelled in; the offset transform takes a vertex
 * from the binding pose to the bone's current pose.
 */
class ZORV_EXPORT Bone : public Node {
public:
    Bone(unsigned short handle, Skeleton* creator);
    Bone(const String& name, unsigned short handle, Skeleton* creator);
    ~Bone() override;

    using Node::createChild;
    /// A new bone of the same skeleton with that handle, placed relative to this one and added as a child.
    Bone* createChild(unsigned short handle, const Vector3& translate = Vector3::ZERO,
                      const Quaternion& rotate = Quaternion::IDENTITY);

    unsigned short getHandle() const { return mHandle; }
    Skeleton* getCreator() const { return mCreator; }

    /// The current state becomes the initial state and the binding pose (transforms must be current).
    void setBindingPose();
    /// Back to the initial state.
    void reset();
    /// A manually controlled bone is not reset before animation; the skeleton keeps the set of them.
    void setManuallyControlled(bool manuallyControlled);
    bool isManuallyControlled() const { return mManuallyControlled; }

    /// The transform from the binding pose to the current pose.
    void _getOffsetTransform(Matrix4& m) const;
    const Vector3& _getBindingPoseInverseScale() const { return mBindDerivedInverseScale; }
    const Vector3& _getBindingPoseInversePosition() const { return mBindDerivedInversePosition; }
    const Quaternion& _getBindingPoseInverseOrientation() const { return mBindDerivedInverseOrientation; }

    /// A manually controlled bone that moves marks its skeleton's manual bones dirty.
    void needUpdate(bool forceParentUpdate = false) override;

protected:
    /// Children made through the node interface are bones of the same skeleton.
    Node* createChildImpl() override;
    Node* createChildImpl(const String& name) override;

    unsigned short mHandle;
    bool mManuallyControlled = false;
    Skeleton* mCreator;
    Vector3 mBindDerivedInverseScale = Vector3::UNIT_SCALE;
    Quaternion mBindDerivedInverseOrientation = Quaternion::IDENTITY;
    Vector3 mBindDerivedInversePosition = Vector3::ZERO;
};

} // namespace Zorv

#endif
