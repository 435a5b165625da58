/**
 * @file ZorvTagPoint.h
 * @brief A bone-like node on which an object hangs off a skeleton bone.
 */
#ifndef ZORV_TAGPOINT_H
#define ZORV_TAGPOINT_H

#include "ZorvBone.h"

namespace Zorv {

class MovableObject;

/**
 * @brief Hangs a child object off a bone of a skeleton instance, folding in the transform of
 * the node its parent entity is attached to. Made by `SkeletonInstance::createTagPointOnBone`.
 *
 * The parent entity is held as a `MovableObject` (an entity is one): only its node is used.
 */
class ZORV_EXPORT TagPoint : public Bone {
public:
    TagPoint(unsigned short handle, Skeleton* creator);
    ~TagPoint() override;

    /// Not owned.
    void setParentEntity(MovableObject* pEntity) { mParentEntity = pEntity; }
    MovableObject* getParentEntity() const { return mParentEntity; }
    /// Not owned; told `_notifyMoved` whenever this point's transform is derived.
    void setChildObject(MovableObject* pObject) { mChildObject = pObject; }
    MovableObject* getChildObject() const { return mChildObject; }

    void setInheritParentEntityOrientation(bool inherit);
    bool getInheritParentEntityOrientation() const { return mInheritParentEntityOrientation; }
    void setInheritParentEntityScale(bool inherit);
    bool getInheritParentEntityScale() const { return mInheritParentEntityScale; }

    /// The transform within the skeleton, before the entity's node is folded in.
    const Matrix4& _getFullLocalTransform() const { return mFullLocalTransform; }
    /// The full transform of the node the parent entity is attached to (identity without one).
    const Matrix4& getParentEntityTransform() const;

    void needUpdate(bool forceParentUpdate = false) override;

protected:
    void updateFromParentImpl() const override;

    MovableObject* mParentEntity = nullptr;
    MovableObject* mChildObject = nullptr;
    bool mInheritParentEntityOrientation = true;
    bool mInheritParentEntityScale = true;
    mutable Matrix4 mFullLocalTransform = Matrix4::IDENTITY;
};

} // namespace Zorv

#endif
