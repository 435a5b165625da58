/*
 * Computes the view and projection matrices, the six clip planes, the eight world-space corners
 * and the bounds of a viewing volume, and tests boxes, spheres and points against it. Setters
 * store their input and raise dirty flags through invalidateFrustum or invalidateView; getters
 * bring the cached result up to date before returning it. Window extents feed the projection
 * matrix, projection times view gives the planes, and the planes are copied into lanes for the box
 * test. The caches are refreshed from const methods, so even a read may write to the object.
 */
#include "ZorvFrustum.h"

#include <algorithm>

#include "ZorvFrustumCulling.h"

#include "ZorvAssert.h"
#include "ZorvException.h"
#include "ZorvMath.h"
#include "ZorvMovablePlane.h"
#include "ZorvNode.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvVector4.h"

namespace Zorv {

// Keeps the depth at infinite distance just short of 1: in perspective it tends to 1 − 0.00001 =
// 0.99999.
const Real Frustum::INFINITE_FAR_PLANE_ADJUST = Real(0.00001);

namespace {
/// Far distance used for bounds and corners when the far plane is infinite.
const Real kInfiniteFarStandIn = 100000;
} // namespace

Frustum::Frustum(const String& name) : MovableObject(name), mFOVy(Radian(Math::PI / 4)) {
    // A frustum is a helper object: it is drawn only when asked for.
    mVisible = false;
}

Frustum::~Frustum() = default;

void Frustum::setFOVy(const Radian& fovy) {
    mFOVy = fovy;
    invalidateFrustum();
}

void Frustum::setNearClipDistance(Real nearDist) {
    // Zero must be refused because the near distance is a divisor, both in the far-to-near ratio
    // and in the depth of an infinite orthographic projection.
    if (nearDist <= 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Near clip distance must be greater than zero.",
                    "Frustum::setNearClipDistance");
    }
    mNearDist = nearDist;
    invalidateFrustum();
}

// A distance of 0 means an infinite far plane. The visibility tests then skip that plane, and
// bounds and corners use kInfiniteFarStandIn.
void Frustum::setFarClipDistance(Real farDist) {
    mFarDist = farDist;
    invalidateFrustum();
}

void Frustum::setAspectRatio(Real ratio) {
    mAspect = ratio;
    invalidateFrustum();
}

// The offset is measured at the focal length; calcProjectionParameters scales it by near ÷ focal
// length to get the shift on the near plane.
void Frustum::setFrustumOffset(const Vector2& offset) {
    mFrustumOffset = offset;
    invalidateFrustum();
}

void Frustum::setFrustumOffset(Real horizontal, Real vertical) { setFrustumOffset(Vector2(horizontal, vertical)); }

void Frustum::setFocalLength(Real focalLength) {
    if (focalLength <= 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Focal length must be greater than zero.",
                    "Frustum::setFocalLength");
    }
    mFocalLength = focalLength;
    invalidateFrustum();
}

// Manual extents take precedence over field of view, aspect ratio and offset until
// resetFrustumExtents is called. The order here is top, bottom, while calcProjectionParameters
// hands out bottom, top.
void Frustum::setFrustumExtents(Real left, Real right, Real top, Real bottom) {
    mFrustumExtentsManuallySet = true;
    mLeft = left;
    mRight = right;
    mTop = top;
    mBottom = bottom;
    invalidateFrustum();
}

void Frustum::resetFrustumExtents() {
    mFrustumExtentsManuallySet = false;
    invalidateFrustum();
}

void Frustum::getFrustumExtents(Real& outleft, Real& outright, Real& outtop, Real& outbottom) const {
    updateFrustum();
    outleft = mLeft;
    outright = mRight;
    outtop = mTop;
    outbottom = mBottom;
}

void Frustum::setProjectionType(ProjectionType pt) {
    mProjType = pt;
    invalidateFrustum();
}

