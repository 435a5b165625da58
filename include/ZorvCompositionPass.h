/**
 * @file ZorvCompositionPass.h
 * @brief One step of a compositor target pass: a clear, stencil settings, a scene render, a
 * full-screen quad with a material, or an application-defined operation.
 */
#ifndef ZORV_COMPOSITIONPASS_H
#define ZORV_COMPOSITIONPASS_H

#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

class CompositionTargetPass;

/**
 * @brief A pass of a compositor target pass; owned by its target pass.
 *
 * Which settings matter depends on the type: clear passes use the clear settings, stencil passes
 * the stencil settings, render-scene passes the queue range and material scheme, render-quad
 * passes the material, inputs and quad corners, and render-custom passes the custom type.
 */
class ZORV_EXPORT CompositionPass {
public:
    enum PassType {
        PT_CLEAR = 0,
        PT_STENCIL = 1,
        PT_RENDERSCENE = 2,
        PT_RENDERQUAD = 3,
        PT_RENDERCUSTOM = 4
    };

    /// The number of input slots of a render-quad pass.
    static constexpr size_t MAX_INPUTS = 16;

    /// A texture a render-quad pass reads: a local texture name and the surface of a multiple render target.
    struct InputTex {
        String name;
        size_t mrtIndex = 0;
        InputTex() = default;
        InputTex(const String& n, size_t index = 0) : name(n), mrtIndex(index) {}
    };

    explicit CompositionPass(CompositionTargetPass* parent);
    ~CompositionPass();
    CompositionPass(const CompositionPass&) = delete;
    CompositionPass& operator=(const CompositionPass&) = delete;

    void setType(PassType type) { mType = type; }
    PassType getType() const { return mType; }
    void setIdentifier(uint32 id) { mIdentifier = id; }
    uint32 getIdentifier() const { return mIdentifier; }

    void setMaterial(const MaterialPtr& mat);
    /// Looks the material up by name in any group; none when there is no such material.
    void setMaterialName(const String& name);
    const MaterialPtr& getMaterial() const { return mMaterial; }

    void setClearBuffers(uint32 buffers) { mClearBuffers = buffers; }
    uint32 getClearBuffers() const { return mClearBuffers; }
    void setClearColour(const ColourValue& colour) { mClearColour = colour; }
    const ColourValue& getClearColour() const { return mClearColour; }
    void setClearDepth(Real depth) { mClearDepth = depth; }
    Real getClearDepth() const { return mClearDepth; }
    void setClearStencil(uint32 value) { mClearStencil = value; }
    uint32 getClearStencil() const { return mClearStencil; }

    void setFirstRenderQueue(uint8 id) { mFirstRenderQueue = id; }
    uint8 getFirstRenderQueue() const { return mFirstRenderQueue; }
    void setLastRenderQueue(uint8 id) { mLastRenderQueue = id; }
    uint8 getLastRenderQueue() const { return mLastRenderQueue; }
    void setMaterialScheme(const String& scheme) { mMaterialScheme = scheme; }
    const String& getMaterialScheme() const { return mMaterialScheme; }

    void setStencilCheck(bool value) { mStencilCheck = value; }
    bool getStencilCheck() const { return mStencilCheck; }
    void setStencilFunc(CompareFunction value) { mStencilFunc = value; }
    CompareFunction getStencilFunc() const { return mStencilFunc; }
    void setStencilRefValue(uint32 value) { mStencilRefValue = value; }
    uint32 getStencilRefValue() const { return mStencilRefValue; }
    void setStencilMask(uint32 value) { mStencilMask = value; }
    uint32 getStencilMask() const { return mStencilMask; }
    void setStencilFailOp(StencilOperation value) { mStencilFailOp = value; }
    StencilOperation getStencilFailOp() const { return mStencilFailOp; }
    void setStencilDepthFailOp(StencilOperation value) { mStencilDepthFailOp = value; }
    StencilOperation getStencilDepthFailOp() const { return mStencilDepthFailOp; }
    void setStencilPassOp(StencilOperation value) { mStencilPassOp = value; }
    StencilOperation getStencilPassOp() const { return mStencilPassOp; }
    void setStencilTwoSidedOperation(bool value) { mStencilTwoSidedOperation = value; }
    bool getStencilTwoSidedOperation() const { return mStencilTwoSidedOperation; }

    /**
     * @brief Sets input slot `id` to a local texture (and a surface of a multiple render target).
     * @throws InvalidParametersException for an id of 16 or more
     */
    void setInput(size_t id, const String& input = String(), size_t mrtIndex = 0);
    /// @throws InvalidParametersException for an id of 16 or more
    const InputTex& getInput(size_t id) const;
    /// One more than the highest slot with a name; 0 when none is used.
    size_t getNumInputs() const;
    void clearAllInputs();

    /// Quad corners in normalised device units; also marks them as modified.
    void setQuadCorners(Real left, Real top, Real right, Real bottom);
    /// Writes the four corners; answers whether they were modified.
    bool getQuadCorners(Real& left, Real& top, Real& right, Real& bottom) const;
    /// Whether quads carry the camera's far corners as normals, and whether in view space.
    void setQuadFarCorners(bool farCorners, bool farCornersViewSpace);
    bool getQuadFarCorners() const { return mQuadFarCorners; }
    bool getQuadFarCornersViewSpace() const { return mQuadFarCornersViewSpace; }

    void setCustomType(const String& customType) { mCustomType = customType; }
    const String& getCustomType() const { return mCustomType; }

    CompositionTargetPass* getParent() { return mParent; }

    /// Unsupported only as a render-quad pass whose material is missing or has no supported technique.
    bool _isSupported();

private:
    CompositionTargetPass* mParent;
    PassType mType = PT_RENDERQUAD;
    uint32 mIdentifier = 0;
    MaterialPtr mMaterial;
    uint8 mFirstRenderQueue = 0;
    uint8 mLastRenderQueue = 95;
    String mMaterialScheme;
    uint32 mClearBuffers = FBT_COLOUR | FBT_DEPTH;
    ColourValue mClearColour = ColourValue(0, 0, 0, 0);
    Real mClearDepth = 1.0f;
    uint32 mClearStencil = 0;
    InputTex mInputs[MAX_INPUTS];
    bool mStencilCheck = false;
    CompareFunction mStencilFunc = CMPF_ALWAYS_PASS;
    uint32 mStencilRefValue = 0;
    uint32 mStencilMask = 0xFFFFFFFF;
    StencilOperation mStencilFailOp = SOP_KEEP;
    StencilOperation mStencilDepthFailOp = SOP_KEEP;
    StencilOperation mStencilPassOp = SOP_KEEP;
    bool mStencilTwoSidedOperation = false;
    bool mQuadCornerModified = false;
    Real mQuadLeft = -1, mQuadTop = 1, mQuadRight = 1, mQuadBottom = -1;
    bool mQuadFarCorners = false, mQuadFarCornersViewSpace = false;
    String mCustomType;
};

} // namespace Zorv

#endif
