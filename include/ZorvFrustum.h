/**
 * @file ZorvFrustum.h
 * @brief A projection (perspective or orthographic) with its view, clipping planes and culling tests.
 */
#ifndef ZORV_FRUSTUM_H
#define ZORV_FRUSTUM_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvCommon.h"
#include "ZorvMatrix4.h"
#include "ZorvMovableObject.h"
#include "ZorvNode.h"
#include "ZorvPlane.h"
#include "ZorvPlaneBoundedVolume.h"
#include "ZorvQuaternion.h"
#include "ZorvSphere.h"
#include "ZorvVector2.h"
#include "ZorvVector3.h"

namespace Zorv {

class MovablePlane;

/// How a frustum projects; the values are part of the interface.
enum ProjectionType { PROJECTION_ORTHOGRAPHIC = 0, PROJECTION_PERSPECTIVE = 1 };

/// Indices of a frustum's clipping planes.
enum FrustumPlane {
    FRUSTUM_NEAR = 0,
    FRUSTUM_FAR = 1,
    FRUSTUM_LEFT = 2,
    FRUSTUM_RIGHT = 3,
    FRUSTUM_TOP = 4,
    FRUSTUM_BOTTOM = 5
};

/**
 * @brief A projection, the view transform of the node it hangs on, and the six planes that follow.
 *
 * Everything derived (projection and view matrices, planes, corners, bounds) is recomputed lazily
 * when a setter marked it out of date; the view also follows the parent node by comparing its
 * derived transform with the one seen last. The projection matrix uses the engine's own depth
 * range −1..1 and a right-handed view looking down −Z.
 */
class ZORV_EXPORT Frustum : public MovableObject {
public:
    /// Added to the depth terms of an infinite far plane so that far points do not reach depth 1.
    static const Real INFINITE_FAR_PLANE_ADJUST;

    explicit Frustum(const String& name = String());
    ~Frustum() override;

    /// The vertical field of view (π/4 by default).
    virtual void setFOVy(const Radian& fovy);
    virtual const Radian& getFOVy() const { return mFOVy; }
    /// Throws `InvalidParametersException` for a distance ≤ 0.
    virtual void setNearClipDistance(Real nearDist);
    virtual Real getNearClipDistance() const { return mNearDist; }
    /// 0 makes the far plane infinitely far.
    virtual void setFarClipDistance(Real farDist);
    virtual Real getFarClipDistance() const { return mFarDist; }
    /// Width ÷ height.
    virtual void setAspectRatio(Real ratio);
    virtual Real getAspectRatio() const { return mAspect; }
    /// Shifts a perspective frustum sideways (in units of the focal plane); orthographic ignores it.
    virtual void setFrustumOffset(const Vector2& offset);
    virtual void setFrustumOffset(Real horizontal = 0, Real vertical = 0);
    virtual const Vector2& getFrustumOffset() const { return mFrustumOffset; }
    /// Throws `InvalidParametersException` for a length ≤ 0.
    virtual void setFocalLength(Real focalLength = 1);
    virtual Real getFocalLength() const { return mFocalLength; }
    /// Uses these near-plane extents instead of deriving them from FOV and aspect.
    virtual void setFrustumExtents(Real left, Real right, Real top, Real bottom);
    virtual void resetFrustumExtents();
    virtual void getFrustumExtents(Real& outleft, Real& outright, Real& outtop, Real& outbottom) const;

    virtual void setProjectionType(ProjectionType pt);
    virtual ProjectionType getProjectionType() const { return mProjType; }
    /// Sets the orthographic window height and the aspect ratio width ÷ height.
    virtual void setOrthoWindow(Real w, Real h);
    virtual void setOrthoWindowHeight(Real h);
    /// Keeps the aspect ratio: the height becomes w ÷ aspect.
    virtual void setOrthoWindowWidth(Real w);
    virtual Real getOrthoWindowHeight() const { return mOrthoHeight; }
    virtual Real getOrthoWindowWidth() const { return mOrthoHeight * mAspect; }

    /// Replaces the derived view by an affine matrix of the caller's while enabled.
    virtual void setCustomViewMatrix(bool enable, const Matrix4& viewMatrix = Matrix4::IDENTITY);
    virtual bool isCustomViewMatrixEnabled() const { return mCustomViewMatrix; }
    /// Replaces the derived projection by the caller's while enabled.
    virtual void setCustomProjectionMatrix(bool enable, const Matrix4& projectionMatrix = Matrix4::IDENTITY);
    virtual bool isCustomProjectionMatrixEnabled() const { return mCustomProjMatrix; }

