/**
 * @file ZorvAutoParamDataSource.h
 * @brief The frame state from which automatic GPU program constants are computed.
 */
#ifndef ZORV_AUTOPARAMDATASOURCE_H
#define ZORV_AUTOPARAMDATASOURCE_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvGpuProgramParams.h"
#include "ZorvHashedVector.h"
#include "ZorvLight.h"
#include "ZorvMatrix4.h"
#include "ZorvPrerequisites.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

namespace Zorv {

// Forward declarations are enough here because these three types are used only through pointers.
// `Light` needs its full header, since `mBlankLight` is held by value.
class Frustum;
class Pass;
struct VisibleObjectsBoundsInfo;

/**
 * @brief Computes, on request, every value an automatic constant can ask for.
 *
 * One belongs to each scene manager, which sets the renderable, camera, lights, pass and the rest
 * while rendering. Derived values are cached and recomputed only after a setter that affects them.
 * Every getter is virtual so that an application can override one. Nothing set is owned.
 */
class ZORV_EXPORT AutoParamDataSource {
public:
    /// Most world matrices one renderable may give.
    static constexpr size_t MAX_WORLD_MATRICES = 256;
    /// Texture projectors and spotlights tracked.
    static constexpr size_t MAX_PROJECTORS = 8;

    AutoParamDataSource();
    virtual ~AutoParamDataSource();
    // A memberwise copy would duplicate the pointer `mWorldMatrixArray` rather than the matrices
    // behind it, so a copy could go on reading matrices that belong to another source.
    AutoParamDataSource(const AutoParamDataSource&) = delete;
    AutoParamDataSource& operator=(const AutoParamDataSource&) = delete;

    // ---- setters the scene manager calls ----------------------------------------------------
    virtual void setCurrentRenderable(const Renderable* rend);
    /// Uses these world matrices instead of asking the renderable (at most 256).
    virtual void setWorldMatrices(const Matrix4* m, size_t count);
    // The view and projection, and every product, inverse or transpose built from them, depend on
    // the camera, so a new cached value of that kind must be marked stale from here as well.
    virtual void setCurrentCamera(const Camera* cam, bool useCameraRelative);
    // Only a pointer to the list is kept, so the list must stay alive and in the same order while
    // the light getters are used: their indices are positions in it.
    virtual void setCurrentLightList(const LightList* ll);
    /// The frustum projecting texture `index` (shadow textures, projective texturing).
    virtual void setTextureProjector(const Frustum* frust, size_t index);
    virtual void setCurrentRenderTarget(const RenderTarget* target);
    virtual void setCurrentViewport(const Viewport* viewport);
    virtual void setShadowDirLightExtrusionDistance(Real dist);
    virtual void setMainCamBoundsInfo(VisibleObjectsBoundsInfo* info);
    virtual void setCurrentSceneManager(const SceneManager* sm);
    virtual void setCurrentPass(const Pass* pass);
    virtual void setAmbientLightColour(const ColourValue& ambient);
    // No member keeps `mode`. The fog state held here is one colour and one four-component vector,
    // so a getter cannot report which mode was set.
    virtual void setFog(FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart, Real linearEnd);
    virtual void setPassNumber(int passNumber);
    // No dirty flag is involved because `getPassNumber()` reads the counter directly. From the
    // initial 0, two calls make it return 2.
    virtual void incPassNumber() { ++mPassNumber; }
    /// The colour modulative shadows darken with.
    virtual void setShadowColour(const ColourValue& colour) { mShadowColour = colour; }
    /// Elapsed and last frame time, in seconds, used when there is no controller manager (tools, tests).
    virtual void setTimeValues(Real elapsedTime, Real frameTime);

