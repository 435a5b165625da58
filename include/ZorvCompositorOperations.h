/**
 * @file ZorvCompositorOperations.h
 * @brief The render-system operations compositor passes compile into: clears, stencil settings,
 * material scheme switches around scene renders, and full-screen quads.
 */
#ifndef ZORV_COMPOSITOROPERATIONS_H
#define ZORV_COMPOSITOROPERATIONS_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvCompositorInstance.h"

namespace Zorv {

class Technique;

/// Clears buffers of the current viewport.
class ZORV_EXPORT RSClearOperation : public CompositorInstance::RenderSystemOperation {
public:
    RSClearOperation(uint32 buffers, const ColourValue& colour, Real depth, unsigned short stencil)
        : buffers(buffers), colour(colour), depth(depth), stencil(stencil) {}
    void execute(SceneManager* sm, RenderSystem* rs) override;

    uint32 buffers;
    ColourValue colour;
    Real depth;
    unsigned short stencil;
};

/// Sets the stencil test for what follows.
class ZORV_EXPORT RSStencilOperation : public CompositorInstance::RenderSystemOperation {
public:
    RSStencilOperation(bool check, CompareFunction func, uint32 refValue, uint32 mask, StencilOperation failOp,
                       StencilOperation depthFailOp, StencilOperation passOp, bool twoSided)
        : check(check), func(func), refValue(refValue), mask(mask), failOp(failOp), depthFailOp(depthFailOp),
          passOp(passOp), twoSided(twoSided) {}
    void execute(SceneManager* sm, RenderSystem* rs) override;

    bool check;
    CompareFunction func;
    uint32 refValue, mask;
    StencilOperation failOp, depthFailOp, passOp;
    bool twoSided;
};

/// Switches the active material scheme (with late material resolving) before a scene render.
class ZORV_EXPORT RSSetSchemeOperation : public CompositorInstance::RenderSystemOperation {
public:
    explicit RSSetSchemeOperation(const String& scheme) : mScheme(scheme) {}
    void execute(SceneManager* sm, RenderSystem* rs) override;
    const String& getScheme() const { return mScheme; }
    const String& getPreviousScheme() const { return mPreviousScheme; }
    bool getPreviousLateResolving() const { return mPreviousLateResolving; }
    /// Whether it ran since the last `_reset` (its restore must then run too).
    bool hasRun() const { return mRun; }
    void _reset() { mRun = false; }

private:
    String mScheme;
    String mPreviousScheme;
    bool mPreviousLateResolving = false;
    bool mRun = false;
};

/// Puts back what its set-scheme operation replaced.
class ZORV_EXPORT RSRestoreSchemeOperation : public CompositorInstance::RenderSystemOperation {
public:
    explicit RSRestoreSchemeOperation(RSSetSchemeOperation* setOperation) : mSetOperation(setOperation) {}
    void execute(SceneManager* sm, RenderSystem* rs) override;
    RSSetSchemeOperation* getSetOperation() const { return mSetOperation; }

private:
    RSSetSchemeOperation* mSetOperation;
};

/// Draws the full-screen rectangle with each pass of a render-quad pass's local material.
class ZORV_EXPORT RSQuadOperation : public CompositorInstance::RenderSystemOperation {
public:
    RSQuadOperation(CompositorInstance* instance, uint32 passId, MaterialPtr mat);
    ~RSQuadOperation() override;
    void execute(SceneManager* sm, RenderSystem* rs) override;
    void setQuadCorners(Real left, Real top, Real right, Real bottom);
    void setQuadFarCorners(bool farCorners, bool farCornersViewSpace);
    const MaterialPtr& getMaterial() const { return mMaterial; }
    uint32 getPassId() const { return mPassId; }

private:
    CompositorInstance* mInstance;
    uint32 mPassId;
    MaterialPtr mMaterial;
    Technique* mTechnique;
    bool mQuadCornerModified = false;
    Real mQuadLeft = -1, mQuadTop = 1, mQuadRight = 1, mQuadBottom = -1;
    bool mQuadFarCorners = false, mQuadFarCornersViewSpace = false;
};

} // namespace Zorv

#endif
