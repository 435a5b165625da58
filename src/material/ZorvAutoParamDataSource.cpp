/*
 * Supplies the matrices, camera, light, fog, shadow, time and viewport values that GPU program
 * parameters are filled from. Setters record the current renderable, camera, lights, projectors,
 * target and so on, and mark derived values stale. Getters rebuild a stale matrix on request by
 * calling the getters it is built from, so one request can pull a chain from world and view up to
 * an inverse world-view-projection. The getters are const yet write these caches, so sharing an
 * instance between threads needs outside locking. Set the camera before passing explicit world
 * matrices, because a camera change discards them.
 */
#include "ZorvAutoParamDataSource.h"

#include <cmath>
#include <vector>

#include "ZorvCamera.h"
#include "ZorvFrustum.h"
#include "ZorvMath.h"
#include "ZorvQuaternion.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvRenderable.h"
#include "ZorvRoot.h"
#include "ZorvViewport.h"
#include "ZorvVisibleObjectsBoundsInfo.h"

namespace Zorv {

namespace {

const Matrix4 kClipToImage(0.5f, 0, 0, 0.5f, 0, -0.5f, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1);
// Laid out as minimum, maximum, range and inverse range. The last entry is 0 rather than 1/100000,
// so a depth scaled by it comes out as 0.
const Vector4 kNoDepthRange(0, 100000, 100000, 0);

// Asks for the singleton pointer and tests it, so callers get null instead of a failure when no
// root exists yet.
RenderSystem* activeRenderSystem() {
    Root* root = Root::getSingletonPtr();
    return root ? root->getRenderSystem() : nullptr;
}

} // namespace

// The blank light stands in for any light index past the end of the list. It is black, so a
// program that reads more lights than are present adds nothing for the extra ones.
AutoParamDataSource::AutoParamDataSource() : mBlankLight() {
    mBlankLight.setDiffuseColour(ColourValue::Black);
    mBlankLight.setSpecularColour(ColourValue::Black);
    mBlankLight.setAttenuation(0, 1, 0, 0);
    // The per-projector arrays start stale and without a projector, so no slot can return a matrix
    // that has not been computed.
    for (size_t i = 0; i < MAX_PROJECTORS; ++i) {
        mTextureViewProjMatrixDirty[i] = true;
        mTextureWorldViewProjMatrixDirty[i] = true;
        mSpotlightViewProjMatrixDirty[i] = true;
        mSpotlightWorldViewProjMatrixDirty[i] = true;
        mShadowCamDepthRangesDirty[i] = true;
        mCurrentTextureProjector[i] = nullptr;
    }
}

AutoParamDataSource::~AutoParamDataSource() = default;

// ---- setters ------------------------------------------------------------------------------------

void AutoParamDataSource::setCurrentRenderable(const Renderable* rend) {
    // Just the pointer is kept here. The transforms are read when a getter first needs them, so
    // the renderable must stay alive until then.
    mCurrentRenderable = rend;
    mWorldMatrixDirty = true;
    // Identity view or projection is the renderable's choice.
    mViewMatrixDirty = mProjMatrixDirty = true;
    // These three depend on the view or projection but not on the world matrix, so
    // dirtyWorldDerived does not cover them.
    mInverseViewMatrixDirty = mInverseTransposeViewMatrixDirty = mViewProjMatrixDirty = true;
    dirtyWorldDerived();
}

// Marks what follows from the world matrix, but leaves mWorldMatrixDirty alone so that
// setWorldMatrices can clear that flag and still call this. It also marks the inverse projection
// and inverse view-projection, which setCurrentRenderable relies on after it has marked the
// projection stale.
void AutoParamDataSource::dirtyWorldDerived() {
    mWorldViewMatrixDirty = mWorldViewProjMatrixDirty = true;
    mInverseWorldMatrixDirty = mInverseWorldViewMatrixDirty = true;
    mInverseTransposeWorldMatrixDirty = mInverseTransposeWorldViewMatrixDirty = true;
    mCameraPositionObjectSpaceDirty = mLodCameraPositionObjectSpaceDirty = true;
    mInverseProjectionDirty = mInverseViewProjDirty = mInverseWorldViewProjDirty = mTransposeDirty = true;
    for (size_t i = 0; i < MAX_PROJECTORS; ++i) {
        mTextureWorldViewProjMatrixDirty[i] = true;
        mSpotlightWorldViewProjMatrixDirty[i] = true;
    }
}

// Replaces the renderable's own transforms with the caller's, copying them so that the array may
// be released afterwards. Call it after setCurrentRenderable and setCurrentCamera: both mark the
// world matrices stale, and the next getter would then read the renderable again. Matrices beyond
// MAX_WORLD_MATRICES are dropped.
void AutoParamDataSource::setWorldMatrices(const Matrix4* m, size_t count) {
    mWorldMatrixCount = std::min(count, MAX_WORLD_MATRICES);
    for (size_t i = 0; i < mWorldMatrixCount; ++i) {
        mWorldMatrix[i] = m[i];
        // Uses the camera position recorded by the last setCurrentCamera, which is another reason
        // for the camera to be set first.
        if (mCameraRelativeRendering) mWorldMatrix[i].setTrans(mWorldMatrix[i].getTrans() - mCameraRelativePosition);
    }
    mWorldMatrixArray = mWorldMatrix;
    // Clearing the flag is what stops ensureWorldMatrices from overwriting these matrices with the
    // renderable's.
    mWorldMatrixDirty = false;
    dirtyWorldDerived();
}

// Takes the camera's position once, at the time of the call. If the camera moves afterwards, call
// this again, or the cached view and the camera-relative offset keep describing the old place.
void AutoParamDataSource::setCurrentCamera(const Camera* cam, bool useCameraRelative) {
    mCurrentCamera = cam;
    mCameraRelativeRendering = useCameraRelative;
    mCameraRelativePosition = cam ? cam->getDerivedPosition() : Vector3::ZERO;
    mViewMatrixDirty = mProjMatrixDirty = true;
    mWorldViewMatrixDirty = mViewProjMatrixDirty = mWorldViewProjMatrixDirty = true;
    mInverseViewMatrixDirty = mInverseWorldViewMatrixDirty = true;
    mInverseTransposeWorldViewMatrixDirty = mInverseTransposeViewMatrixDirty = true;
    mCameraPositionObjectSpaceDirty = mCameraPositionDirty = true;
    mLodCameraPositionObjectSpaceDirty = mLodCameraPositionDirty = true;
    mInverseProjectionDirty = mInverseViewProjDirty = mInverseWorldViewProjDirty = mTransposeDirty = true;
    // Forces the depth range to be read again from the bounds info, whose contents may have
    // changed since it was cached.
    mSceneDepthRangeDirty = true;
    // World matrices are relative to the camera when it renders camera-relative.
    mWorldMatrixDirty = true;
    mInverseWorldMatrixDirty = mInverseTransposeWorldMatrixDirty = true;
    // Projector matrices have the camera position folded in when rendering is camera-relative, and
    // spotlight matrices also take their near distance from the camera.
    for (size_t i = 0; i < MAX_PROJECTORS; ++i) {
        mTextureViewProjMatrixDirty[i] = mTextureWorldViewProjMatrixDirty[i] = true;
        mSpotlightViewProjMatrixDirty[i] = mSpotlightWorldViewProjMatrixDirty[i] = true;
    }
}

// Spotlight matrices are the one light value cached here; colours, positions and the rest are read
// from the light on each request. If a spotlight moves or changes its angle, set the list again to
// have its matrix rebuilt.
void AutoParamDataSource::setCurrentLightList(const LightList* ll) {
    mCurrentLightList = ll;
    for (size_t i = 0; i < MAX_PROJECTORS; ++i) {
        mSpotlightViewProjMatrixDirty[i] = true;
        mSpotlightWorldViewProjMatrixDirty[i] = true;
    }
}

// An index past the last slot is ignored. A null projector is accepted and makes the matching
// getters return identity.
void AutoParamDataSource::setTextureProjector(const Frustum* frust, size_t index) {
    if (index >= MAX_PROJECTORS) return;
    mCurrentTextureProjector[index] = frust;
    mTextureViewProjMatrixDirty[index] = true;
    mTextureWorldViewProjMatrixDirty[index] = true;
    mShadowCamDepthRangesDirty[index] = true;
}

void AutoParamDataSource::setCurrentRenderTarget(const RenderTarget* target) {
    mCurrentRenderTarget = target;
    // Projection rows depend on whether the target flips.
    mProjMatrixDirty = mViewProjMatrixDirty = mWorldViewProjMatrixDirty = true;
    mInverseProjectionDirty = mInverseViewProjDirty = mInverseWorldViewProjDirty = mTransposeDirty = true;
}

// Viewport values are computed on each request, so there is no flag to set.
void AutoParamDataSource::setCurrentViewport(const Viewport* viewport) { mCurrentViewport = viewport; }

void AutoParamDataSource::setShadowDirLightExtrusionDistance(Real dist) { mDirLightExtrusionDistance = dist; }

// The info is held by pointer and its values are cached at the first request for the depth range.
// Call this again after the bounds have been updated, even with the same pointer.
void AutoParamDataSource::setMainCamBoundsInfo(VisibleObjectsBoundsInfo* info) {
    mMainCamBoundsInfo = info;
    mSceneDepthRangeDirty = true;
}

void AutoParamDataSource::setCurrentSceneManager(const SceneManager* sm) { mCurrentSceneManager = sm; }

// Surface and texture values are read straight from the pass when asked for, so switching passes
// makes no cached value stale.
void AutoParamDataSource::setCurrentPass(const Pass* pass) { mCurrentPass = pass; }

void AutoParamDataSource::setAmbientLightColour(const ColourValue& ambient) { mAmbientLight = ambient; }

// Packs density, start, end and the inverse of the linear span, so a shader can multiply instead
// of divide. With start 10 and end 60 the last entry is 1/50 = 0.02. Equal start and end give 0
// there, which avoids a division by zero. The fog mode is not stored.
void AutoParamDataSource::setFog(FogMode, const ColourValue& colour, Real expDensity, Real linearStart,
                                 Real linearEnd) {
    mFogColour = colour;
    mFogParams = Vector4(expDensity, linearStart, linearEnd,
                         linearEnd != linearStart ? 1.0f / (linearEnd - linearStart) : 0.0f);
}

void AutoParamDataSource::setPassNumber(int passNumber) { mPassNumber = passNumber; }

// These values are used while there is no controller manager; once one exists, getTime and
// getFrameTime read its clock instead.
void AutoParamDataSource::setTimeValues(Real elapsedTime, Real frameTime) {
    mElapsedTime = elapsedTime;
    mFrameTime = frameTime;
}

// ---- world, view and projection -----------------------------------------------------------------

void AutoParamDataSource::ensureWorldMatrices() const {
    // The flag is also clear after setWorldMatrices, and this return is what preserves the
    // caller's matrices.
    if (!mWorldMatrixDirty) return;
    mWorldMatrixCount = 0;
    if (mCurrentRenderable) {
        const size_t n = mCurrentRenderable->getNumWorldTransforms();
        if (n <= MAX_WORLD_MATRICES) {
            mCurrentRenderable->getWorldTransforms(mWorldMatrix);
            mWorldMatrixCount = n;
        } else {
            // Never let a renderable write past the cache.
            std::vector<Matrix4> all(n);
            // The renderable writes as many matrices as it reports, so a larger set goes into a
            // temporary of that size and just the leading MAX_WORLD_MATRICES are kept.
            mCurrentRenderable->getWorldTransforms(all.data());
            for (size_t i = 0; i < MAX_WORLD_MATRICES; ++i) mWorldMatrix[i] = all[i];
            mWorldMatrixCount = MAX_WORLD_MATRICES;
        }
        // Moves the world so that the camera sits at its origin, which keeps translations small
        // and saves float precision far from the origin. An object at x = 1005 seen from a camera
        // at x = 1000 gets the translation 5.
        if (mCameraRelativeRendering)
            for (size_t i = 0; i < mWorldMatrixCount; ++i)
                mWorldMatrix[i].setTrans(mWorldMatrix[i].getTrans() - mCameraRelativePosition);
    }
    // Reached with no renderable, or with one that reports no transforms. Slot 0 must hold a valid
    // matrix because getWorldMatrix reads it without looking at the count.
    if (mWorldMatrixCount == 0) {
        mWorldMatrix[0] = Matrix4::IDENTITY;
        mWorldMatrixCount = 1;
    }
    mWorldMatrixArray = mWorldMatrix;
    mWorldMatrixDirty = false;
}

const Matrix4& AutoParamDataSource::getWorldMatrix() const {
    ensureWorldMatrices();
    return mWorldMatrixArray[0];
}

const Matrix4* AutoParamDataSource::getWorldMatrixArray() const {
    ensureWorldMatrices();
    return mWorldMatrixArray;
}

size_t AutoParamDataSource::getWorldMatrixCount() const {
    ensureWorldMatrices();
    return mWorldMatrixCount;
}

const Matrix4& AutoParamDataSource::getViewMatrix() const {
    if (mViewMatrixDirty) {
        // Without a camera the view is identity too, so the matrices derived from it stay defined.
        if ((mCurrentRenderable && mCurrentRenderable->getUseIdentityView()) || !mCurrentCamera) {
            mViewMatrix = Matrix4::IDENTITY;
        } else {
            mViewMatrix = mCurrentCamera->getViewMatrix(true);
            // The camera position has already been subtracted from the world matrices. Keeping the
            // view's translation would subtract it a second time, so rotation is all that remains.
            if (mCameraRelativeRendering) mViewMatrix.setTrans(Vector3::ZERO);
        }
        mViewMatrixDirty = false;
    }
    return mViewMatrix;
}

// Without a render system there is no API-specific form to convert to, and the matrix is passed
// through unchanged.
void AutoParamDataSource::convertProjection(const Matrix4& in, Matrix4& out, bool forGpuProgram) const {
    if (RenderSystem* rs = activeRenderSystem())
        rs->_convertProjectionMatrix(in, out, forGpuProgram);
    else
        out = in;
}

const Matrix4& AutoParamDataSource::getProjectionMatrix() const {
    if (mProjMatrixDirty) {
        // Identity still goes through the conversion, so that its depth follows the render
        // system's convention, as the camera's projection does.
        if ((mCurrentRenderable && mCurrentRenderable->getUseIdentityProjection()) || !mCurrentCamera)
            convertProjection(Matrix4::IDENTITY, mProjectionMatrix, true);
        else
            mProjectionMatrix = mCurrentCamera->getProjectionMatrixWithRSDepth();
        // Negating row 1 turns the clip-space y upside down: a point at y = 0.5 lands at y = -0.5.
        // It is done on the cached copy after either branch, so identity projections are flipped
        // as well and the camera's own matrix is untouched.
        if (mCurrentRenderTarget && mCurrentRenderTarget->requiresTextureFlipping()) {
            for (size_t c = 0; c < 4; ++c) mProjectionMatrix[1][c] = -mProjectionMatrix[1][c];
        }
        mProjMatrixDirty = false;
    }
    return mProjectionMatrix;
}

// The world matrix is on the right and so acts first, taking object space to world space and then
// to view space. With several world matrices this uses the first one.
const Matrix4& AutoParamDataSource::getWorldViewMatrix() const {
    if (mWorldViewMatrixDirty) {
        mWorldViewMatrix = getViewMatrix().concatenateAffine(getWorldMatrix());
        mWorldViewMatrixDirty = false;
    }
    return mWorldViewMatrix;
}

const Matrix4& AutoParamDataSource::getViewProjectionMatrix() const {
    if (mViewProjMatrixDirty) {
        // The flip and the camera-relative adjustments are already in these two factors, so
        // nothing further is applied here or in the matrices built on this one.
        mViewProjMatrix = getProjectionMatrix() * getViewMatrix();
        mViewProjMatrixDirty = false;
    }
    return mViewProjMatrix;
}

const Matrix4& AutoParamDataSource::getWorldViewProjMatrix() const {
    if (mWorldViewProjMatrixDirty) {
        // Starts from the cached world-view matrix, so a request for both forms multiplies world
        // by view once.
        mWorldViewProjMatrix = getProjectionMatrix() * getWorldViewMatrix();
        mWorldViewProjMatrixDirty = false;
    }
    return mWorldViewProjMatrix;
}

const Matrix4& AutoParamDataSource::getInverseWorldMatrix() const {
    if (mInverseWorldMatrixDirty) {
        // The affine inverse suits a matrix whose last row is 0, 0, 0, 1. A renderable that
        // supplies a projective world matrix would break that assumption.
        mInverseWorldMatrix = getWorldMatrix().inverseAffine();
        mInverseWorldMatrixDirty = false;
    }
    return mInverseWorldMatrix;
}

const Matrix4& AutoParamDataSource::getInverseWorldViewMatrix() const {
    if (mInverseWorldViewMatrixDirty) {
        mInverseWorldViewMatrix = getWorldViewMatrix().inverseAffine();
        mInverseWorldViewMatrixDirty = false;
    }
    return mInverseWorldViewMatrix;
}

const Matrix4& AutoParamDataSource::getInverseViewMatrix() const {
    if (mInverseViewMatrixDirty) {
        mInverseViewMatrix = getViewMatrix().inverseAffine();
        mInverseViewMatrixDirty = false;
    }
    return mInverseViewMatrix;
}

const Matrix4& AutoParamDataSource::getInverseTransposeWorldMatrix() const {
    if (mInverseTransposeWorldMatrixDirty) {
        // The inverse transpose keeps normals perpendicular to their surface under non-uniform
        // scaling, where the plain world matrix would tilt them.
        mInverseTransposeWorldMatrix = getInverseWorldMatrix().transpose();
        mInverseTransposeWorldMatrixDirty = false;
    }
    return mInverseTransposeWorldMatrix;
}

const Matrix4& AutoParamDataSource::getInverseTransposeWorldViewMatrix() const {
    if (mInverseTransposeWorldViewMatrixDirty) {
        mInverseTransposeWorldViewMatrix = getInverseWorldViewMatrix().transpose();
        mInverseTransposeWorldViewMatrixDirty = false;
    }
    return mInverseTransposeWorldViewMatrix;
}

const Matrix4& AutoParamDataSource::getInverseTransposeViewMatrix() const {
    if (mInverseTransposeViewMatrixDirty) {
        mInverseTransposeViewMatrix = getInverseViewMatrix().transpose();
        mInverseTransposeViewMatrixDirty = false;
    }
    return mInverseTransposeViewMatrix;
}

const Matrix4& AutoParamDataSource::getInverseProjectionMatrix() const {
    if (mInverseProjectionDirty) {
        // Needs the general inverse: a perspective projection has a last row other than 0, 0, 0,
        // 1, so the affine shortcut would give a wrong result. The same goes for the two products
        // below that contain the projection.
        mInverseProjectionMatrix = getProjectionMatrix().inverse();
        mInverseProjectionDirty = false;
    }
    return mInverseProjectionMatrix;
}

const Matrix4& AutoParamDataSource::getInverseViewProjMatrix() const {
    if (mInverseViewProjDirty) {
        mInverseViewProjMatrix = getViewProjectionMatrix().inverse();
        mInverseViewProjDirty = false;
    }
    return mInverseViewProjMatrix;
}

const Matrix4& AutoParamDataSource::getInverseWorldViewProjMatrix() const {
    if (mInverseWorldViewProjDirty) {
        mInverseWorldViewProjMatrix = getWorldViewProjMatrix().inverse();
        mInverseWorldViewProjDirty = false;
    }
    return mInverseWorldViewProjMatrix;
}

// The transposed forms are cheap: recomputed on each request rather than tracked.
const Matrix4& AutoParamDataSource::getTransposeWorldMatrix() const {
    // The returned reference names a member that the next call to this getter overwrites. Copy the
    // matrix if it has to outlast a change of renderable or camera.
    mTransposeWorldMatrix = getWorldMatrix().transpose();
    return mTransposeWorldMatrix;
}

const Matrix4& AutoParamDataSource::getTransposeViewMatrix() const {
    mTransposeViewMatrix = getViewMatrix().transpose();
    return mTransposeViewMatrix;
}

const Matrix4& AutoParamDataSource::getTransposeProjectionMatrix() const {
    mTransposeProjectionMatrix = getProjectionMatrix().transpose();
    return mTransposeProjectionMatrix;
}

const Matrix4& AutoParamDataSource::getTransposeViewProjMatrix() const {
    mTransposeViewProjMatrix = getViewProjectionMatrix().transpose();
    return mTransposeViewProjMatrix;
}

const Matrix4& AutoParamDataSource::getTransposeWorldViewMatrix() const {
    mTransposeWorldViewMatrix = getWorldViewMatrix().transpose();
    return mTransposeWorldViewMatrix;
}

const Matrix4& AutoParamDataSource::getTransposeWorldViewProjMatrix() const {
    mTransposeWorldViewProjMatrix = getWorldViewProjMatrix().transpose();
    return mTransposeWorldViewProjMatrix;
}

// The costly step, the inverse, comes from its own cached getter; just the transpose is repeated
// on each call.
const Matrix4& AutoParamDataSource::getInverseTransposeProjectionMatrix() const {
    mInverseTransposeProjectionMatrix = getInverseProjectionMatrix().transpose();
    return mInverseTransposeProjectionMatrix;
}

const Matrix4& AutoParamDataSource::getInverseTransposeViewProjMatrix() const {
    mInverseTransposeViewProjMatrix = getInverseViewProjMatrix().transpose();
    return mInverseTransposeViewProjMatrix;
}

const Matrix4& AutoParamDataSource::getInverseTransposeWorldViewProjMatrix() const {
    mInverseTransposeWorldViewProjMatrix = getInverseWorldViewProjMatrix().transpose();
    return mInverseTransposeWorldViewProjMatrix;
}

// ---- camera -------------------------------------------------------------------------------------

const Vector4& AutoParamDataSource::getCameraPosition() const {
    if (mCameraPositionDirty) {
        // In camera-relative rendering the camera is the origin of world space, so zero is the
        // right answer there and not merely the default for a missing camera.
        Vector3 p = (mCurrentCamera && !mCameraRelativeRendering) ? mCurrentCamera->getDerivedPosition() : Vector3::ZERO;
        mCameraPosition = Vector4(p.x, p.y, p.z, 1.0f);
        mCameraPositionDirty = false;
    }
    return mCameraPosition;
}

// Takes the camera through the inverse world matrix. Both use the same origin, so the result does
// not depend on camera-relative mode: an object at x = 10 and a camera at x = 12 give 2, and in
// relative mode the object at -2 and the camera at 0 also give 2.
const Vector4& AutoParamDataSource::getCameraPositionObjectSpace() const {
    if (mCameraPositionObjectSpaceDirty) {
        const Vector4& c = getCameraPosition();
        const Vector3 p = getInverseWorldMatrix().transformAffine(Vector3(c.x, c.y, c.z));
        mCameraPositionObjectSpace = Vector4(p.x, p.y, p.z, 1.0f);
        mCameraPositionObjectSpaceDirty = false;
    }
    return mCameraPositionObjectSpace;
}

const Vector4& AutoParamDataSource::getLodCameraPosition() const {
    if (mLodCameraPositionDirty) {
        Vector3 p = Vector3::ZERO;
        if (mCurrentCamera) {
            const Camera* lod = mCurrentCamera->getLodCamera();
            p = lod->getDerivedPosition();
            // The LOD camera may be a different camera from the current one, so its position is
            // shifted by the current camera's position instead of being set to zero. When both are
            // the same camera the result is zero.
            if (mCameraRelativeRendering) p -= mCameraRelativePosition;
        }
        mLodCameraPosition = Vector4(p.x, p.y, p.z, 1.0f);
        mLodCameraPositionDirty = false;
    }
    return mLodCameraPosition;
}

const Vector4& AutoParamDataSource::getLodCameraPositionObjectSpace() const {
    if (mLodCameraPositionObjectSpaceDirty) {
        const Vector4& c = getLodCameraPosition();
        const Vector3 p = getInverseWorldMatrix().transformAffine(Vector3(c.x, c.y, c.z));
        mLodCameraPositionObjectSpace = Vector4(p.x, p.y, p.z, 1.0f);
        mLodCameraPositionObjectSpaceDirty = false;
    }
    return mLodCameraPositionObjectSpace;
}

// Without a camera, the direction, side and up vectors are those of an unrotated camera: looking
// along -Z with +X to the right and +Y up.
Vector3 AutoParamDataSource::getViewDirection() const {
    return mCurrentCamera ? mCurrentCamera->getDerivedDirection() : Vector3::NEGATIVE_UNIT_Z;
}

Vector3 AutoParamDataSource::getViewSideVector() const {
    return mCurrentCamera ? mCurrentCamera->getDerivedRight() : Vector3::UNIT_X;
}

Vector3 AutoParamDataSource::getViewUpVector() const {
    return mCurrentCamera ? mCurrentCamera->getDerivedUp() : Vector3::UNIT_Y;
}

// The vertical angle in radians. As with the clip distances, 0 means that no camera is set.
Real AutoParamDataSource::getFOV() const { return mCurrentCamera ? mCurrentCamera->getFOVy().valueRadians() : 0.0f; }

Real AutoParamDataSource::getNearClipDistance() const {
    return mCurrentCamera ? mCurrentCamera->getNearClipDistance() : 0.0f;
}

Real AutoParamDataSource::getFarClipDistance() const {
    return mCurrentCamera ? mCurrentCamera->getFarClipDistance() : 0.0f;
}

// ---- lights -------------------------------------------------------------------------------------

const Light& AutoParamDataSource::getLight(size_t index) const {
    // Every index yields a usable light, so the getters built on this need no range check of their
    // own. The reference is to the listed light itself and not a copy, and entries of the list
    // must not be null because they are dereferenced here.
    if (mCurrentLightList && index < mCurrentLightList->size()) return *(*mCurrentLightList)[index];
    return mBlankLight;
}

size_t AutoParamDataSource::getLightCount() const { return mCurrentLightList ? mCurrentLightList->size() : 0; }

size_t AutoParamDataSource::getLightNumber(size_t index) const { return getLight(index)._getIndexInFrame(); }

const ColourValue& AutoParamDataSource::getLightDiffuseColour(size_t index) const {
    return getLight(index).getDiffuseColour();
}

const ColourValue& AutoParamDataSource::getLightSpecularColour(size_t index) const {
    return getLight(index).getSpecularColour();
}

ColourValue AutoParamDataSource::getLightDiffuseColourWithPower(size_t index) const {
    const Light& l = getLight(index);
    ColourValue c = l.getDiffuseColour();
    const Real p = l.getPowerScale();
    c.r *= p;
    c.g *= p;
    c.b *= p;
    return c;
}

ColourValue AutoParamDataSource::getLightSpecularColourWithPower(size_t index) const {
    const Light& l = getLight(index);
    ColourValue c = l.getSpecularColour();
    const Real p = l.getPowerScale();
    c.r *= p;
    c.g *= p;
    c.b *= p;
    return c;
}

// Passes the camera-relative flag on so that the light position is asked for in the same space as
// the world matrices.
Vector3 AutoParamDataSource::getLightPosition(size_t index) const {
    return getLight(index).getDerivedPosition(mCameraRelativeRendering);
}

Vector4 AutoParamDataSource::getLightAs4DVector(size_t index) const {
    return getLight(index).getAs4DVector(mCameraRelativeRendering);
}

Vector3 AutoParamDataSource::getLightDirection(size_t index) const { return getLight(index).getDerivedDirection(); }

Real AutoParamDataSource::getLightPowerScale(size_t index) const { return getLight(index).getPowerScale(); }

// The order is range, constant, linear and quadratic, which shader code has to match.
Vector4 AutoParamDataSource::getLightAttenuation(size_t index) const {
    const Light& l = getLight(index);
    return Vector4(l.getAttenuationRange(), l.getAttenuationConstant(), l.getAttenuationLinear(),
                   l.getAttenuationQuadric());
}

// Gives the cosines of the half angles, so a shader can compare them directly with a dot product.
// An inner angle of 60 degrees and an outer one of 90 give about 0.866 and 0.707.
Vector4 AutoParamDataSource::getSpotlightParams(size_t index) const {
    const Light& l = getLight(index);
    // For other light types the falloff of 0 matters: used as an exponent it turns the spotlight
    // factor into 1, so the same shader formula leaves those lights unrestricted.
    if (l.getType() != Light::LT_SPOTLIGHT) return Vector4(1, 0, 0, 1);
    return Vector4(std::cos(l.getSpotlightInnerAngle().valueRadians() * 0.5f),
                   std::cos(l.getSpotlightOuterAngle().valueRadians() * 0.5f), l.getSpotlightFalloff(), 1.0f);
}

Real AutoParamDataSource::getLightCastsShadows(size_t index) const { return getLight(index).getCastShadows() ? 1.0f : 0.0f; }

void AutoParamDataSource::updateLightCustomGpuParameter(const GpuProgramParameters::AutoConstantEntry& constantEntry,
                                                        GpuProgramParameters* params) const {
    // The entry packs two indices: the light in the low 16 bits and the light's own parameter in
    // the high 16. A value of 0x00030001 selects light 1 and parameter 3.
    const size_t lightIndex = constantEntry.data & 0xFFFF;
    const uint16 paramIndex = static_cast<uint16>(constantEntry.data >> 16);
    // An index beyond the list leaves the GPU parameter as it was; the blank light is not used
    // here.
    if (mCurrentLightList && lightIndex < mCurrentLightList->size())
        (*mCurrentLightList)[lightIndex]->_updateCustomGpuParameter(paramIndex, constantEntry, params);
}

// ---- ambient and fog ----------------------------------------------------------------------------

const ColourValue& AutoParamDataSource::getAmbientLightColour() const { return mAmbientLight; }

ColourValue AutoParamDataSource::getDerivedAmbientLightColour() const {
    return getAmbientLightColour() * getSurfaceAmbientColour();
}

ColourValue AutoParamDataSource::getDerivedSceneColour() const {
    ColourValue result = getDerivedAmbientLightColour() + getSurfaceEmissiveColour();
    // Alpha is replaced by that of the diffuse colour, since the sum of ambient and emissive alpha
    // has no meaning as an opacity. The colour channels keep the sum: ambient 0.2 times surface
    // 0.5 plus emissive 0.1 gives 0.2.
    result.a = getSurfaceDiffuseColour().a;
    return result;
}

const ColourValue& AutoParamDataSource::getFogColour() const { return mFogColour; }

const Vector4& AutoParamDataSource::getFogParams() const { return mFogParams; }

// ---- projectors and shadows ---------------------------------------------------------------------

const Matrix4& AutoParamDataSource::getTextureViewProjMatrix(size_t index) const {
    // Tested before the cache, so a slot whose projector has been removed returns identity and not
    // the matrix of the former projector.
    if (index >= MAX_PROJECTORS || !mCurrentTextureProjector[index]) return Matrix4::IDENTITY;
    if (mTextureViewProjMatrixDirty[index]) {
        const Frustum* f = mCurrentTextureProjector[index];
        Matrix4 view = f->getViewMatrix();
        // The projector's view expects absolute positions, while camera-relative world matrices
        // produce positions with the camera subtracted. Translating by the camera position first
        // adds it back.
        if (mCameraRelativeRendering) view = view * Matrix4::getTrans(mCameraRelativePosition);
        // Read from right to left: world to the projector's view, to clip space, to image space.
        // The result still needs a divide by w before it can be used as a texture coordinate.
        mTextureViewProjMatrix[index] = kClipToImage * f->getProjectionMatrixWithRSDepth() * view;
        mTextureViewProjMatrixDirty[index] = false;
    }
    return mTextureViewProjMatrix[index];
}

const Matrix4& AutoParamDataSource::getTextureWorldViewProjMatrix(size_t index) const {
    if (index >= MAX_PROJECTORS || !mCurrentTextureProjector[index]) return Matrix4::IDENTITY;
    if (mTextureWorldViewProjMatrixDirty[index]) {
        // Kept apart from the view-projection cache because it changes with each renderable, while
        // the factor on the left can be reused across them.
        mTextureWorldViewProjMatrix[index] = getTextureViewProjMatrix(index) * getWorldMatrix();
        mTextureWorldViewProjMatrixDirty[index] = false;
    }
    return mTextureWorldViewProjMatrix[index];
}

const Matrix4& AutoParamDataSource::getSpotlightViewProjMatrix(size_t index) const {
    // The light count is checked as well as the slot count, so the blank light is not considered
    // here.
    if (index >= MAX_PROJECTORS || index >= getLightCount()) return Matrix4::IDENTITY;
    const Light& l = getLight(index);
    if (l.getType() != Light::LT_SPOTLIGHT) return Matrix4::IDENTITY;
    if (mSpotlightViewProjMatrixDirty[index]) {
        Frustum frust;
        // The outer angle is the full width of the cone, and with an aspect ratio of 1 the square
        // frustum just encloses it.
        frust.setFOVy(l.getSpotlightOuterAngle());
        frust.setAspectRatio(1.0f);
        frust.setNearClipDistance(mCurrentCamera ? mCurrentCamera->getNearClipDistance() : 1.0f);
        // Look along the light, with an up vector that keeps the axes orthogonal.
        const Vector3 pos = l.getDerivedPosition(mCameraRelativeRendering);
        // A view looks down its own negative z axis, so the z axis points against the light's
        // direction.
        Vector3 z = -l.getDerivedDirection();
        // A zero direction cannot be normalised, so a fixed axis takes its place.
        if (z.length() < 1e-8f) z = Vector3::UNIT_Z;
        z.normalise();
        Vector3 up = Vector3::UNIT_Y;
        // With z nearly parallel to Y the cross product below would vanish, so Z serves as the up
        // vector instead. For a light pointing straight down, z is (0, 1, 0), which selects Z as
        // up and gives x = (-1, 0, 0) and y = (0, 0, 1).
        if (std::fabs(z.dotProduct(up)) > 1.0f - 1e-6f) up = Vector3::UNIT_Z;
        Vector3 x = up.crossProduct(z);
        if (x.length() < 1e-8f) x = z.perpendicular();
        x.normalise();
        // Already of unit length, because z and x are unit vectors at right angles.
        const Vector3 y = z.crossProduct(x);
        Quaternion q;
        q.FromAxes(x, y, z);
        frust.setCustomViewMatrix(true, Math::makeViewMatrix(pos, q));
        // The light position was requested with the camera-relative flag, so the extra translation
        // used for texture projectors is not needed here.
        mSpotlightViewProjMatrix[index] = kClipToImage * frust.getProjectionMatrixWithRSDepth() * frust.getViewMatrix();
        mSpotlightViewProjMatrixDirty[index] = false;
    }
    return mSpotlightViewProjMatrix[index];
}

const Matrix4& AutoParamDataSource::getSpotlightWorldViewProjMatrix(size_t index) const {
    // The checks are repeated ahead of the cache because a slot may still hold the matrix of a
    // spotlight that used this index earlier.
    if (index >= MAX_PROJECTORS || index >= getLightCount() || getLight(index).getType() != Light::LT_SPOTLIGHT)
        return Matrix4::IDENTITY;
    if (mSpotlightWorldViewProjMatrixDirty[index]) {
        mSpotlightWorldViewProjMatrix[index] = getSpotlightViewProjMatrix(index) * getWorldMatrix();
        mSpotlightWorldViewProjMatrixDirty[index] = false;
    }
    return mSpotlightWorldViewProjMatrix[index];
}

// Uses the first light of the list. A directional light has no position to measure from, so it
// takes the configured distance. For other types it is the part of the range left beyond the
// object: a range of 100 with the light 30 away gives 70. The result is not clamped, and it is
// negative when the light is farther away than its range.
Real AutoParamDataSource::getShadowExtrusionDistance() const {
    const Light& l = getLight(0);
    if (l.getType() == Light::LT_DIRECTIONAL) return mDirLightExtrusionDistance;
    const Vector3 objPos = getInverseWorldMatrix().transformAffine(l.getDerivedPosition(mCameraRelativeRendering));
    return l.getAttenuationRange() - objPos.length();
}

const Vector4& AutoParamDataSource::getSceneDepthRange() const {
    if (mSceneDepthRangeDirty) {
        // Written first so that missing, empty or inverted bounds all end up with the default
        // range.
        mSceneDepthRange = kNoDepthRange;
        if (mMainCamBoundsInfo) {
            const Real depthRange = mMainCamBoundsInfo->maxDistance - mMainCamBoundsInfo->minDistance;
            // Requires a range measurably above zero, which keeps the reciprocal finite. Bounds of
            // 10 and 60 give (10, 60, 50, 0.02).
            if (depthRange > 1.1920929e-7f)
                mSceneDepthRange = Vector4(mMainCamBoundsInfo->minDistance, mMainCamBoundsInfo->maxDistance,
                                           depthRange, 1.0f / depthRange);
        }
        mSceneDepthRangeDirty = false;
    }
    return mSceneDepthRange;
}

const Vector4& AutoParamDataSource::getShadowSceneDepthRange(size_t) const {
    // Texture shadow cameras and their bounds belong to the scene manager's shadow pipeline; until a
    // scene manager hands them over every index gets the fallback range.
    return kNoDepthRange;
}

const ColourValue& AutoParamDataSource::getShadowColour() const { return mShadowColour; }

// ---- time ---------------------------------------------------------------------------------------

Real AutoParamDataSource::getTime_0_X(Real x) const { return x != 0 ? std::fmod(getTime(), x) : 0.0f; }

// The wrapped time is used directly as radians, so the value jumps at the wrap unless x is a
// multiple of two pi. The 0_2Pi variants give one smooth wave per cycle.
Real AutoParamDataSource::getCosTime_0_X(Real x) const { return std::cos(getTime_0_X(x)); }

Real AutoParamDataSource::getSinTime_0_X(Real x) const { return std::sin(getTime_0_X(x)); }

Real AutoParamDataSource::getTanTime_0_X(Real x) const { return std::tan(getTime_0_X(x)); }

// The order is time, sine, cosine and tangent, shared by the three packed forms. The wrapped time
// is computed once, so all four entries describe the same instant.
Vector4 AutoParamDataSource::getTime_0_X_packed(Real x) const {
    const Real t = getTime_0_X(x);
    return Vector4(t, std::sin(t), std::cos(t), std::tan(t));
}

// The fraction of the cycle that has passed: 5 seconds into a cycle of 60 gives about 0.083. The
// zero check is needed again here because of the division by x.
Real AutoParamDataSource::getTime_0_1(Real x) const { return x != 0 ? getTime_0_X(x) / x : 0.0f; }

Real AutoParamDataSource::getCosTime_0_1(Real x) const { return std::cos(getTime_0_1(x)); }

Real AutoParamDataSource::getSinTime_0_1(Real x) const { return std::sin(getTime_0_1(x)); }

Real AutoParamDataSource::getTanTime_0_1(Real x) const { return std::tan(getTime_0_1(x)); }

Vector4 AutoParamDataSource::getTime_0_1_packed(Real x) const {
    const Real t = getTime_0_1(x);
    return Vector4(t, std::sin(t), std::cos(t), std::tan(t));
}

// Stretches the cycle fraction to a full turn, so a fraction of 5/60 becomes about 0.524 radians
// and sine and cosine join up where the cycle restarts.
Real AutoParamDataSource::getTime_0_2Pi(Real x) const { return getTime_0_1(x) * Math::TWO_PI; }

Real AutoParamDataSource::getCosTime_0_2Pi(Real x) const { return std::cos(getTime_0_2Pi(x)); }

Real AutoParamDataSource::getSinTime_0_2Pi(Real x) const { return std::sin(getTime_0_2Pi(x)); }

// The tangent grows without bound near a quarter and three quarters of the cycle, so users must
// expect very large values of either sign.
Real AutoParamDataSource::getTanTime_0_2Pi(Real x) const { return std::tan(getTime_0_2Pi(x)); }

Vector4 AutoParamDataSource::getTime_0_2Pi_packed(Real x) const {
    const Real t = getTime_0_2Pi(x);
    return Vector4(t, std::sin(t), std::cos(t), std::tan(t));
}

Real AutoParamDataSource::getFPS() const { return mCurrentRenderTarget ? mCurrentRenderTarget->getLastFPS() : 0.0f; }

// ---- viewport -----------------------------------------------------------------------------------

Real AutoParamDataSource::getViewportWidth() const {
    return mCurrentViewport ? static_cast<Real>(mCurrentViewport->getActualWidth()) : 0.0f;
}

Real AutoParamDataSource::getViewportHeight() const {
    return mCurrentViewport ? static_cast<Real>(mCurrentViewport->getActualHeight()) : 0.0f;
}

Real AutoParamDataSource::getInverseViewportWidth() const {
    const Real w = getViewportWidth();
    // A missing viewport reports a width of 0, so the check covers both that case and one of zero
    // width.
    return w != 0 ? 1.0f / w : 0.0f;
}

Real AutoParamDataSource::getInverseViewportHeight() const {
    const Real h = getViewportHeight();
    return h != 0 ? 1.0f / h : 0.0f;
}

// The first two entries are the render system's offsets as given, the last two the same offsets
// divided by the viewport size. An offset of 0.5 with a width of 800 gives 0.000625. Without a
// viewport the last two are 0.
Vector4 AutoParamDataSource::getTexelOffsets() const {
    RenderSystem* rs = activeRenderSystem();
    const Real h = rs ? rs->getHorizontalTexelOffset() : 0.0f;
    const Real v = rs ? rs->getVerticalTexelOffset() : 0.0f;
    return Vector4(h, v, h * getInverseViewportWidth(), v * getInverseViewportHeight());
}

} // namespace Zorv
