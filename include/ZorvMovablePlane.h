/**
 * @file ZorvMovablePlane.h
 * @brief A plane that can hang on a scene node and follow it.
 */
#ifndef ZORV_MOVABLEPLANE_H
#define ZORV_MOVABLEPLANE_H

#include "ZorvPrerequisites.h"

#include "ZorvAxisAlignedBox.h"
#include "ZorvMovableObject.h"
#include "ZorvPlane.h"
#include "ZorvQuaternion.h"

namespace Zorv {

/**
 * @brief A plane in its parent node's space; never drawn.
 *
 * Cameras use it for reflections and oblique near planes; `_getDerivedPlane` gives it in world space.
 */
class ZORV_EXPORT MovablePlane : public Plane, public MovableObject {
public:
    explicit MovablePlane(const String& name);
    explicit MovablePlane(const Plane& rhs);
    MovablePlane(const Vector3& rkNormal, Real fConstant);
    MovablePlane(const Vector3& rkNormal, const Vector3& rkPoint);
    MovablePlane(const Vector3& rkPoint0, const Vector3& rkPoint1, const Vector3& rkPoint2);
    ~MovablePlane() override;

    void _notifyCurrentCamera(Camera*) override {}
    const AxisAlignedBox& getBoundingBox() const override { return mNullBB; }
    Real getBoundingRadius() const override { return 0; }
    void _updateRenderQueue(RenderQueue*) override {}
    void visitRenderables(Renderable::Visitor*, bool = false) override {}
    const String& getMovableType() const override;
    /// The plane in world space, recomputed only when the parent node moved.
    const Plane& _getDerivedPlane() const;

private:
    mutable Plane mDerivedPlane;
    mutable Vector3 mLastTranslate = Vector3::ZERO;
    mutable Quaternion mLastRotate = Quaternion::IDENTITY;
    AxisAlignedBox mNullBB;
    mutable bool mDirty = true;
};

} // namespace Zorv

#endif