// The width is not stored but derived again as height × aspect. A 200 × 100 window is kept as
// height 100 and aspect 2, which yields half extents of 100 and 50.
void Frustum::setOrthoWindow(Real w, Real h) {
    mOrthoHeight = h;
    mAspect = w / h;
    invalidateFrustum();
}

void Frustum::setOrthoWindowHeight(Real h) {
    mOrthoHeight = h;
    invalidateFrustum();
}

void Frustum::setOrthoWindowWidth(Real w) {
    mOrthoHeight = w / mAspect;
    invalidateFrustum();
}

void Frustum::setCustomViewMatrix(bool enable, const Matrix4& viewMatrix) {
    mCustomViewMatrix = enable;
    if (enable) {
        ZORV_ASSERT(viewMatrix.isAffine(), "Frustum::setCustomViewMatrix: the view matrix must be affine");
        mViewMatrix = viewMatrix;
    }
    invalidateView();
}

// The matrix has to be invertible, since calcProjectionParameters reads the extents back from its
// inverse. While it is enabled, updateFrustumImpl leaves mProjMatrix alone, so an oblique near
// plane is not applied.
void Frustum::setCustomProjectionMatrix(bool enable, const Matrix4& projectionMatrix) {
    mCustomProjMatrix = enable;
    if (enable) mProjMatrix = projectionMatrix;
    invalidateFrustum();
}

const Matrix4& Frustum::getProjectionMatrix() const {
    updateFrustum();
    return mProjMatrix;
}

const Matrix4& Frustum::getProjectionMatrixRS() const {
    updateFrustum();
    return mProjMatrixRS;
}

const Matrix4& Frustum::getProjectionMatrixWithRSDepth() const {
    updateFrustum();
    return mProjMatrixRSDepth;
}

const Matrix4& Frustum::getViewMatrix() const {
    updateView();
    return mViewMatrix;
}

// The translation acts before the view, so the result maps a point p, given relative to
// relativePosition, to where the view puts p + relativePosition.
void Frustum::calcViewMatrixRelative(const Vector3& relativePosition, Matrix4& matToUpdate) const {
    matToUpdate = getViewMatrix() * Matrix4::getTrans(relativePosition);
}

const Plane* Frustum::getFrustumPlanes() const {
    updateFrustumPlanes();
    return mFrustumPlanes;
}

const Plane& Frustum::getFrustumPlane(unsigned short plane) const {
    updateFrustumPlanes();
    return mFrustumPlanes[plane];
}

bool Frustum::isVisible(const AxisAlignedBox& bound, FrustumPlane* culledBy) const {
    // Null and infinite boxes have no usable corners, so they are settled before frustumBoxVisible
    // reads the minimum and maximum.
    if (bound.isNull()) return false;
    if (bound.isInfinite()) return true;

    if (!cullPlanesCurrent()) return isVisibleUpdatingPlanes(bound, culledBy);
    return frustumBoxVisible(mCullPlanes, bound, culledBy);
}

bool Frustum::isVisibleUpdatingPlanes(const AxisAlignedBox& bound, FrustumPlane* culledBy) const {
    updateFrustumPlanesSlow();
    return frustumBoxVisible(mCullPlanes, bound, culledBy);
}

bool Frustum::isVisible(const Sphere& sphere, FrustumPlane* culledBy) const {
    updateFrustumPlanes();
    for (int plane = 0; plane < 6; ++plane) {
        if (plane == FRUSTUM_FAR && mFarDist == 0) continue;
        // Normals face inwards, so a negative distance is outside. With radius 2, a centre at −1
        // still reaches in and passes, while one at −3 is culled. This needs unit normals, which
        // updateFrustumPlanesImpl provides.
        if (mFrustumPlanes[plane].getDistance(sphere.getCenter()) < -sphere.getRadius()) {
            if (culledBy) *culledBy = static_cast<FrustumPlane>(plane);
            return false;
        }
    }
    return true;
}