    // ---- world, view and projection ---------------------------------------------------------
    virtual const Matrix4& getWorldMatrix() const;
    // Read at most `getWorldMatrixCount()` entries. The array belongs to the current renderable's
    // state, so fetch both again after the renderable or the matrices change.
    virtual const Matrix4* getWorldMatrixArray() const;
    virtual size_t getWorldMatrixCount() const;
    virtual const Matrix4& getViewMatrix() const;
    virtual const Matrix4& getProjectionMatrix() const;
    // Like the other matrix getters, this hands out a reference and not a copy. After a setter and
    // a further call the same reference may show new contents, so copy the matrix if the old value
    // is still needed.
    virtual const Matrix4& getViewProjectionMatrix() const;
    virtual const Matrix4& getWorldViewMatrix() const;
    virtual const Matrix4& getWorldViewProjMatrix() const;
    virtual const Matrix4& getInverseWorldMatrix() const;
    virtual const Matrix4& getInverseWorldViewMatrix() const;
    virtual const Matrix4& getInverseViewMatrix() const;
    // Normals need this matrix when the scale is uneven. Take a surface with tangent (1, -1, 0)
    // and normal (1, 1, 0), and scale x by 2: the tangent becomes (2, -1, 0). The world matrix
    // would turn the normal into (2, 1, 0), whose dot product with the tangent is 3; the inverse
    // transpose gives (0.5, 1, 0), whose dot product is 0, so it stays perpendicular.
    virtual const Matrix4& getInverseTransposeWorldMatrix() const;
    virtual const Matrix4& getInverseTransposeWorldViewMatrix() const;
    virtual const Matrix4& getInverseTransposeViewMatrix() const;
    virtual const Matrix4& getInverseProjectionMatrix() const;
    virtual const Matrix4& getInverseViewProjMatrix() const;
    virtual const Matrix4& getInverseWorldViewProjMatrix() const;
    // The transposes have no flag each, only the shared `mTransposeDirty`. Code that clears it
    // must first have refreshed every matrix it covers, or the next getter would return a stale
    // one.
    virtual const Matrix4& getTransposeWorldMatrix() const;
    virtual const Matrix4& getTransposeViewMatrix() const;
    virtual const Matrix4& getTransposeProjectionMatrix() const;
    virtual const Matrix4& getTransposeViewProjMatrix() const;
    virtual const Matrix4& getTransposeWorldViewMatrix() const;
    virtual const Matrix4& getTransposeWorldViewProjMatrix() const;
    virtual const Matrix4& getInverseTransposeProjectionMatrix() const;
    virtual const Matrix4& getInverseTransposeViewProjMatrix() const;
    virtual const Matrix4& getInverseTransposeWorldViewProjMatrix() const;

    // ---- camera -----------------------------------------------------------------------------
    virtual const Vector4& getCameraPosition() const;
    // Depends on the renderable as well as the camera, so either change makes it stale. For an
    // object moved by (10, 0, 0) and a camera at (12, 0, 0), the result is (2, 0, 0), which lets a
    // shader work in object space without transforming each vertex.
    virtual const Vector4& getCameraPositionObjectSpace() const;
    virtual const Vector4& getLodCameraPosition() const;
    virtual const Vector4& getLodCameraPositionObjectSpace() const;
    // The three camera axes are returned by value and have no cache member or dirty flag, unlike
    // the camera positions above.
    virtual Vector3 getViewDirection() const;
    virtual Vector3 getViewSideVector() const;
    virtual Vector3 getViewUpVector() const;
    virtual Real getFOV() const;
    virtual Real getNearClipDistance() const;
    virtual Real getFarClipDistance() const;

    // ---- lights (index into the current list; a blank light past its end) -------------------
    virtual size_t getLightCount() const;
    virtual size_t getLightNumber(size_t index) const;
    virtual const ColourValue& getLightDiffuseColour(size_t index) const;
    virtual const ColourValue& getLightSpecularColour(size_t index) const;
    // Returned by value, unlike `getLightDiffuseColour()`, because the colour combined with the
    // power is not stored in any member that a reference could name.
    virtual ColourValue getLightDiffuseColourWithPower(size_t index) const;
    virtual ColourValue getLightSpecularColourWithPower(size_t index) const;
    virtual Vector3 getLightPosition(size_t index) const;
    virtual Vector4 getLightAs4DVector(size_t index) const;
    virtual Vector3 getLightDirection(size_t index) const;
    virtual Real getLightPowerScale(size_t index) const;
    virtual Vector4 getLightAttenuation(size_t index) const;
    virtual Vector4 getSpotlightParams(size_t index) const;
    virtual Real getLightCastsShadows(size_t index) const;
    /// Light `index` of the list, or the blank light.
    virtual const Light& getLight(size_t index) const;

