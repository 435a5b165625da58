/**
 * @file ZorvCamera.h
 * @brief A frustum with its own placement, convenience movement and the start of a viewport render.
 */
#ifndef ZORV_CAMERA_H
#define ZORV_CAMERA_H

#include "ZorvCommon.h"
#include "ZorvFrustum.h"
#include "ZorvRay.h"
#include "ZorvVector4.h"

#include <vector>

namespace Zorv {

/**
 * @brief The eye a viewport renders the scene from.
 *
 * Its position and orientation are relative to the node it is attached to, if any (the node's
 * scale is ignored). By default it yaws about the world Y axis only, so it never rolls. Created
 * and destroyed through its `SceneManager`.
 */
class ZORV_EXPORT Camera : public Frustum {
public:
    /// Told about the camera's renders and destruction; not owned by the camera.
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener() = default;
        /// Before the scene is rendered from this camera.
        virtual void cameraPreRenderScene(Camera*) {}
        /// After the scene was rendered from this camera.
        virtual void cameraPostRenderScene(Camera*) {}
        /// The camera is being destroyed.
        virtual void cameraDestroyed(Camera*) {}
    };

    Camera(const String& name, SceneManager* sm);
    /// Tells every listener `cameraDestroyed`.
    ~Camera() override;

    virtual void addListener(Listener* l);
    virtual void removeListener(Listener* l);

    SceneManager* getSceneManager() const { return mSceneMgr; }

    /// How the whole scene is drawn from this camera (solid by default).
    virtual void setPolygonMode(PolygonMode sd) { mSceneDetail = sd; }
    virtual PolygonMode getPolygonMode() const { return mSceneDetail; }

    virtual void setPosition(Real x, Real y, Real z);
    virtual void setPosition(const Vector3& vec);
    virtual const Vector3& getPosition() const { return mPosition; }
    virtual void move(const Vector3& vec);
    /// Moves along the camera's own axes.
    virtual void moveRelative(const Vector3& vec);

    /// Points the camera along `vec` (world space); a zero vector does nothing.
    virtual void setDirection(Real x, Real y, Real z);
    virtual void setDirection(const Vector3& vec);
    /// The camera's −Z axis, relative to its node.
    virtual Vector3 getDirection() const;
    virtual Vector3 getUp() const;
    virtual Vector3 getRight() const;
    /// Points the camera at a world position.
    virtual void lookAt(const Vector3& targetPoint);
    virtual void lookAt(Real x, Real y, Real z);

    /// Rotates about the camera's own Z axis.
    virtual void roll(const Radian& angle);
    /// Rotates about the fixed yaw axis, or the camera's own Y axis without one.
    virtual void yaw(const Radian& angle);
    /// Rotates about the camera's own X axis.
    virtual void pitch(const Radian& angle);
    virtual void rotate(const Vector3& axis, const Radian& angle);
    virtual void rotate(const Quaternion& q);
    /// Whether `yaw` and `setDirection` keep `fixedAxis` as the up reference (on, unit Y, by default).
    virtual void setFixedYawAxis(bool useFixed, const Vector3& fixedAxis = Vector3::UNIT_Y);

    virtual const Quaternion& getOrientation() const { return mOrientation; }
    virtual void setOrientation(const Quaternion& q);

    /// After the parent node and any reflection.
    virtual const Quaternion& getDerivedOrientation() const;
    virtual const Vector3& getDerivedPosition() const;
    virtual Vector3 getDerivedDirection() const;
    virtual Vector3 getDerivedUp() const;
    virtual Vector3 getDerivedRight() const;
    /// After the parent node, before any reflection.
    virtual const Quaternion& getRealOrientation() const;
    virtual const Vector3& getRealPosition() const;
    virtual Vector3 getRealDirection() const;
    virtual Vector3 getRealUp() const;
    virtual Vector3 getRealRight() const;

    /**
     * @brief Makes the camera look at `target`'s derived position plus `offset` every frame.
     * @param target not owned; its scene manager clears it when the node is destroyed.
     */
    virtual void setAutoTracking(bool enabled, SceneNode* const target = nullptr,
                                 const Vector3& offset = Vector3::ZERO);
    SceneNode* getAutoTrackTarget() const { return mAutoTrackTarget; }
    const Vector3& getAutoTrackOffset() const { return mAutoTrackOffset; }
    /// Looks at the tracked target, if any; called by the scene manager after the graph update.
    void _autoTrack();

    /// Multiplies the level-of-detail distances (above 1: more detail kept farther away).
    virtual void setLodBias(Real factor = 1);
    virtual Real getLodBias() const { return mSceneLodFactor; }
    virtual Real _getLodBiasInverse() const { return mSceneLodFactorInv; }
    /// Takes levels of detail from another camera (null, or this camera, means itself).
    virtual void setLodCamera(const Camera* lodCam);
    virtual const Camera* getLodCamera() const;

    /**
     * @brief Limits culling (and user clip planes) to a part of the viewport, given as fractions
     * from the top left.
     */
    virtual void setWindow(Real left, Real top, Real right, Real bottom);
    virtual void resetWindow();
    virtual bool isWindowSet() const { return mWindowSet; }
    /// The four world-space planes around the window (empty without one).
    const std::vector<Plane>& getWindowPlanes() const;

    /// Whether the viewport sets the aspect ratio from its size.
    virtual void setAutoAspectRatio(bool autoratio) { mAutoAspectRatio = autoratio; }
    virtual bool getAutoAspectRatio() const { return mAutoAspectRatio; }