bool Frustum::isVisible(const Vector3& vert, FrustumPlane* culledBy) const {
    updateFrustumPlanes();
    for (int plane = 0; plane < 6; ++plane) {
        if (plane == FRUSTUM_FAR && mFarDist == 0) continue;
        // Only the negative side rejects, so a point lying on a plane counts as visible.
        if (mFrustumPlanes[plane].getSide(vert) == Plane::NEGATIVE_SIDE) {
            if (culledBy) *culledBy = static_cast<FrustumPlane>(plane);
            return false;
        }
    }
    return true;
}

// Indices 0 to 3 are the near corners and 4 to 7 the far ones, both in the order right-top,
// left-top, left-bottom, right-bottom.
const Vector3* Frustum::getWorldSpaceCorners() const {
    updateWorldSpaceCorners();
    return mWorldSpaceCorners;
}

PlaneBoundedVolume Frustum::getPlaneBoundedVolume() {
    updateFrustumPlanes();
    PlaneBoundedVolume volume;
    volume.planes.push_back(mFrustumPlanes[FRUSTUM_NEAR]);
    volume.planes.push_back(mFrustumPlanes[FRUSTUM_FAR]);
    volume.planes.push_back(mFrustumPlanes[FRUSTUM_BOTTOM]);
    volume.planes.push_back(mFrustumPlanes[FRUSTUM_TOP]);
    volume.planes.push_back(mFrustumPlanes[FRUSTUM_LEFT]);
    volume.planes.push_back(mFrustumPlanes[FRUSTUM_RIGHT]);
    return volume;
}

bool Frustum::projectSphere(const Sphere& sphere, Real* left, Real* top, Real* right, Real* bottom) const {
    *left = *bottom = -1;
    *right = *top = 1;

    updateView();
    const Vector3 eye = mViewMatrix.transformAffine(sphere.getCenter());
    const Real r = sphere.getRadius();
    const Real rsq = r * r;
    // Behind the eye, or with the eye inside the sphere, the sphere may cover the whole screen.
    if (eye.z >= 0 || eye.squaredLength() <= rsq) return false;

    updateFrustum();
    // A plane through the eye with unit normal n = (nu, nz) in the (u, z) plane touches the sphere
    // when n·centre = r. With nz = (r − nu·cu) ÷ cz this is the quadratic
    //   (cu² + cz²)·nu² − 2·r·cu·nu + (r² − cz²) = 0.
    // The point of tangency is centre − r·n; where the plane meets the near plane gives the
    // screen edge once projected.
    auto tangents = [&](Real cu, bool horizontal, Real* lowEdge, Real* highEdge) {
        // Example with cu = 0, cz = −5, r = 3: a = 25, b = 0, c = −16, disc = 1600, so nu = ±0.8
        // and nz = −0.6. For nu = 0.8 the tangent point is (−2.4, −3.2) and nearU is −0.75 × near,
        // matching the slope −2.4 ÷ 3.2.
        const Real a = cu * cu + eye.z * eye.z;
        const Real b = -2 * r * cu;
        const Real c = rsq - eye.z * eye.z;
        const Real disc = b * b - 4 * a * c;
        // disc has the sign of cu² + cz² − r². If the eye lies within the sphere's circle in this
        // plane there is no tangent, and this axis keeps its full range.
        if (disc <= 0) return;
        const Real root = std::sqrt(disc);
        for (Real nu : {(-b + root) / (2 * a), (-b - root) / (2 * a)}) {
            // Here the tangent plane is z = 0, parallel to the near plane, and nearU would divide
            // by zero.
            if (nu == 0) continue;
            const Real nz = (r - nu * cu) / eye.z;
            const Real tangentZ = eye.z - r * nz;
            // A tangent point level with or behind the eye has no usable screen position, so that
            // edge stays at the screen border.
            if (tangentZ >= 0) continue;
            const Real tangentU = cu - r * nu;
            // On the near plane z = −near the plane nu·u + nz·z = 0 passes through u = nz·near ÷ nu.
            const Real nearU = nz * mNearDist / nu;
            const Vector3 onNear = horizontal ? Vector3(nearU, 0, -mNearDist) : Vector3(0, nearU, -mNearDist);
            const Vector3 ndc = mProjMatrix * onNear;
            const Real edge = horizontal ? ndc.x : ndc.y;
            // The tangent point's side of the centre tells which edge this root bounds. An edge
            // outside the screen changes nothing: 1.4 leaves the high edge at 1.
            if (tangentU > cu)
                *highEdge = std::min(*highEdge, edge);
            else
                *lowEdge = std::max(*lowEdge, edge);
        }
    };
    tangents(eye.x, true, left, right);
    tangents(eye.y, false, bottom, top);

    return *left != -1 || *top != 1 || *right != 1 || *bottom != -1;
}