    // ---- surface, ambient and fog -----------------------------------------------------------
    virtual const ColourValue& getAmbientLightColour() const;
    // No surface colour is stored in this class; it has to come from the current pass, which is
    // null until `setCurrentPass()` is called. Set the pass before asking for any surface value.
    virtual const ColourValue& getSurfaceAmbientColour() const;
    virtual const ColourValue& getSurfaceDiffuseColour() const;
    virtual const ColourValue& getSurfaceSpecularColour() const;
    virtual const ColourValue& getSurfaceEmissiveColour() const;
    virtual Real getSurfaceShininess() const;
    // Ambient light and surface colours come from two separate setters. The combined colours have
    // no cache member, so neither setter has a flag to raise for them.
    virtual ColourValue getDerivedAmbientLightColour() const;
    virtual ColourValue getDerivedSceneColour() const;
    virtual const ColourValue& getFogColour() const;
    virtual const Vector4& getFogParams() const;

    // ---- textures, projectors and shadows ---------------------------------------------------
    virtual const Matrix4& getTextureViewProjMatrix(size_t index) const;
    // Combines projector `index` with the world matrix. It is cached apart from the
    // view-projection matrix so that a new renderable makes only this product stale, while the
    // projector's own matrix can be reused. Valid indices are 0 to 7, the bounds of the arrays
    // behind it.
    virtual const Matrix4& getTextureWorldViewProjMatrix(size_t index) const;
    virtual const Matrix4& getSpotlightViewProjMatrix(size_t index) const;
    virtual const Matrix4& getSpotlightWorldViewProjMatrix(size_t index) const;
    // A single member, `mTextureTransform`, backs all indices. A reference obtained for index 0
    // can therefore change once index 1 is requested; copy the first matrix if both are needed
    // together.
    virtual const Matrix4& getTextureTransformMatrix(size_t index) const;
    virtual Vector4 getTextureSize(size_t index) const;
    // For a 256 by 128 texture the reciprocals are 1/256 and 1/128, the step from one texel to the
    // next in texture coordinates.
    virtual Vector4 getInverseTextureSize(size_t index) const;
    virtual Vector4 getPackedTextureSize(size_t index) const;
    virtual Real getShadowExtrusionDistance() const;
    virtual const Vector4& getSceneDepthRange() const;
    virtual const Vector4& getShadowSceneDepthRange(size_t index) const;
    virtual const ColourValue& getShadowColour() const;

    // ---- time -------------------------------------------------------------------------------
    virtual Real getTime() const;
    // Wrapping keeps the number small however long the program runs: with `x` = 10, 23.5 seconds
    // becomes 3.5. The sine of such a value jumps at the wrap, from sin(10), about -0.54, to
    // sin(0) = 0, unless `x` is a multiple of 2π.
    virtual Real getTime_0_X(Real x) const;
    virtual Real getCosTime_0_X(Real x) const;
    virtual Real getSinTime_0_X(Real x) const;
    virtual Real getTanTime_0_X(Real x) const;
    virtual Vector4 getTime_0_X_packed(Real x) const;
    virtual Real getTime_0_1(Real x) const;
    virtual Real getCosTime_0_1(Real x) const;
    virtual Real getSinTime_0_1(Real x) const;
    virtual Real getTanTime_0_1(Real x) const;
    virtual Vector4 getTime_0_1_packed(Real x) const;
    // Here one cycle of `x` seconds covers a full turn, so sine and cosine run on smoothly across
    // the wrap. With `x` = 10, 2.5 seconds is a quarter turn, about 1.571, whose sine is 1.
    virtual Real getTime_0_2Pi(Real x) const;
    virtual Real getCosTime_0_2Pi(Real x) const;
    virtual Real getSinTime_0_2Pi(Real x) const;
    virtual Real getTanTime_0_2Pi(Real x) const;
    virtual Vector4 getTime_0_2Pi_packed(Real x) const;
    virtual Real getFrameTime() const;
    virtual Real getFPS() const;