    /// Culls with another frustum's planes and view (not owned; null for this camera's own).
    virtual void setCullingFrustum(Frustum* frustum) { mCullFrustum = frustum; }
    virtual Frustum* getCullingFrustum() const { return mCullFrustum; }

    /// Whether objects' rendering distances apply to this camera.
    virtual void setUseRenderingDistance(bool use) { mUseRenderingDistance = use; }
    virtual bool getUseRenderingDistance() const { return mUseRenderingDistance; }

    /// The world ray through a viewport position (0..1 from the top left), starting on the near plane.
    Ray getCameraToViewportRay(Real screenx, Real screeny) const;
    void getCameraToViewportRay(Real screenx, Real screeny, Ray* outRay) const;
    /// The volume seen through a screen rectangle (for scene queries).
    PlaneBoundedVolume getCameraToViewportBoxVolume(Real screenLeft, Real screenTop, Real screenRight,
                                                    Real screenBottom, bool includeFarPlane = false);
    void getCameraToViewportBoxVolume(Real screenLeft, Real screenTop, Real screenRight, Real screenBottom,
                                      PlaneBoundedVolume* outVolume, bool includeFarPlane = false);

    /**
     * @brief Where the edges from the eye through the near-plane corners meet a world plane.
     *
     * Appends homogeneous points (w = 1 finite, w = 0 a direction towards infinity); nothing
     * happens without a list.
     */
    virtual void forwardIntersect(const Plane& worldPlane, std::vector<Vector4>* intersect3d) const;

    /// Copies position, orientation and the projection settings of another camera.
    virtual void synchroniseBaseSettingsWith(const Camera* cam);

    /// Renders the scene from this camera into `vp` through the scene manager, around the listeners.
    virtual void _renderScene(Viewport* vp, bool includeOverlays);
    /// Called by the viewport that renders from this camera.
    virtual void _notifyViewport(Viewport* viewport) { mLastViewport = viewport; }
    /// The viewport this camera last rendered into.
    virtual Viewport* getViewport() const { return mLastViewport; }

    virtual void _notifyRenderedFaces(unsigned int numfaces) { mVisFacesLastRender = numfaces; }
    virtual void _notifyRenderedBatches(unsigned int numbatches) { mVisBatchesLastRender = numbatches; }
    virtual unsigned int _getNumRenderedFaces() const { return mVisFacesLastRender; }
    virtual unsigned int _getNumRenderedBatches() const { return mVisBatchesLastRender; }

    // ---- frustum, with the culling frustum taking over when set ------------------------

    /// The culling frustum's view when one is set.
    const Matrix4& getViewMatrix() const override;
    /// With `ownFrustumOnly`, always this camera's own view.
    const Matrix4& getViewMatrix(bool ownFrustumOnly) const;
    bool isVisible(const AxisAlignedBox& bound, FrustumPlane* culledBy = nullptr) const override;
    bool isVisible(const Sphere& bound, FrustumPlane* culledBy = nullptr) const override;
    bool isVisible(const Vector3& vert, FrustumPlane* culledBy = nullptr) const override;
    using MovableObject::isVisible;
    const Vector3* getWorldSpaceCorners() const override;
    const Plane& getFrustumPlane(unsigned short plane) const override;
    bool projectSphere(const Sphere& sphere, Real* left, Real* top, Real* right, Real* bottom) const override;
    Real getNearClipDistance() const override;
    Real getFarClipDistance() const override;

    const Vector3& getPositionForViewUpdate() const override;
    const Quaternion& getOrientationForViewUpdate() const override;
    void invalidateView() const override;
    void invalidateFrustum() const override;

    const String& getMovableType() const override;

protected:
    bool isViewOutOfDate() const override;
    /// Rebuilds the window planes when a window is set and out of date.
    void setWindowImpl() const;
    /// The intersection points of the four corner edges with the plane z = `planeOffset`.
    std::vector<Vector4> getRayForwardIntersect(const Vector3& anchor, const Vector3* dir, Real planeOffset) const;

    SceneManager* mSceneMgr;
    Quaternion mOrientation = Quaternion::IDENTITY;
    Vector3 mPosition = Vector3::ZERO;
    mutable Quaternion mRealOrientation = Quaternion::IDENTITY;
    mutable Vector3 mRealPosition = Vector3::ZERO;
    mutable Quaternion mDerivedOrientation = Quaternion::IDENTITY;
    mutable Vector3 mDerivedPosition = Vector3::ZERO;

    bool mYawFixed = true;
    Vector3 mYawFixedAxis = Vector3::UNIT_Y;
    PolygonMode mSceneDetail = PM_SOLID;
    unsigned int mVisFacesLastRender = 0;
    unsigned int mVisBatchesLastRender = 0;

    SceneNode* mAutoTrackTarget = nullptr;
    Vector3 mAutoTrackOffset = Vector3::ZERO;

    Real mSceneLodFactor = 1;
    Real mSceneLodFactorInv = 1;

    Real mWLeft = 0, mWTop = 0, mWRight = 1, mWBottom = 1;
    bool mWindowSet = false;
    mutable std::vector<Plane> mWindowClipPlanes;
    mutable bool mRecalcWindow = true;

    Viewport* mLastViewport = nullptr;
    bool mAutoAspectRatio = false;
    Frustum* mCullFrustum = nullptr;
    bool mUseRenderingDistance = true;
    const Camera* mLodCamera = nullptr;

    std::vector<Listener*> mListeners;
};

} // namespace Zorv

#endif