void Frustum::enableReflection(const Plane& p) {
    mReflect = true;
    mLinkedReflectPlane = nullptr;
    mReflectPlane = p;
    mReflectMatrix = Math::buildReflectionMatrix(p);
    invalidateView();
}

// The pointer is kept but not owned, so p must outlive the link, and it cannot be null. Recording
// the plane lets followLinkedReflectionPlane rebuild the matrix only after a real change.
void Frustum::enableReflection(const MovablePlane* p) {
    mReflect = true;
    mLinkedReflectPlane = p;
    mReflectPlane = p->_getDerivedPlane();
    mLastLinkedReflectionPlane = mReflectPlane;
    mReflectMatrix = Math::buildReflectionMatrix(mReflectPlane);
    invalidateView();
}

// Polls the linked plane and rebuilds the reflection matrix when it has changed. Raising
// mRecalcView is enough, as updateViewImpl then marks clip planes and corners stale.
bool Frustum::followLinkedReflectionPlane() const {
    if (!mReflect || !mLinkedReflectPlane) return false;
    const Plane& derived = mLinkedReflectPlane->_getDerivedPlane();
    if (derived == mLastLinkedReflectionPlane) return false;
    mLastLinkedReflectionPlane = derived;
    mReflectPlane = derived;
    mReflectMatrix = Math::buildReflectionMatrix(derived);
    mRecalcView = true;
    return true;
}

// The caller must make sure that a plane is linked, as the pointer is not tested here.
// updateFrustumImpl marks the clip planes stale once the projection is rebuilt.
void Frustum::followLinkedObliquePlane() const {
    const Plane& derived = mLinkedObliqueProjPlane->_getDerivedPlane();
    if (derived == mLastLinkedObliqueProjPlane) return;
    mLastLinkedObliqueProjPlane = derived;
    mObliqueProjPlane = derived;
    mRecalcFrustum = true;
}

void Frustum::disableReflection() {
    mReflect = false;
    mLinkedReflectPlane = nullptr;
    invalidateView();
}

void Frustum::enableCustomNearClipPlane(const Plane& plane) {
    mObliqueDepthProjection = true;
    mLinkedObliqueProjPlane = nullptr;
    mObliqueProjPlane = plane;
    invalidateFrustum();
}

void Frustum::enableCustomNearClipPlane(const MovablePlane* plane) {
    mObliqueDepthProjection = true;
    mLinkedObliqueProjPlane = plane;
    mObliqueProjPlane = plane->_getDerivedPlane();
    mLastLinkedObliqueProjPlane = mObliqueProjPlane;
    invalidateFrustum();
}

void Frustum::disableCustomNearClipPlane() {
    mObliqueDepthProjection = false;
    mLinkedObliqueProjPlane = nullptr;
    invalidateFrustum();
}

void Frustum::invalidateFrustum() const {
    mCullPlanesCurrent = false;
    mRecalcFrustum = true;
    mRecalcFrustumPlanes = true;
    mRecalcWorldSpaceCorners = true;
    mRecalcVertexData = true;
}

// The projection is left valid here; with an oblique near plane, updateViewImpl raises
// mRecalcFrustum itself when it rebuilds the view.
void Frustum::invalidateView() const {
    mCullPlanesCurrent = false;
    mRecalcView = true;
    mRecalcFrustumPlanes = true;
    mRecalcWorldSpaceCorners = true;
}