    // ---- viewport and pass ------------------------------------------------------------------
    virtual Real getViewportWidth() const;
    virtual Real getViewportHeight() const;
    // Multiplying a pixel coordinate by this maps it to the range 0 to 1: at a width of 800 it is
    // 0.00125, and pixel 400 gives 0.5.
    virtual Real getInverseViewportWidth() const;
    virtual Real getInverseViewportHeight() const;
    virtual int getPassNumber() const { return mPassNumber; }
    virtual Vector4 getTexelOffsets() const;

    /// Writes the custom parameter of light (extra data & 0xFFFF) named by extra data >> 16.
    virtual void updateLightCustomGpuParameter(const GpuProgramParameters::AutoConstantEntry& constantEntry,
                                               GpuProgramParameters* params) const;

    // These pointers start out null and are not owned, so callers must allow for null and must not
    // keep them beyond the rendering of the current object.
    const Renderable* getCurrentRenderable() const { return mCurrentRenderable; }
    const Pass* getCurrentPass() const { return mCurrentPass; }
    const RenderTarget* getCurrentRenderTarget() const { return mCurrentRenderTarget; }
    const Camera* getCurrentCamera() const { return mCurrentCamera; }
    const Viewport* getCurrentViewport() const { return mCurrentViewport; }
    const SceneManager* getCurrentSceneManager() const { return mCurrentSceneManager; }

protected:
    /// The render system's conversion of a projection (plain copy without a render system).
    void convertProjection(const Matrix4& in, Matrix4& out, bool forGpuProgram) const;
    // Const because it writes only mutable members. Code that reads `mWorldMatrixArray` or the
    // count must call it first: they start as null and 0, and are out of date after a change of
    // renderable.
    void ensureWorldMatrices() const;
    /// Everything computed from the world matrices is stale.
    void dirtyWorldDerived();

    // The storage is part of the object, 256 × 16 = 4096 `Real` values, so filling it needs no
    // allocation, but the object is too large to place on the stack lightly. Since const getters
    // write to the mutable members, two threads must not query one source at the same time.
    mutable Matrix4 mWorldMatrix[MAX_WORLD_MATRICES];
    mutable size_t mWorldMatrixCount = 0;
    // Kept apart from `mWorldMatrix` so that it can also point at matrices a caller supplied;
    // those must then outlive their use here.
    mutable const Matrix4* mWorldMatrixArray = nullptr;
    // An entry may be trusted only while its dirty flag is clear. A changed projection, for
    // instance, affects the view-projection and world-view-projection matrices with their inverses
    // and transposes, but leaves the world-view matrix valid. A new entry needs a flag raised by
    // every setter it depends on.
    mutable Matrix4 mWorldViewMatrix, mViewProjMatrix, mWorldViewProjMatrix, mInverseWorldMatrix,
        mInverseWorldViewMatrix, mInverseViewMatrix, mInverseTransposeWorldMatrix,
        mInverseTransposeWorldViewMatrix, mInverseTransposeViewMatrix, mViewMatrix, mProjectionMatrix,
        mInverseProjectionMatrix, mInverseViewProjMatrix, mInverseWorldViewProjMatrix, mTransposeWorldMatrix,
        mTransposeViewMatrix, mTransposeProjectionMatrix, mTransposeViewProjMatrix, mTransposeWorldViewMatrix,
        mTransposeWorldViewProjMatrix, mInverseTransposeProjectionMatrix, mInverseTransposeViewProjMatrix,
        mInverseTransposeWorldViewProjMatrix;
    mutable Vector4 mCameraPosition, mLodCameraPosition, mCameraPositionObjectSpace, mLodCameraPositionObjectSpace;
    mutable Matrix4 mTextureViewProjMatrix[MAX_PROJECTORS], mTextureWorldViewProjMatrix[MAX_PROJECTORS],
        mSpotlightViewProjMatrix[MAX_PROJECTORS], mSpotlightWorldViewProjMatrix[MAX_PROJECTORS];
    mutable Vector4 mShadowCamDepthRanges[MAX_PROJECTORS];
    mutable Vector4 mSceneDepthRange;
    mutable Matrix4 mTextureTransform;