    /// The projection in the engine's own form (depth −1..1).
    virtual const Matrix4& getProjectionMatrix() const;
    /// The projection in the active render system's form.
    virtual const Matrix4& getProjectionMatrixRS() const;
    /// The projection in the render system's form with the depth range GPU programs use.
    virtual const Matrix4& getProjectionMatrixWithRSDepth() const;
    virtual const Matrix4& getViewMatrix() const;
    /// The view matrix with its translation taken relative to `relativePosition`.
    virtual void calcViewMatrixRelative(const Vector3& relativePosition, Matrix4& matToUpdate) const;

    /// The six planes in `FrustumPlane` order, world space, normals pointing inwards.
    virtual const Plane* getFrustumPlanes() const;
    virtual const Plane& getFrustumPlane(unsigned short plane) const;

    /**
     * @brief Whether any part of the box may be inside.
     *
     * A null box never is, an infinite one always. When the box is rejected, `culledBy` (if given)
     * names the first plane, in index order, that has it wholly on its outside.
     */
    virtual bool isVisible(const AxisAlignedBox& bound, FrustumPlane* culledBy = nullptr) const;
    virtual bool isVisible(const Sphere& bound, FrustumPlane* culledBy = nullptr) const;
    virtual bool isVisible(const Vector3& vert, FrustumPlane* culledBy = nullptr) const;
    /// The movable object's own visibility (flag, distance, masks).
    using MovableObject::isVisible;

    /// The eight corners, near then far, each top-right, top-left, bottom-left, bottom-right.
    virtual const Vector3* getWorldSpaceCorners() const;
    /// The planes in the order near, far, bottom, top, left, right.
    virtual PlaneBoundedVolume getPlaneBoundedVolume();

    /**
     * @brief The rectangle, in normalised device coordinates, that a sphere covers on screen.
     * @return true when any edge moved in from the full screen (−1..1).
     */
    virtual bool projectSphere(const Sphere& sphere, Real* left, Real* top, Real* right, Real* bottom) const;

    /// Mirrors the view in `p` (for reflections); the plane is in world space.
    virtual void enableReflection(const Plane& p);
    /// Reflects in a plane that follows its node; `p` is not owned and must outlive the link.
    virtual void enableReflection(const MovablePlane* p);
    virtual void disableReflection();
    virtual bool isReflected() const { return mReflect; }
    virtual const Matrix4& getReflectionMatrix() const { return mReflectMatrix; }
    virtual const Plane& getReflectionPlane() const { return mReflectPlane; }

    /// Replaces the near plane of a perspective projection by the oblique plane `plane`.
    virtual void enableCustomNearClipPlane(const Plane& plane);
    /// An oblique near plane that follows its node; `plane` is not owned and must outlive the link.
    virtual void enableCustomNearClipPlane(const MovablePlane* plane);
    virtual void disableCustomNearClipPlane();
    virtual bool isCustomNearClipPlaneEnabled() const { return mObliqueDepthProjection; }

    /// Marks the projection (and what follows from it) out of date.
    virtual void invalidateFrustum() const;
    /// Marks the view (and what follows from it) out of date.
    virtual void invalidateView() const;

    /// The position the view is built from (the parent node's derived position).
    virtual const Vector3& getPositionForViewUpdate() const { return mLastParentPosition; }
    /// The orientation the view is built from (the parent node's derived orientation).
    virtual const Quaternion& getOrientationForViewUpdate() const { return mLastParentOrientation; }

    /// Always throws `UnimplementedException`: orientation modes are not supported.
    virtual void setOrientationMode(OrientationMode orientationMode);
    /// Always throws `UnimplementedException`: orientation modes are not supported.
    virtual OrientationMode getOrientationMode() const;

    // ---- movable object --------------------------------------------------------------