void Frustum::setOrientationMode(OrientationMode) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Setting Frustrum orientation mode is not supported",
                "setOrientationMode");
}

OrientationMode Frustum::getOrientationMode() const {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Getting Frustrum orientation mode is not supported",
                "getOrientationMode");
}

const String& Frustum::getMovableType() const {
    static const String type = "Frustum";
    return type;
}

uint32 Frustum::getTypeFlags() const { return SceneManager::FRUSTUM_TYPE_MASK; }

const AxisAlignedBox& Frustum::getBoundingBox() const {
    updateFrustum();
    return mBoundingBox;
}

Real Frustum::getBoundingRadius() const { return mFarDist == 0 ? kInfiniteFarStandIn : mFarDist; }

void Frustum::_updateRenderQueue(RenderQueue* /*queue*/) {
    // The debug lines need vertex buffers and a material; nothing is drawn until those exist.
}

void Frustum::_notifyCurrentCamera(Camera* cam) {
    // The bounds used by the visibility search come from the projection.
    updateFrustum();
    MovableObject::_notifyCurrentCamera(cam);
}

void Frustum::_notifyAttached(Node* parent, bool isTagPoint) {
    MovableObject::_notifyAttached(parent, isTagPoint);
    invalidateView();
}

void Frustum::visitRenderables(Renderable::Visitor* /*visitor*/, bool /*debugRenderables*/) {
    // No renderable until the debug lines can be drawn (see `_updateRenderQueue`).
}

// Takes the window extents from the first source that applies: custom matrix, manual extents, then
// field of view or orthographic size. Only the computed extents are written to mLeft and its
// siblings; the other two cases return early and leave those members alone.
void Frustum::calcProjectionParameters(Real& left, Real& right, Real& bottom, Real& top) const {
    if (mCustomProjMatrix) {
        // Read the extents back from the caller's matrix.
        const Matrix4 invProj = mProjMatrix.inverse();
        const Vector3 topLeft = invProj * Vector3(Real(-0.5), Real(0.5), 0);
        const Vector3 bottomRight = invProj * Vector3(Real(0.5), Real(-0.5), 0);
        left = topLeft.x;
        top = topLeft.y;
        right = bottomRight.x;
        bottom = bottomRight.y;
        return;
    }
    if (mFrustumExtentsManuallySet) {
        left = mLeft;
        right = mRight;
        top = mTop;
        bottom = mBottom;
        return;
    }
    if (mProjType == PROJECTION_PERSPECTIVE) {
        // With a 90-degree angle, aspect 2 and near 1, the half height is 1 and the half width 2.
        // An offset x of 0.5 at focal length 1 moves left and right from −2 and 2 to −1.5 and 2.5.
        const Real tanThetaY = std::tan(mFOVy.valueRadians() * Real(0.5));
        const Real tanThetaX = tanThetaY * mAspect;
        const Real nearFocal = mNearDist / mFocalLength;
        const Real offsetX = mFrustumOffset.x * nearFocal;
        const Real offsetY = mFrustumOffset.y * nearFocal;
        const Real halfWidth = tanThetaX * mNearDist;
        const Real halfHeight = tanThetaY * mNearDist;
        left = -halfWidth + offsetX;
        right = halfWidth + offsetX;
        bottom = -halfHeight + offsetY;
        top = halfHeight + offsetY;
    } else {
        // The frustum offset does not shift an orthographic window.
        const Real halfWidth = mOrthoHeight * mAspect * Real(0.5);
        const Real halfHeight = mOrthoHeight * Real(0.5);
        left = -halfWidth;
        right = halfWidth;
        bottom = -halfHeight;
        top = halfHeight;
    }
    mLeft = left;
    mRight = right;
    mTop = top;
    mBottom = bottom;
}

