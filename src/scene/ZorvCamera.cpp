/*
 * Places and aims a viewpoint and answers what it sees. Setters change the local position and
 * orientation and mark the view stale; getters call updateView first, and isViewOutOfDate combines
 * the local placement with the parent node into the real one, then with a reflection into the
 * derived one. Viewport rays, box volumes, window planes and plane intersections build on those
 * results. If a cull frustum is set, visibility and clip distance queries go to it, while calls
 * written with Frustum:: stay with the camera's own. Rendering is handed to the scene manager
 * between two rounds of listener calls.
 */
#include "ZorvCamera.h"

#include <algorithm>

#include "ZorvFrustumCulling.h"
#include "ZorvMath.h"
#include "ZorvNode.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"

namespace Zorv {

Camera::Camera(const String& name, SceneManager* sm) : Frustum(name), mSceneMgr(sm) {
    invalidateFrustum();
    invalidateView();
}

Camera::~Camera() {
    // A copy: a listener may remove itself when told.
    const std::vector<Listener*> listeners = mListeners;
    for (Listener* l : listeners) l->cameraDestroyed(this);
}

void Camera::addListener(Listener* l) {
    if (std::find(mListeners.begin(), mListeners.end(), l) == mListeners.end()) mListeners.push_back(l);
}

void Camera::removeListener(Listener* l) {
    auto it = std::find(mListeners.begin(), mListeners.end(), l);
    if (it != mListeners.end()) mListeners.erase(it);
}

void Camera::setPosition(Real x, Real y, Real z) { setPosition(Vector3(x, y, z)); }

void Camera::setPosition(const Vector3& vec) {
    mPosition = vec;
    invalidateView();
}

void Camera::move(const Vector3& vec) {
    mPosition = mPosition + vec;
    invalidateView();
}

// The offset is turned by the camera's orientation first: after a quarter turn to the left, (0, 0,
// -1) moves the camera along −X.
void Camera::moveRelative(const Vector3& vec) {
    mPosition = mPosition + mOrientation * vec;
    invalidateView();
}

void Camera::setDirection(Real x, Real y, Real z) { setDirection(Vector3(x, y, z)); }

// vec is a world-space direction of any length; a zero vector is ignored. The method finds the
// world orientation that points −Z along it, then converts that into the parent's space, because
// mOrientation is local.
void Camera::setDirection(const Vector3& vec) {
    if (vec == Vector3::ZERO) return;

    // The camera looks down its −Z axis.
    Vector3 zAdjustVec = -vec;
    zAdjustVec.normalise();

    Quaternion targetWorldOrientation;
    bool useFixedYaw = mYawFixed;
    Vector3 xVec;
    if (useFixedYaw) {
        // The two cross products give a right-handed basis with no roll against the yaw axis. For
        // vec (0, 0, -1) and axis (0, 1, 0), zAdjustVec is (0, 0, 1), xVec (1, 0, 0) and yVec (0,
        // 1, 0), which is the identity.
        xVec = mYawFixedAxis.crossProduct(zAdjustVec);
        // Looking along the yaw axis (straight down, say) leaves no basis to build from it; turn
        // the shortest way from the current direction instead.
        if (xVec.squaredLength() < Real(1e-8)) useFixedYaw = false;
    }

    if (useFixedYaw) {
        xVec.normalise();
        Vector3 yVec = zAdjustVec.crossProduct(xVec);
        yVec.normalise();
        targetWorldOrientation.FromAxes(xVec, yVec, zAdjustVec);
    } else {
        // The turn starts from the real orientation, which may be stale until this has run.
        updateView();
        Vector3 axes[3];
        mRealOrientation.ToAxes(axes);
        Quaternion rotQuat;
        // Opposite directions have no single shortest turn. The old and new z axes then cancel
        // out: (0, 0, 1) + (0, 0, -1) has length 0, below the threshold.
        if ((axes[2] + zAdjustVec).squaredLength() < Real(0.00005)) {
            // Exactly behind: a half turn about the camera's up axis.
            rotQuat.FromAngleAxis(Radian(Math::PI), axes[1]);
        } else {
            rotQuat = axes[2].getRotationTo(zAdjustVec);
        }
        targetWorldOrientation = rotQuat * mRealOrientation;
    }

    if (mParentNode)
        mOrientation = mParentNode->_getDerivedOrientation().Inverse() * targetWorldOrientation;
    else
        mOrientation = targetWorldOrientation;
    invalidateView();
}

// The result is in the parent's space, since mOrientation is local; getDerivedDirection and
// getRealDirection answer in world space.
Vector3 Camera::getDirection() const { return mOrientation * Vector3::NEGATIVE_UNIT_Z; }

Vector3 Camera::getUp() const { return mOrientation * Vector3::UNIT_Y; }

Vector3 Camera::getRight() const { return mOrientation * Vector3::UNIT_X; }

// targetPoint is in world space, and the real position is subtracted, so a reflection plays no
// part. A target at the camera's own position leaves the direction alone, as setDirection ignores
// a zero vector.
void Camera::lookAt(const Vector3& targetPoint) {
    updateView();
    setDirection(targetPoint - mRealPosition);
}

void Camera::lookAt(Real x, Real y, Real z) { lookAt(Vector3(x, y, z)); }

void Camera::roll(const Radian& angle) { rotate(mOrientation * Vector3::UNIT_Z, angle); }

// With a fixed axis the turn is about that axis however far the camera is pitched, which keeps the
// horizon level. Otherwise it is about the camera's current up.
void Camera::yaw(const Radian& angle) {
    rotate(mYawFixed ? mYawFixedAxis : mOrientation * Vector3::UNIT_Y, angle);
}

void Camera::pitch(const Radian& angle) { rotate(mOrientation * Vector3::UNIT_X, angle); }

void Camera::rotate(const Vector3& axis, const Radian& angle) {
    Quaternion q;
    q.FromAngleAxis(angle, axis);
    rotate(q);
}

void Camera::rotate(const Quaternion& q) {
    // Normalised so that many small turns do not accumulate scale.
    Quaternion qnorm = q;
    qnorm.normalise();
    // Multiplying on the left turns about an axis given in the parent's space, which is why roll
    // and pitch first rotate their local axis by mOrientation.
    mOrientation = qnorm * mOrientation;
    invalidateView();
}

void Camera::setFixedYawAxis(bool useFixed, const Vector3& fixedAxis) {
    mYawFixed = useFixed;
    mYawFixedAxis = fixedAxis;
}

void Camera::setOrientation(const Quaternion& q) {
    mOrientation = q;
    mOrientation.normalise();
    invalidateView();
}

const Quaternion& Camera::getDerivedOrientation() const {
    updateView();
    return mDerivedOrientation;
}

const Vector3& Camera::getDerivedPosition() const {
    updateView();
    return mDerivedPosition;
}

Vector3 Camera::getDerivedDirection() const {
    updateView();
    return mDerivedOrientation * Vector3::NEGATIVE_UNIT_Z;
}

Vector3 Camera::getDerivedUp() const {
    updateView();
    return mDerivedOrientation * Vector3::UNIT_Y;
}

Vector3 Camera::getDerivedRight() const {
    updateView();
    return mDerivedOrientation * Vector3::UNIT_X;
}

const Quaternion& Camera::getRealOrientation() const {
    updateView();
    return mRealOrientation;
}

const Vector3& Camera::getRealPosition() const {
    updateView();
    return mRealPosition;
}

Vector3 Camera::getRealDirection() const {
    updateView();
    return mRealOrientation * Vector3::NEGATIVE_UNIT_Z;
}

Vector3 Camera::getRealUp() const {
    updateView();
    return mRealOrientation * Vector3::UNIT_Y;
}

Vector3 Camera::getRealRight() const {
    updateView();
    return mRealOrientation * Vector3::UNIT_X;
}

// offset is added to the target's world position and does not turn with the target. The node is
// held by plain pointer, so tracking must be switched off before the node is destroyed. A null
// target also means no tracking.
void Camera::setAutoTracking(bool enabled, SceneNode* const target, const Vector3& offset) {
    if (enabled) {
        mAutoTrackTarget = target;
        mAutoTrackOffset = offset;
    } else {
        mAutoTrackTarget = nullptr;
    }
}

void Camera::_autoTrack() {
    if (mAutoTrackTarget) lookAt(mAutoTrackTarget->_getDerivedPosition() + mAutoTrackOffset);
}

void Camera::setLodBias(Real factor) {
    mSceneLodFactor = factor;
    mSceneLodFactorInv = 1 / factor;
}

void Camera::setLodCamera(const Camera* lodCam) { mLodCamera = (lodCam == this) ? nullptr : lodCam; }

const Camera* Camera::getLodCamera() const { return mLodCamera ? mLodCamera : this; }

// Edges are fractions of the viewport, measured from its left and top. The planes are built later,
// at the next getWindowPlanes.
void Camera::setWindow(Real left, Real top, Real right, Real bottom) {
    mWLeft = left;
    mWTop = top;
    mWRight = right;
    mWBottom = bottom;
    mWindowSet = true;
    mRecalcWindow = true;
}

void Camera::resetWindow() { mWindowSet = false; }

const std::vector<Plane>& Camera::getWindowPlanes() const {
    updateView();
    setWindowImpl();
    return mWindowClipPlanes;
}

// Rebuilds the planes if a window is set and the window, the frustum or the view has been marked
// changed since the last build. The caller must run updateView first, because mViewMatrix is read
// directly.
void Camera::setWindowImpl() const {
    if (!mWindowSet || !mRecalcWindow) return;

    Real vpLeft, vpRight, vpBottom, vpTop;
    calcProjectionParameters(vpLeft, vpRight, vpBottom, vpTop);
    const Real vpWidth = vpRight - vpLeft;
    const Real vpHeight = vpTop - vpBottom;
    // If the near rectangle runs from -1 to 1 both ways, a window with left 0.25, top 0, right
    // 0.75 and bottom 0.5 spans x from -0.5 to 0.5 and y from 1 down to 0. Heights are subtracted
    // from the top because window y runs down and view y runs up.
    const Real wvpLeft = vpLeft + mWLeft * vpWidth;
    const Real wvpRight = vpLeft + mWRight * vpWidth;
    const Real wvpTop = vpTop - mWTop * vpHeight;
    const Real wvpBottom = vpTop - mWBottom * vpHeight;

    const Matrix4 inv = mViewMatrix.inverseAffine();
    const Vector3 ul = inv.transformAffine(Vector3(wvpLeft, wvpTop, -mNearDist));
    const Vector3 ur = inv.transformAffine(Vector3(wvpRight, wvpTop, -mNearDist));
    const Vector3 bl = inv.transformAffine(Vector3(wvpLeft, wvpBottom, -mNearDist));
    const Vector3 br = inv.transformAffine(Vector3(wvpRight, wvpBottom, -mNearDist));

    mWindowClipPlanes.clear();
    // In perspective each plane goes through the eye and one edge of the near-plane window. An
    // orthographic view has no common eye point, so its planes take the camera's axes as normals.
    if (mProjType == PROJECTION_PERSPECTIVE) {
        const Vector3& position = getPositionForViewUpdate();
        mWindowClipPlanes.push_back(Plane(position, bl, ul));
        mWindowClipPlanes.push_back(Plane(position, ul, ur));
        mWindowClipPlanes.push_back(Plane(position, ur, br));
        mWindowClipPlanes.push_back(Plane(position, br, bl));
    } else {
        // The camera's own x and y axes in world space are the columns of the inverse view.
        Vector3 xAxis(inv[0][0], inv[1][0], inv[2][0]);
        Vector3 yAxis(inv[0][1], inv[1][1], inv[2][1]);
        xAxis.normalise();
        yAxis.normalise();
        // Two opposite corners are enough: bl lies on the left and bottom edges, ur on the right
        // and top ones.
        mWindowClipPlanes.push_back(Plane(xAxis, bl));
        mWindowClipPlanes.push_back(Plane(-xAxis, ur));
        mWindowClipPlanes.push_back(Plane(yAxis, bl));
        mWindowClipPlanes.push_back(Plane(-yAxis, ur));
    }
    mRecalcWindow = false;
}

Ray Camera::getCameraToViewportRay(Real screenx, Real screeny) const {
    Ray ret;
    getCameraToViewportRay(screenx, screeny, &ret);
    return ret;
}

void Camera::getCameraToViewportRay(Real screenx, Real screeny, Ray* outRay) const {
    // Undoes projection and view in one step, from clip space to world space. The camera's own
    // view matrix is asked for, so a cull frustum does not shift the ray.
    const Matrix4 inverseVP = (getProjectionMatrix() * getViewMatrix(true)).inverse();
    // Screen coordinates run from 0 to 1 with y down, clip coordinates from -1 to 1 with y up:
    // (0.25, 0.25) becomes (-0.5, 0.5).
    const Real nx = 2 * screenx - 1;
    const Real ny = 1 - 2 * screeny;
    const Vector3 rayOrigin = inverseVP * Vector3(nx, ny, -1);
    // The mid-depth point is finite even with an infinite far plane.
    const Vector3 rayTarget = inverseVP * Vector3(nx, ny, 0);
    outRay->setOrigin(rayOrigin);
    outRay->setDirection((rayTarget - rayOrigin).normalisedCopy());
}

PlaneBoundedVolume Camera::getCameraToViewportBoxVolume(Real screenLeft, Real screenTop, Real screenRight,
                                                        Real screenBottom, bool includeFarPlane) {
    PlaneBoundedVolume vol;
    getCameraToViewportBoxVolume(screenLeft, screenTop, screenRight, screenBottom, &vol, includeFarPlane);
    return vol;
}

void Camera::getCameraToViewportBoxVolume(Real screenLeft, Real screenTop, Real screenRight, Real screenBottom,
                                          PlaneBoundedVolume* outVolume, bool includeFarPlane) {
    outVolume->planes.clear();
    if (mProjType == PROJECTION_PERSPECTIVE) {
        const Ray ul = getCameraToViewportRay(screenLeft, screenTop);
        const Ray ur = getCameraToViewportRay(screenRight, screenTop);
        const Ray bl = getCameraToViewportRay(screenLeft, screenBottom);
        const Ray br = getCameraToViewportRay(screenRight, screenBottom);
        const Vector3& eye = getDerivedPosition();
        // The cross product of two neighbouring corner rays, taken clockwise from the top left,
        // points into the volume. For (-1, 1, -1) and (1, 1, -1) it is (0, -2, -2), down and
        // forward from the top side. Swapping the arguments would turn the plane round.
        auto sidePlane = [&eye](const Ray& a, const Ray& b) {
            Vector3 normal = a.getDirection().crossProduct(b.getDirection());
            normal.normalise();
            return Plane(normal, eye);
        };
        outVolume->planes.push_back(sidePlane(ul, ur)); // top
        outVolume->planes.push_back(sidePlane(ur, br)); // right
        outVolume->planes.push_back(sidePlane(br, bl)); // bottom
        outVolume->planes.push_back(sidePlane(bl, ul)); // left
    } else {
        // Parallel rays: the sides keep the frustum's normals and pass through the corner rays.
        const Ray ul = getCameraToViewportRay(screenLeft, screenTop);
        const Ray br = getCameraToViewportRay(screenRight, screenBottom);
        // mFrustumPlanes is read directly below, so it has to be brought up to date first.
        updateFrustumPlanes();
        outVolume->planes.push_back(Plane(mFrustumPlanes[FRUSTUM_TOP].normal, ul.getOrigin()));
        outVolume->planes.push_back(Plane(mFrustumPlanes[FRUSTUM_RIGHT].normal, br.getOrigin()));
        outVolume->planes.push_back(Plane(mFrustumPlanes[FRUSTUM_BOTTOM].normal, br.getOrigin()));
        outVolume->planes.push_back(Plane(mFrustumPlanes[FRUSTUM_LEFT].normal, ul.getOrigin()));
    }
    // The Frustum:: call skips this class's override, so near and far belong to the camera itself
    // even with a cull frustum set.
    outVolume->planes.push_back(Frustum::getFrustumPlane(FRUSTUM_NEAR));
    if (includeFarPlane) outVolume->planes.push_back(Frustum::getFrustumPlane(FRUSTUM_FAR));
}

// Finds where the four corner edges of the view, carried on forward, meet worldPlane. A result
// with w 1 is a point; one with w 0 is a direction in which the covered region runs to infinity.
void Camera::forwardIntersect(const Plane& worldPlane, std::vector<Vector4>* intersect3d) const {
    if (!intersect3d) return;

    const Vector3* corners = Frustum::getWorldSpaceCorners();

    // Work in a frame where the plane is z = const: rotate its normal onto +Z.
    Plane pval = worldPlane;
    // Negating both the normal and d leaves the plane the same. With normal.z at zero or above,
    // the rotation to +Z is at most a quarter turn and stays clear of the opposite case, which has
    // no single shortest turn.
    if (pval.normal.z < 0) {
        pval.normal = -pval.normal;
        pval.d = -pval.d;
    }
    const Quaternion invPlaneRot = pval.normal.getRotationTo(Vector3::UNIT_Z);

    updateView();
    const Vector3 anchor = invPlaneRot * getDerivedPosition();
    Vector3 dir[4];
    for (int k = 0; k < 4; ++k) dir[k] = invPlaneRot * corners[k] - anchor;

    // Points on the plane satisfy normal · p + d = 0, so after the rotation they all have z = -d.
    const std::vector<Vector4> points = getRayForwardIntersect(anchor, dir, -pval.d);

    // Back into world space; w (finite or direction) is kept.
    const Quaternion planeRot = invPlaneRot.Inverse();
    intersect3d->clear();
    for (const Vector4& p : points) {
        const Vector3 v = planeRot * Vector3(p.x, p.y, p.z);
        intersect3d->push_back(Vector4(v.x, v.y, v.z, p.w));
    }
}

// dir must hold four vectors in order around the view, since the second pass looks at each one's
// neighbours. A null dir gives an empty result.
std::vector<Vector4> Camera::getRayForwardIntersect(const Vector3& anchor, const Vector3* dir, Real planeOffset) const {
    std::vector<Vector4> res;
    if (!dir) return res;

    enum Kind { FINITE, INFINITE_POINT, STRADDLING };
    Kind kind[4];
    Vector3 vec[4];
    // The sign of dir.z * delta tells whether an edge heads for the plane. With the anchor at z 10
    // and the plane at 0, delta is -10: a dir.z of -2 gives 20 and meets the plane at 5 times dir,
    // while a dir.z of 2 gives -20, so the plane lies behind.
    const Real delta = planeOffset - anchor.z;
    for (int k = 0; k < 4; ++k) {
        const Real test = dir[k].z * delta;
        if (test == 0) {
            // Parallel to the plane: the edge meets it at infinity, in its own direction.
            vec[k] = dir[k];
            kind[k] = INFINITE_POINT;
        } else {
            vec[k] = anchor + dir[k] * (delta / dir[k].z);
            // The plane lies behind the eye along this edge.
            kind[k] = test < 0 ? STRADDLING : FINITE;
        }
    }

    for (int k = 0; k < 4; ++k) {
        const int prev = (k + 3) % 4;
        const int next = (k + 1) % 4;
        if (kind[k] == FINITE) {
            res.push_back(Vector4(vec[k].x, vec[k].y, vec[k].z, 1));
            continue;
        }
        // A point at infinity matters only next to a finite one, where the region is open.
        if (kind[prev] != FINITE && kind[next] != FINITE) continue;
        if (kind[k] == INFINITE_POINT) {
            res.push_back(Vector4(vec[k].x, vec[k].y, vec[k].z, 0));
        } else {
            // vec[k] is a hit behind the eye, so the step from it to a finite neighbour gives the
            // direction in which that side runs off to infinity. Two finite neighbours give two
            // directions.
            if (kind[prev] == FINITE) {
                const Vector3 d = vec[prev] - vec[k];
                res.push_back(Vector4(d.x, d.y, d.z, 0));
            }
            if (kind[next] == FINITE) {
                const Vector3 d = vec[next] - vec[k];
                res.push_back(Vector4(d.x, d.y, d.z, 0));
            }
        }
    }
    return res;
}

// Copies the local placement, so cameras under different parents still end up in different places.
// The fields are written directly, so both caches must be marked stale by hand at the end.
// Listeners, window, LOD and tracking settings are left alone.
void Camera::synchroniseBaseSettingsWith(const Camera* cam) {
    setPosition(cam->getPosition());
    mProjType = cam->mProjType;
    mOrientation = cam->mOrientation;
    mAspect = cam->mAspect;
    mNearDist = cam->mNearDist;
    mFarDist = cam->mFarDist;
    mUseRenderingDistance = cam->mUseRenderingDistance;
    mFOVy = cam->mFOVy;
    mFocalLength = cam->mFocalLength;
    invalidateFrustum();
    invalidateView();
}

void Camera::_renderScene(Viewport* vp, bool includeOverlays) {
    {
        const std::vector<Listener*> listeners = mListeners;
        for (Listener* l : listeners) l->cameraPreRenderScene(this);
    }
    mSceneMgr->_renderScene(this, vp, includeOverlays);
    // Read again: a listener may have been added or removed during the render.
    const std::vector<Listener*> listeners = mListeners;
    for (Listener* l : listeners) l->cameraPostRenderScene(this);
}

const Matrix4& Camera::getViewMatrix() const {
    if (mCullFrustum) return mCullFrustum->getViewMatrix();
    return Frustum::getViewMatrix();
}

const Matrix4& Camera::getViewMatrix(bool ownFrustumOnly) const {
    if (ownFrustumOnly) return Frustum::getViewMatrix();
    return getViewMatrix();
}

bool Camera::isVisible(const AxisAlignedBox& bound, FrustumPlane* culledBy) const {
    if (mCullFrustum) return mCullFrustum->isVisible(bound, culledBy);
    // Frustum::isVisible written out here: this runs for every node and object of every frame.
    if (bound.isNull()) return false;
    // Null and infinite boxes are answered before any plane is looked at. With current planes the
    // box is tested against mCullPlanes straight away; otherwise the slower call takes over.
    if (bound.isInfinite()) return true;
    if (!cullPlanesCurrent()) return isVisibleUpdatingPlanes(bound, culledBy);
    return frustumBoxVisible(mCullPlanes, bound, culledBy);
}

bool Camera::isVisible(const Sphere& bound, FrustumPlane* culledBy) const {
    if (mCullFrustum) return mCullFrustum->isVisible(bound, culledBy);
    return Frustum::isVisible(bound, culledBy);
}

bool Camera::isVisible(const Vector3& vert, FrustumPlane* culledBy) const {
    if (mCullFrustum) return mCullFrustum->isVisible(vert, culledBy);
    return Frustum::isVisible(vert, culledBy);
}

const Vector3* Camera::getWorldSpaceCorners() const {
    if (mCullFrustum) return mCullFrustum->getWorldSpaceCorners();
    return Frustum::getWorldSpaceCorners();
}

const Plane& Camera::getFrustumPlane(unsigned short plane) const {
    if (mCullFrustum) return mCullFrustum->getFrustumPlane(plane);
    return Frustum::getFrustumPlane(plane);
}

bool Camera::projectSphere(const Sphere& sphere, Real* left, Real* top, Real* right, Real* bottom) const {
    if (mCullFrustum) return mCullFrustum->projectSphere(sphere, left, top, right, bottom);
    return Frustum::projectSphere(sphere, left, top, right, bottom);
}

Real Camera::getNearClipDistance() const {
    if (mCullFrustum) return mCullFrustum->getNearClipDistance();
    return Frustum::getNearClipDistance();
}

Real Camera::getFarClipDistance() const {
    if (mCullFrustum) return mCullFrustum->getFarClipDistance();
    return Frustum::getFarClipDistance();
}

const Vector3& Camera::getPositionForViewUpdate() const {
    // The view is built from the unreflected placement; the reflection matrix mirrors the world.
    return mRealPosition;
}

const Quaternion& Camera::getOrientationForViewUpdate() const { return mRealOrientation; }

// The window planes are built from the view, so they go stale together with it.
void Camera::invalidateView() const {
    mRecalcWindow = true;
    Frustum::invalidateView();
}

void Camera::invalidateFrustum() const {
    mRecalcWindow = true;
    Frustum::invalidateFrustum();
}

const String& Camera::getMovableType() const {
    static const String type = "Camera";
    return type;
}

// Tells whether the view must be rebuilt and brings the real and derived placement up to date on
// the way. Movement of a parent is found by comparing it with the placement seen last time. The
// real placement must be settled before the last block, which derives the reflected one from it.
bool Camera::isViewOutOfDate() const {
    if (mParentNode) {
        const Quaternion& parentOrientation = mParentNode->_getDerivedOrientation();
        const Vector3& parentPosition = mParentNode->_getDerivedPosition();
        if (mRecalcView || parentOrientation != mLastParentOrientation || parentPosition != mLastParentPosition) {
            mLastParentOrientation = parentOrientation;
            mLastParentPosition = parentPosition;
            // The node's scale is deliberately not applied to the camera's offset.
            mRealOrientation = mLastParentOrientation * mOrientation;
            // A local position of (0, 0, 5) under a parent at (10, 0, 0) that is turned a quarter
            // to the left becomes (5, 0, 0) + (10, 0, 0) = (15, 0, 0).
            mRealPosition = (mLastParentOrientation * mPosition) + mLastParentPosition;
            mRecalcView = true;
            mRecalcWindow = true;
        }
    } else if (mRecalcView) {
        // Every change of the own placement (and of the parent) invalidates the view.
        mRealOrientation = mOrientation;
        mRealPosition = mPosition;
    }
    if (followLinkedReflectionPlane() && !mParentNode) {
        mRealOrientation = mOrientation;
        mRealPosition = mPosition;
    }

    if (mRecalcView) {
        if (mReflect) {
            const Vector3 dir = mRealOrientation * Vector3::NEGATIVE_UNIT_Z;
            const Vector3 rdir = dir.reflect(mReflectPlane.normal);
            const Vector3 up = mRealOrientation * Vector3::UNIT_Y;
            // Looking straight at the mirror makes rdir the exact opposite of dir, where no single
            // shortest turn exists; up is passed as the axis for that case.
            mDerivedOrientation = dir.getRotationTo(rdir, up) * mRealOrientation;
            mDerivedPosition = mReflectMatrix.transformAffine(mRealPosition);
        } else {
            mDerivedOrientation = mRealOrientation;
            mDerivedPosition = mRealPosition;
        }
    }
    return mRecalcView;
}

} // namespace Zorv