    // Dirty flags of the cached values.
    mutable bool mWorldMatrixDirty = true, mViewMatrixDirty = true, mProjMatrixDirty = true,
                 mWorldViewMatrixDirty = true, mViewProjMatrixDirty = true, mWorldViewProjMatrixDirty = true,
                 mInverseWorldMatrixDirty = true, mInverseWorldViewMatrixDirty = true,
                 mInverseViewMatrixDirty = true, mInverseTransposeWorldMatrixDirty = true,
                 mInverseTransposeWorldViewMatrixDirty = true, mInverseTransposeViewMatrixDirty = true,
                 mCameraPositionDirty = true, mCameraPositionObjectSpaceDirty = true,
                 mLodCameraPositionDirty = true, mLodCameraPositionObjectSpaceDirty = true,
                 mInverseProjectionDirty = true, mInverseViewProjDirty = true, mInverseWorldViewProjDirty = true,
                 mTransposeDirty = true, mSceneDepthRangeDirty = true;
    // Unlike the flags above, these arrays have no initialisers, and neither does
    // `mCurrentTextureProjector`. The constructor has to fill all eight slots of each, or the
    // first read would see indeterminate values.
    mutable bool mTextureViewProjMatrixDirty[MAX_PROJECTORS], mTextureWorldViewProjMatrixDirty[MAX_PROJECTORS],
        mSpotlightViewProjMatrixDirty[MAX_PROJECTORS], mSpotlightWorldViewProjMatrixDirty[MAX_PROJECTORS],
        mShadowCamDepthRangesDirty[MAX_PROJECTORS];

    ColourValue mAmbientLight = ColourValue::Black;
    ColourValue mFogColour = ColourValue::White;
    Vector4 mFogParams = Vector4::ZERO;
    // Modulative shadows multiply what is already drawn, so with this default a channel of 0.8
    // darkens to 0.2.
    ColourValue mShadowColour = ColourValue(0.25f, 0.25f, 0.25f, 1.0f);
    int mPassNumber = 0;
    Real mElapsedTime = 0;
    Real mFrameTime = 0;
    // A directional light has no position or range to derive a distance from, so this fixed length
    // applies until the setter replaces it.
    Real mDirLightExtrusionDistance = 10000;

    const Renderable* mCurrentRenderable = nullptr;
    const Camera* mCurrentCamera = nullptr;
    // Camera-relative rendering measures positions from the camera to keep precision far from the
    // origin. Near 100000 single-precision values are about 0.008 apart, whereas an object 2 units
    // from the camera is stored as 2, with far finer steps.
    bool mCameraRelativeRendering = false;
    Vector3 mCameraRelativePosition = Vector3::ZERO;
    const LightList* mCurrentLightList = nullptr;
    const Frustum* mCurrentTextureProjector[MAX_PROJECTORS];
    const RenderTarget* mCurrentRenderTarget = nullptr;
    const Viewport* mCurrentViewport = nullptr;
    const SceneManager* mCurrentSceneManager = nullptr;
    const VisibleObjectsBoundsInfo* mMainCamBoundsInfo = nullptr;
    const Pass* mCurrentPass = nullptr;

    // Held by value so that `getLight()` can return a valid reference for an index past the list.
    // With two lights, index 2 yields this one, which lets a shader written for a fixed number of
    // lights run with fewer.
    Light mBlankLight;
};

} // namespace Zorv

#endif