void Frustum::updateFrustumImpl() const {
    Real left, right, bottom, top;
    calcProjectionParameters(left, right, bottom, top);

    if (!mCustomProjMatrix) {
        const Real invW = 1 / (right - left);
        const Real invH = 1 / (top - bottom);
        const Real invD = 1 / (mFarDist - mNearDist);
        mProjMatrix = Matrix4::ZERO;
        if (mProjType == PROJECTION_PERSPECTIVE) {
            Real q, qn;
            if (mFarDist == 0) {
                // Infinite far plane: the depth tends to 1 − adjust instead of reaching 1.
                q = INFINITE_FAR_PLANE_ADJUST - 1;
                // Chosen so that the near plane still lands on depth −1: at z = −near, clip z is
                // near × (1 − adjust) + near × (adjust − 2) = −near, and w is near.
                qn = mNearDist * (INFINITE_FAR_PLANE_ADJUST - 2);
            } else {
                // Near 1 and far 3 give q = −2 and qn = −3. At z = −1 the depth is (2 − 3) ÷ 1 =
                // −1, and at z = −3 it is (6 − 3) ÷ 3 = 1.
                q = -(mFarDist + mNearDist) * invD;
                qn = -2 * (mFarDist * mNearDist) * invD;
            }
            mProjMatrix[0][0] = 2 * mNearDist * invW;
            mProjMatrix[0][2] = (right + left) * invW;
            mProjMatrix[1][1] = 2 * mNearDist * invH;
            mProjMatrix[1][2] = (top + bottom) * invH;
            mProjMatrix[2][2] = q;
            mProjMatrix[2][3] = qn;
            mProjMatrix[3][2] = -1;

            if (mObliqueDepthProjection) {
                // Replace the near plane by the clip plane (in view space) while keeping the far
                // plane as close to the original as the oblique plane allows.
                updateView();
                const Plane plane = mViewMatrix * mObliqueProjPlane;
                // qVec is the view-space point of the clip-space corner opposite the clip plane,
                // through which the adjusted far plane has to pass.
                const Vector4 qVec((Math::Sign(plane.normal.x) + mProjMatrix[0][2]) / mProjMatrix[0][0],
                                   (Math::Sign(plane.normal.y) + mProjMatrix[1][2]) / mProjMatrix[1][1], -1,
                                   (1 + mProjMatrix[2][2]) / mProjMatrix[2][3]);
                const Vector4 clipPlane(plane.normal.x, plane.normal.y, plane.normal.z, plane.d);
                // The scale makes c · qVec equal 2. The new far plane is 2 × row 3 − c, and row 3
                // · qVec is 1, so that plane passes through qVec.
                const Vector4 c = clipPlane * (2 / clipPlane.dotProduct(qVec));
                mProjMatrix[2][0] = c.x;
                mProjMatrix[2][1] = c.y;
                // updateFrustumPlanesImpl takes the near plane as row 3 + row 2. For that sum to
                // be c, row 2 must be c − row 3, and row 3 is (0, 0, −1, 0), hence the + 1.
                mProjMatrix[2][2] = c.z + 1;
                mProjMatrix[2][3] = c.w;
            }
        } else {
            Real q, qn;
            if (mFarDist == 0) {
                q = -INFINITE_FAR_PLANE_ADJUST / mNearDist;
                qn = -INFINITE_FAR_PLANE_ADJUST - 1;
            } else {
                // Near 1 and far 3 give q = −1 and qn = −2, so z = −1 maps to −1 and z = −3 to 1;
                // w stays 1.
                q = -2 * invD;
                qn = -(mFarDist + mNearDist) * invD;
            }
            mProjMatrix[0][0] = 2 * invW;
            // An off-centre window is a constant shift here, so it sits in the translation column;
            // in perspective it grows with depth and sits in the z column.
            mProjMatrix[0][3] = -(right + left) * invW;
            mProjMatrix[1][1] = 2 * invH;
            mProjMatrix[1][3] = -(top + bottom) * invH;
            mProjMatrix[2][2] = q;
            mProjMatrix[2][3] = qn;
            mProjMatrix[3][3] = 1;
        }
    }

    convertProjectionForRenderSystem();

    const Real farDist = (mFarDist == 0) ? kInfiniteFarStandIn : mFarDist;
    Vector3 vmin(left, bottom, -farDist);
    Vector3 vmax(right, top, 0);
    if (mCustomProjMatrix) {
        // A custom matrix may give the extents in either order.
        const Vector3 tmp = vmin;
        vmin.makeFloor(vmax);
        vmax.makeCeil(tmp);
    }
    if (mProjType == PROJECTION_PERSPECTIVE) {
        // The window grows in proportion to distance: with near 1, far 100 and right 2, the far
        // edge is at 200. Floor and ceiling keep the near window inside the bounds even when it
        // lies wholly to one side of the axis.
        const Real ratio = farDist / mNearDist;
        vmin.makeFloor(Vector3(left, bottom, -farDist) * ratio);
        vmax.makeCeil(Vector3(right, top, 0) * ratio);
    }
    mBoundingBox.setExtents(vmin, vmax);

    mRecalcFrustum = false;
    mRecalcFrustumPlanes = true;
    mCullPlanesCurrent = false;
}