    const String& getMovableType() const override;
    uint32 getTypeFlags() const override;
    /// The local-space box of the frustum volume.
    const AxisAlignedBox& getBoundingBox() const override;
    /// The far distance, or 100000 for an infinite far plane.
    Real getBoundingRadius() const override;
    /// The lines of the debug visual join the queue once frusta can be drawn (they need vertex
    /// buffers and materials); until then a frustum adds nothing.
    void _updateRenderQueue(RenderQueue* queue) override;
    void _notifyCurrentCamera(Camera* cam) override;
    /// A new parent (or none) moves the view.
    void _notifyAttached(Node* parent, bool isTagPoint = false) override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;

protected:
    /// Left, right, bottom and top of the projection at the near plane.
    virtual void calcProjectionParameters(Real& left, Real& right, Real& bottom, Real& top) const;
    // The update steps run on every culling test: only the parts a subclass changes are virtual,
    // and the glue is inline so that a test that finds everything current costs one call.
    void updateFrustum() const {
        if (isFrustumOutOfDate()) updateFrustumImpl();
    }
    void updateView() const {
        if (isViewOutOfDate()) updateViewImpl();
    }
    virtual void updateFrustumImpl() const;
    virtual void updateViewImpl() const;
    /**
     * @brief Brings the planes up to date.
     *
     * Culling calls this for every box, so the common case (nothing changed since the planes
     * were built) is settled inline by flags and the parent node's transform version.
     */
    void updateFrustumPlanes() const {
        if (!cullPlanesCurrent()) updateFrustumPlanesSlow();
    }
    /**
     * @brief True when nothing the planes depend on can have changed since they were built.
     *
     * Calls nothing, so that a culling test which finds the planes current needs no stack frame;
     * a parent node that still has to be derived counts as changed.
     */
    bool cullPlanesCurrent() const {
        return mCullPlanesCurrent && (!mParentNode || mParentNode->_isDerivedTransformVersion(mLastParentTransformVersion));
    }
    void updateFrustumPlanesSlow() const;
    /// The box test after bringing the planes up to date, out of line: the inline tests call it
    /// only when `cullPlanesCurrent` says no.
    bool isVisibleUpdatingPlanes(const AxisAlignedBox& bound, FrustumPlane* culledBy) const;
    virtual void updateFrustumPlanesImpl() const;
    void updateWorldSpaceCorners() const {
        updateView();
        if (mRecalcWorldSpaceCorners) updateWorldSpaceCornersImpl();
    }
    virtual void updateWorldSpaceCornersImpl() const;
    /// Checks the parent node against the transform seen last; true when the view must be rebuilt.
    virtual bool isViewOutOfDate() const;
    bool isFrustumOutOfDate() const {
        // An oblique near plane depends on the view.
        if (mObliqueDepthProjection && isViewOutOfDate()) mRecalcFrustum = true;
        if (mObliqueDepthProjection && mLinkedObliqueProjPlane) followLinkedObliquePlane();
        return mRecalcFrustum;
    }
    /// Fills the three render-system forms of the projection from `mProjMatrix`.
    void convertProjectionForRenderSystem() const;

    ProjectionType mProjType = PROJECTION_PERSPECTIVE;
    Radian mFOVy;
    Real mFarDist = 100000;
    Real mNearDist = 100;
    Real mAspect = Real(1.3333334);
    Real mOrthoHeight = 1000;
    Vector2 mFrustumOffset;
    Real mFocalLength = 1;

    mutable Plane mFrustumPlanes[6];
    /**
     * @brief The planes again for the box test, one row of eight per quantity: normal x, y, z
     * and distance.
     *
     * Padded to eight with planes that accept everything, so that the test runs over all of them
     * at once; an infinite far plane is stored as such a neutral plane too.
     */
    alignas(16) mutable Real mCullPlanes[4][8];
    /// The parent node's `_getDerivedTransformVersion` when the planes were last brought up to date.
    mutable uint32 mLastParentTransformVersion = 0;
    /**
     * @brief Set when the planes were brought up to date and nothing was invalidated since;
     * never set while a linked plane is followed (it moves without telling the frustum).
     *
     * A parent node that moved is caught by its transform version instead.
     */
    mutable bool mCullPlanesCurrent = false;
    mutable Quaternion mLastParentOrientation = Quaternion::IDENTITY;
    mutable Vector3 mLastParentPosition = Vector3::ZERO;

    mutable Matrix4 mProjMatrixRS;
    mutable Matrix4 mProjMatrixRSDepth;
    mutable Matrix4 mProjMatrix;
    mutable Matrix4 mViewMatrix;

    mutable bool mRecalcFrustum = true;
    mutable bool mRecalcView = true;
    mutable bool mRecalcFrustumPlanes = true;
    mutable bool mRecalcWorldSpaceCorners = true;
    mutable bool mRecalcVertexData = true;
    bool mCustomViewMatrix = false;
    bool mCustomProjMatrix = false;
    bool mFrustumExtentsManuallySet = false;
    mutable Real mLeft = 0, mRight = 0, mTop = 0, mBottom = 0;

    mutable AxisAlignedBox mBoundingBox;
    mutable Vector3 mWorldSpaceCorners[8];

    bool mReflect = false;
    mutable Matrix4 mReflectMatrix;
    mutable Plane mReflectPlane;

    bool mObliqueDepthProjection = false;
    const MovablePlane* mLinkedObliqueProjPlane = nullptr;
    mutable Plane mLastLinkedObliqueProjPlane;
    const MovablePlane* mLinkedReflectPlane = nullptr;
    mutable Plane mLastLinkedReflectionPlane;
    /// Takes a linked reflection plane's new place; true when it moved.
    bool followLinkedReflectionPlane() const;
    void followLinkedObliquePlane() const;
    mutable Plane mObliqueProjPlane;
};

} // namespace Zorv

#endif