void Frustum::convertProjectionForRenderSystem() const {
    Root* root = Root::getSingletonPtr();
    RenderSystem* renderSystem = root ? root->getRenderSystem() : nullptr;
    if (renderSystem) {
        renderSystem->_convertProjectionMatrix(mProjMatrix, mProjMatrixRS);
        renderSystem->_convertProjectionMatrix(mProjMatrix, mProjMatrixRSDepth, true);
    } else {
        // Without a render system the engine's own form (depth −1..1) is the only form.
        mProjMatrixRS = mProjMatrix;
        mProjMatrixRSDepth = mProjMatrix;
    }
}

void Frustum::updateViewImpl() const {
    if (!mCustomViewMatrix) {
        mViewMatrix =
            Math::makeViewMatrix(getPositionForViewUpdate(), getOrientationForViewUpdate(), mReflect ? &mReflectMatrix : nullptr);
    }
    mRecalcView = false;
    mRecalcFrustumPlanes = true;
    mCullPlanesCurrent = false;
    mRecalcWorldSpaceCorners = true;
    // The oblique near plane is given in world space, so it moves in view space with the view.
    if (mObliqueDepthProjection) mRecalcFrustum = true;
}

void Frustum::updateFrustumPlanesImpl() const {
    // Inside means −w ≤ x ≤ w in clip space. So w + x ≥ 0, row 3 plus row 0, is the left plane and
    // w − x ≥ 0 the right one; rows 1 and 2 work likewise. Normals therefore face inwards, and the
    // planes are in world space because combo includes the view.
    const Matrix4 combo = mProjMatrix * mViewMatrix;
    auto fromRows = [&combo](int row, Real sign) {
        return Plane(combo[3][0] + sign * combo[row][0], combo[3][1] + sign * combo[row][1],
                     combo[3][2] + sign * combo[row][2], combo[3][3] + sign * combo[row][3]);
    };
    mFrustumPlanes[FRUSTUM_NEAR] = fromRows(2, 1);
    mFrustumPlanes[FRUSTUM_FAR] = fromRows(2, -1);
    mFrustumPlanes[FRUSTUM_LEFT] = fromRows(0, 1);
    mFrustumPlanes[FRUSTUM_RIGHT] = fromRows(0, -1);
    mFrustumPlanes[FRUSTUM_TOP] = fromRows(1, -1);
    mFrustumPlanes[FRUSTUM_BOTTOM] = fromRows(1, 1);
    for (Plane& p : mFrustumPlanes) p.normalise();
    // Lanes past the six planes, and an infinite far plane, accept everything.
    for (int i = 0; i < 8; ++i) {
        mCullPlanes[0][i] = mCullPlanes[1][i] = mCullPlanes[2][i] = 0;
        mCullPlanes[3][i] = 1;
    }
    // Index i is a FrustumPlane value. frustumBoxVisible casts the bit number back to that enum,
    // so the lane order has to match it.
    for (int i = 0; i < 6; ++i) {
        if (i == FRUSTUM_FAR && mFarDist == 0) continue;
        mCullPlanes[0][i] = mFrustumPlanes[i].normal.x;
        mCullPlanes[1][i] = mFrustumPlanes[i].normal.y;
        mCullPlanes[2][i] = mFrustumPlanes[i].normal.z;
        mCullPlanes[3][i] = mFrustumPlanes[i].d;
    }
    mRecalcFrustumPlanes = false;
}

void Frustum::updateFrustumPlanesSlow() const {
    // The view comes first: rebuilding it can mark the projection stale when an oblique near plane
    // is in use, and the planes need both matrices.
    updateView();
    updateFrustum();
    if (mRecalcFrustumPlanes) updateFrustumPlanesImpl();
    // The view has just taken the node's transform, so it is current as of this version.
    mLastParentTransformVersion = mParentNode ? mParentNode->_getDerivedTransformVersion() : 0;
    // A linked plane is noticed only by polling, so while one is set the lanes are not marked
    // current and the update calls are not skipped.
    mCullPlanesCurrent = !mRecalcView && !mRecalcFrustum && !mRecalcFrustumPlanes && !mLinkedReflectPlane &&
                         !mLinkedObliqueProjPlane;
}

void Frustum::updateWorldSpaceCornersImpl() const {
    const Matrix4 eyeToWorld = mViewMatrix.inverseAffine();

    Real nearLeft, nearRight, nearBottom, nearTop;
    calcProjectionParameters(nearLeft, nearRight, nearBottom, nearTop);
    const Real farDist = (mFarDist == 0) ? kInfiniteFarStandIn : mFarDist;
    // Perspective edges spread from the eye, so the near extents scale by far ÷ near; an
    // orthographic volume keeps the same cross-section.
    const Real ratio = (mProjType == PROJECTION_PERSPECTIVE) ? farDist / mNearDist : 1;
    const Real farLeft = nearLeft * ratio;
    const Real farRight = nearRight * ratio;
    const Real farBottom = nearBottom * ratio;
    const Real farTop = nearTop * ratio;

    mWorldSpaceCorners[0] = eyeToWorld.transformAffine(Vector3(nearRight, nearTop, -mNearDist));
    mWorldSpaceCorners[1] = eyeToWorld.transformAffine(Vector3(nearLeft, nearTop, -mNearDist));
    mWorldSpaceCorners[2] = eyeToWorld.transformAffine(Vector3(nearLeft, nearBottom, -mNearDist));
    mWorldSpaceCorners[3] = eyeToWorld.transformAffine(Vector3(nearRight, nearBottom, -mNearDist));
    mWorldSpaceCorners[4] = eyeToWorld.transformAffine(Vector3(farRight, farTop, -farDist));
    mWorldSpaceCorners[5] = eyeToWorld.transformAffine(Vector3(farLeft, farTop, -farDist));
    mWorldSpaceCorners[6] = eyeToWorld.transformAffine(Vector3(farLeft, farBottom, -farDist));
    mWorldSpaceCorners[7] = eyeToWorld.transformAffine(Vector3(farRight, farBottom, -farDist));

    mRecalcWorldSpaceCorners = false;
}

bool Frustum::isViewOutOfDate() const {
    // Besides answering, this records the parent's transform and raises mRecalcView when it
    // differs. Testing mRecalcView first stores the transform even when the view was already
    // stale, so the same movement does not trigger a second rebuild later.
    if (mParentNode) {
        const Quaternion& orientation = mParentNode->_getDerivedOrientation();
        const Vector3& position = mParentNode->_getDerivedPosition();
        if (mRecalcView || orientation != mLastParentOrientation || position != mLastParentPosition) {
            mLastParentOrientation = orientation;
            mLastParentPosition = position;
            mRecalcView = true;
        }
    }
    followLinkedReflectionPlane();
    return mRecalcView;
}

} // namespace Zorv
