/**
 * @file ZorvPass.h
 * @brief One complete draw of an object: render states, GPU programs and texture layers.
 */
#ifndef ZORV_PASS_H
#define ZORV_PASS_H

#include "ZorvCamera.h" // PolygonMode
#include "ZorvColourValue.h"
#include "ZorvCommon.h"
#include "ZorvGpuProgram.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvLight.h"
#include "ZorvPrerequisites.h"
#include "ZorvTextureUnitState.h"
#include "ZorvUserObjectBindings.h"

#include <set>
#include <vector>

namespace Zorv {

class GpuProgramUsage;

/// Where a pass sits when a technique is drawn stage by stage (additive lighting).
enum IlluminationStage { IS_AMBIENT = 0, IS_PER_LIGHT = 1, IS_DECAL = 2, IS_UNKNOWN = 3 };

/**
 * @brief A pass of a technique.
 *
 * Owned by its `Technique`. Passes that leave their technique are not deleted at once but queued
 * in a graveyard that `processPendingPassUpdates` empties, because render queue entries may still
 * point at them; the same call recomputes the hashes of passes whose texture or program changed.
 * The process-wide dirty list and graveyard are only touched from the rendering thread.
 */
class ZORV_EXPORT Pass {
public:
    /// Maps a pass to the 32-bit value the render queue sorts by.
    class ZORV_EXPORT HashFunc {
    public:
        virtual ~HashFunc();
        virtual uint32 operator()(const Pass* p) const = 0;
    };
    /// Index in the top 4 bits, then 14 bits each of the first two layers' texture names.
    class ZORV_EXPORT MinTextureStateChangeHashFunc : public HashFunc {
    public:
        uint32 operator()(const Pass* p) const override;
    };
    /// Index in the top 4 bits, then 14 bits each of the vertex and fragment program names.
    class ZORV_EXPORT MinGpuProgramChangeHashFunc : public HashFunc {
    public:
        uint32 operator()(const Pass* p) const override;
    };
    enum BuiltinHashFunction { MIN_TEXTURE_CHANGE = 0, MIN_GPU_PROGRAM_CHANGE = 1 };

    typedef std::set<Pass*> PassSet;
    typedef std::vector<TextureUnitState*> TextureUnitStates;
    typedef VectorIterator<TextureUnitStates> TextureUnitStateIterator;
    typedef ConstVectorIterator<TextureUnitStates> ConstTextureUnitStateIterator;

    Pass(Technique* parent, unsigned short index);
    /// A copy of `oth` that belongs to `parent` at `index`.
    Pass(Technique* parent, unsigned short index, const Pass& oth);
    /// Copies every setting, the layers and the programs; keeps this pass's parent and index.
    Pass& operator=(const Pass& oth);
    virtual ~Pass();

    bool isProgrammable() const { return mVertexProgramUsage || mFragmentProgramUsage || mGeometryProgramUsage; }
    bool hasVertexProgram() const { return mVertexProgramUsage != nullptr; }
    bool hasFragmentProgram() const { return mFragmentProgramUsage != nullptr; }
    bool hasGeometryProgram() const { return mGeometryProgramUsage != nullptr; }
    bool hasShadowCasterVertexProgram() const { return mShadowCasterVertexProgramUsage != nullptr; }
    bool hasShadowReceiverVertexProgram() const { return mShadowReceiverVertexProgramUsage != nullptr; }
    bool hasShadowReceiverFragmentProgram() const { return mShadowReceiverFragmentProgramUsage != nullptr; }

    unsigned short getIndex() const { return mIndex; }
    void setName(const String& name) { mName = name; }
    const String& getName() const { return mName; }

    // ---- colour and lighting ------------------------------------------------------------
    void setAmbient(Real red, Real green, Real blue) { mAmbient = ColourValue(red, green, blue); }
    void setAmbient(const ColourValue& ambient) { mAmbient = ambient; }
    void setDiffuse(Real red, Real green, Real blue, Real alpha) { mDiffuse = ColourValue(red, green, blue, alpha); }
    void setDiffuse(const ColourValue& diffuse) { mDiffuse = diffuse; }
    void setSpecular(Real red, Real green, Real blue, Real alpha) { mSpecular = ColourValue(red, green, blue, alpha); }
    void setSpecular(const ColourValue& specular) { mSpecular = specular; }
    void setShininess(Real val) { mShininess = val; }
    void setSelfIllumination(Real red, Real green, Real blue) { mEmissive = ColourValue(red, green, blue); }
    void setSelfIllumination(const ColourValue& selfIllum) { mEmissive = selfIllum; }
    void setVertexColourTracking(TrackVertexColourType tracking) { mTracking = tracking; }
    const ColourValue& getAmbient() const { return mAmbient; }
    const ColourValue& getDiffuse() const { return mDiffuse; }
    const ColourValue& getSpecular() const { return mSpecular; }
    const ColourValue& getSelfIllumination() const { return mEmissive; }
    Real getShininess() const { return mShininess; }
    TrackVertexColourType getVertexColourTracking() const { return mTracking; }
    void setLightingEnabled(bool enabled) { mLightingEnabled = enabled; }
    bool getLightingEnabled() const { return mLightingEnabled; }
    void setMaxSimultaneousLights(unsigned short maxLights) { mMaxSimultaneousLights = maxLights; }
    unsigned short getMaxSimultaneousLights() const { return mMaxSimultaneousLights; }
    void setStartLight(unsigned short startLight) { mStartLight = startLight; }
    unsigned short getStartLight() const { return mStartLight; }
    /**
     * @brief How many lights each iteration of a per-light pass takes.
     *
     * Stored as given; readers that loop over light groups use `getEffectiveLightCountPerIteration`,
     * which never answers 0 (a group of no lights would never use up the light list).
     */
    void setLightCountPerIteration(unsigned short c) { mLightsPerIteration = c; }
    unsigned short getLightCountPerIteration() const { return mLightsPerIteration; }
    unsigned short getEffectiveLightCountPerIteration() const { return mLightsPerIteration ? mLightsPerIteration : 1; }
    void setIteratePerLight(bool enabled, bool onlyForOneLightType = true,
                            Light::LightTypes lightType = Light::LT_POINT);
    bool getIteratePerLight() const { return mIteratePerLight; }
    bool getRunOnlyForOneLightType() const { return mRunOnlyForOneLightType; }
    Light::LightTypes getOnlyLightType() const { return mOnlyLightType; }
    void setShadingMode(ShadeOptions mode) { mShadeOptions = mode; }
    ShadeOptions getShadingMode() const { return mShadeOptions; }
    void setPolygonMode(PolygonMode mode) { mPolygonMode = mode; }
    PolygonMode getPolygonMode() const { return mPolygonMode; }
    virtual void setPolygonModeOverrideable(bool override) { mPolygonModeOverrideable = override; }
    virtual bool getPolygonModeOverrideable() const { return mPolygonModeOverrideable; }

    // ---- fog ----------------------------------------------------------------------------
    /// Without `overrideScene` only the override flag changes.
    void setFog(bool overrideScene, FogMode mode = FOG_NONE, const ColourValue& colour = ColourValue::White,
                Real expDensity = 0.001f, Real linearStart = 0.0f, Real linearEnd = 1.0f);
    bool getFogOverride() const { return mFogOverride; }
    FogMode getFogMode() const { return mFogMode; }
    const ColourValue& getFogColour() const { return mFogColour; }
    Real getFogStart() const { return mFogStart; }
    Real getFogEnd() const { return mFogEnd; }
    Real getFogDensity() const { return mFogDensity; }

    // ---- points -------------------------------------------------------------------------
    void setPointSize(Real ps) { mPointSize = ps; }
    Real getPointSize() const { return mPointSize; }
    void setPointSpritesEnabled(bool enabled) { mPointSpritesEnabled = enabled; }
    bool getPointSpritesEnabled() const { return mPointSpritesEnabled; }
    void setPointAttenuation(bool enabled, Real constant = 0.0f, Real linear = 1.0f, Real quadratic = 0.0f);
    bool isPointAttenuationEnabled() const { return mPointAttenuationEnabled; }
    Real getPointAttenuationConstant() const { return mPointAttenuationCoeffs[0]; }
    Real getPointAttenuationLinear() const { return mPointAttenuationCoeffs[1]; }
    Real getPointAttenuationQuadratic() const { return mPointAttenuationCoeffs[2]; }
    void setPointMinSize(Real min) { mPointMinSize = min; }
    Real getPointMinSize() const { return mPointMinSize; }
    /// 0 means no limit.
    void setPointMaxSize(Real max) { mPointMaxSize = max; }
    Real getPointMaxSize() const { return mPointMaxSize; }

    // ---- texture layers -----------------------------------------------------------------
    TextureUnitState* createTextureUnitState();
    TextureUnitState* createTextureUnitState(const String& textureName, unsigned short texCoordSet = 0);
    /**
     * @brief Appends a layer made elsewhere; the pass takes ownership.
     * @throws InvalidParametersException when the layer belongs to another pass
     */
    void addTextureUnitState(TextureUnitState* state);
    /// @throws InvalidParametersException for an index out of range
    TextureUnitState* getTextureUnitState(unsigned short index) const;
    /// The first layer of that name, or null.
    TextureUnitState* getTextureUnitState(const String& name) const;
    /// @throws InvalidParametersException when the layer is not in this pass
    unsigned short getTextureUnitStateIndex(const TextureUnitState* state) const;
    TextureUnitStateIterator getTextureUnitStateIterator() {
        return TextureUnitStateIterator(mTextureUnitStates.begin(), mTextureUnitStates.end());
    }
    ConstTextureUnitStateIterator getTextureUnitStateIterator() const {
        return ConstTextureUnitStateIterator(mTextureUnitStates.begin(), mTextureUnitStates.end());
    }
    /// Destroys the layer; an index out of range is ignored.
    void removeTextureUnitState(unsigned short index);
    void removeAllTextureUnitStates();
    unsigned short getNumTextureUnitStates() const { return static_cast<unsigned short>(mTextureUnitStates.size()); }
    /// The unit index of the `index`-th layer of a content type; the layer count + 1 when none.
    unsigned short _getTextureUnitWithContentTypeIndex(TextureUnitState::ContentType contentType,
                                                       unsigned short index) const;

    // ---- blending -----------------------------------------------------------------------
    void setSceneBlending(const SceneBlendType sbt);
    void setSeparateSceneBlending(const SceneBlendType sbt, const SceneBlendType sbta);
    void setSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor);
    void setSeparateSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor,
                                  const SceneBlendFactor sourceFactorAlpha, const SceneBlendFactor destFactorAlpha);
    bool hasSeparateSceneBlending() const { return mSeparateBlend; }
    SceneBlendFactor getSourceBlendFactor() const { return mSourceBlendFactor; }
    SceneBlendFactor getDestBlendFactor() const { return mDestBlendFactor; }
    SceneBlendFactor getSourceBlendFactorAlpha() const { return mSourceBlendFactorAlpha; }
    SceneBlendFactor getDestBlendFactorAlpha() const { return mDestBlendFactorAlpha; }
    void setSceneBlendingOperation(SceneBlendOperation op);
    void setSeparateSceneBlendingOperation(SceneBlendOperation op, SceneBlendOperation alphaOp);
    bool hasSeparateSceneBlendingOperations() const { return mSeparateBlendOperation; }
    SceneBlendOperation getSceneBlendingOperation() const { return mBlendOperation; }
    SceneBlendOperation getSceneBlendingOperationAlpha() const { return mAlphaBlendOperation; }
    /// The two factors of a blend type.
    static void _getBlendFlags(SceneBlendType type, SceneBlendFactor& source, SceneBlendFactor& dest);
    bool isTransparent() const;

    // ---- depth, colour, alpha, sorting, culling -----------------------------------------
    void setDepthCheckEnabled(bool enabled) { mDepthCheck = enabled; }
    bool getDepthCheckEnabled() const { return mDepthCheck; }
    void setDepthWriteEnabled(bool enabled) { mDepthWrite = enabled; }
    bool getDepthWriteEnabled() const { return mDepthWrite; }
    void setDepthFunction(CompareFunction func) { mDepthFunc = func; }
    CompareFunction getDepthFunction() const { return mDepthFunc; }
    void setColourWriteEnabled(bool enabled) { mColourWrite = enabled; }
    bool getColourWriteEnabled() const { return mColourWrite; }
    void setCullingMode(CullingMode mode) { mCullMode = mode; }
    CullingMode getCullingMode() const { return mCullMode; }
    void setManualCullingMode(ManualCullingMode mode) { mManualCullMode = mode; }
    ManualCullingMode getManualCullingMode() const { return mManualCullMode; }
    void setDepthBias(float constantBias, float slopeScaleBias = 0.0f) {
        mDepthBiasConstant = constantBias;
        mDepthBiasSlopeScale = slopeScaleBias;
    }
    float getDepthBiasConstant() const { return mDepthBiasConstant; }
    float getDepthBiasSlopeScale() const { return mDepthBiasSlopeScale; }
    void setIterationDepthBias(float biasPerIteration) { mDepthBiasPerIteration = biasPerIteration; }
    float getIterationDepthBias() const { return mDepthBiasPerIteration; }
    void setAlphaRejectSettings(CompareFunction func, unsigned char value, bool alphaToCoverage = false) {
        mAlphaRejectFunc = func;
        mAlphaRejectVal = value;
        mAlphaToCoverageEnabled = alphaToCoverage;
    }
    void setAlphaRejectFunction(CompareFunction func) { mAlphaRejectFunc = func; }
    void setAlphaRejectValue(unsigned char val) { mAlphaRejectVal = val; }
    CompareFunction getAlphaRejectFunction() const { return mAlphaRejectFunc; }
    unsigned char getAlphaRejectValue() const { return mAlphaRejectVal; }
    void setAlphaToCoverageEnabled(bool enabled) { mAlphaToCoverageEnabled = enabled; }
    bool isAlphaToCoverageEnabled() const { return mAlphaToCoverageEnabled; }
    void setTransparentSortingEnabled(bool enabled) { mTransparentSorting = enabled; }
    bool getTransparentSortingEnabled() const { return mTransparentSorting; }
    void setTransparentSortingForced(bool enabled) { mTransparentSortingForced = enabled; }
    bool getTransparentSortingForced() const { return mTransparentSortingForced; }
    void setNormaliseNormals(bool normalise) { mNormaliseNormals = normalise; }
    bool getNormaliseNormals() const { return mNormaliseNormals; }
    void setLightScissoringEnabled(bool enabled) { mLightScissoring = enabled; }
    bool getLightScissoringEnabled() const { return mLightScissoring; }
    void setLightClipPlanesEnabled(bool enabled) { mLightClipPlanes = enabled; }
    bool getLightClipPlanesEnabled() const { return mLightClipPlanes; }
    void setPassIterationCount(size_t count) { mPassIterationCount = count; }
    size_t getPassIterationCount() const { return mPassIterationCount; }
    void setIlluminationStage(IlluminationStage is) { mIlluminationStage = is; }
    IlluminationStage getIlluminationStage() const { return mIlluminationStage; }
    /// Lighting off or colour write off, or diffuse and specular both black.
    bool isAmbientOnly() const;

    /// Forwarded to every texture layer.
    void setTextureFiltering(TextureFilterOptions filterType);
    void setTextureAnisotropy(unsigned int maxAniso);

    // ---- GPU programs -------------------------------------------------------------------
    /**
     * @brief Uses the program of that name in the slot; an empty name removes the slot's program.
     *
     * `resetParams` makes new parameters from the program; otherwise the old ones stay (values set
     * by name carry over when the program changes). Loads the program when the pass is loaded.
     * @throws ItemIdentityException when there is no program of that name
     */
    void setVertexProgram(const String& name, bool resetParams = true);
    void setFragmentProgram(const String& name, bool resetParams = true);
    void setGeometryProgram(const String& name, bool resetParams = true);
    void setShadowCasterVertexProgram(const String& name);
    void setShadowReceiverVertexProgram(const String& name);
    void setShadowReceiverFragmentProgram(const String& name);
    /// @{ @throws InvalidParametersException when the pass has no program of that kind
    void setVertexProgramParameters(GpuProgramParametersSharedPtr params);
    void setFragmentProgramParameters(GpuProgramParametersSharedPtr params);
    void setGeometryProgramParameters(GpuProgramParametersSharedPtr params);
    void setShadowCasterVertexProgramParameters(GpuProgramParametersSharedPtr params);
    void setShadowReceiverVertexProgramParameters(GpuProgramParametersSharedPtr params);
    void setShadowReceiverFragmentProgramParameters(GpuProgramParametersSharedPtr params);
    GpuProgramParametersSharedPtr getVertexProgramParameters() const;
    GpuProgramParametersSharedPtr getFragmentProgramParameters() const;
    GpuProgramParametersSharedPtr getGeometryProgramParameters() const;
    GpuProgramParametersSharedPtr getShadowCasterVertexProgramParameters() const;
    GpuProgramParametersSharedPtr getShadowReceiverVertexProgramParameters() const;
    GpuProgramParametersSharedPtr getShadowReceiverFragmentProgramParameters() const;
    /// @}
    /// The programs; a null pointer when the pass has none of that kind.
    const GpuProgramPtr& getVertexProgram() const;
    const GpuProgramPtr& getFragmentProgram() const;
    const GpuProgramPtr& getGeometryProgram() const;
    const GpuProgramPtr& getShadowCasterVertexProgram() const;
    const GpuProgramPtr& getShadowReceiverVertexProgram() const;
    const GpuProgramPtr& getShadowReceiverFragmentProgram() const;
    /// The program names; empty when the pass has no program of that kind.
    const String& getVertexProgramName() const;
    const String& getFragmentProgramName() const;
    const String& getGeometryProgramName() const;
    const String& getShadowCasterVertexProgramName() const;
    const String& getShadowReceiverVertexProgramName() const;
    const String& getShadowReceiverFragmentProgramName() const;
    /// Updates the automatic constants of the vertex, geometry and fragment programs, in that order.
    void _updateAutoParams(const AutoParamDataSource* source, uint16 variabilityMask) const;

    // ---- lifecycle ----------------------------------------------------------------------
    Technique* getParent() const { return mParent; }
    const String& getResourceGroup() const;
    void _prepare();
    void _unprepare();
    void _load();
    void _unload();
    bool isLoaded() const;
    uint32 getHash() const { return mHash; }
    /// Queues the pass for a new hash (when its material is loaded) or remembers it for `_load`.
    void _dirtyHash();
    void _recalculateHash();
    void _notifyNeedsRecompile();
    void _notifyIndex(unsigned short index);
    /**
     * @brief Moves the layers from `numUnits` on into a new pass after this one.
     * @return the new pass, or null when nothing needed moving (or `numUnits` is 0)
     * @throws InvalidParametersException for a programmable pass
     */
    Pass* _split(unsigned short numUnits);
    /// Destroys the layers and programs and hands the pass to the graveyard.
    void queueForDeletion();
    bool isQueuedForDeletion() const { return mQueuedForDeletion; }
    bool applyTextureAliases(const std::map<String, String>& aliasList, const bool apply = true) const;
    UserObjectBindings& getUserObjectBindings() { return mUserObjectBindings; }
    const UserObjectBindings& getUserObjectBindings() const { return mUserObjectBindings; }

    // ---- process-wide -------------------------------------------------------------------
    static const PassSet& getDirtyHashList() { return msDirtyHashList; }
    static const PassSet& getPassGraveyard() { return msPassGraveyard; }
    /// Deletes the passes in the graveyard, then recomputes the hashes of the dirty passes.
    static void processPendingPassUpdates();
    static void clearDirtyHashList();
    /// `hashFunc` is not owned and must outlive its use.
    static void setHashFunction(HashFunc* hashFunc) { msHashFunc = hashFunc; }
    static void setHashFunction(BuiltinHashFunction builtin);
    static HashFunc* getHashFunction() { return msHashFunc; }
    static HashFunc* getBuiltinHashFunction(BuiltinHashFunction builtin);

protected:
    void copySettings(const Pass& oth);
    /// Sets, replaces or (empty name) removes the usage of one slot.
    void setProgram(GpuProgramUsage*& usage, GpuProgramType type, const String& name, bool resetParams);
    /// Copies the program usages of another pass (their parameters copied, not shared).
    void copyProgramUsages(const Pass& oth);
    void deleteProgramUsages();
    void notifyLayersChanged();

    Technique* mParent;
    unsigned short mIndex;
    String mName;
    uint32 mHash = 0;
    bool mHashDirtyQueued = false;
    ColourValue mAmbient = ColourValue::White;
    ColourValue mDiffuse = ColourValue::White;
    ColourValue mSpecular = ColourValue::Black;
    ColourValue mEmissive = ColourValue::Black;
    Real mShininess = 0;
    TrackVertexColourType mTracking = TVC_NONE;
    SceneBlendFactor mSourceBlendFactor = SBF_ONE;
    SceneBlendFactor mDestBlendFactor = SBF_ZERO;
    SceneBlendFactor mSourceBlendFactorAlpha = SBF_ONE;
    SceneBlendFactor mDestBlendFactorAlpha = SBF_ZERO;
    bool mSeparateBlend = false;
    SceneBlendOperation mBlendOperation = SBO_ADD;
    SceneBlendOperation mAlphaBlendOperation = SBO_ADD;
    bool mSeparateBlendOperation = false;
    bool mDepthCheck = true;
    bool mDepthWrite = true;
    CompareFunction mDepthFunc = CMPF_LESS_EQUAL;
    float mDepthBiasConstant = 0;
    float mDepthBiasSlopeScale = 0;
    float mDepthBiasPerIteration = 0;
    bool mColourWrite = true;
    CompareFunction mAlphaRejectFunc = CMPF_ALWAYS_PASS;
    unsigned char mAlphaRejectVal = 0;
    bool mAlphaToCoverageEnabled = false;
    bool mTransparentSorting = true;
    bool mTransparentSortingForced = false;
    CullingMode mCullMode = CULL_CLOCKWISE;
    ManualCullingMode mManualCullMode = MANUAL_CULL_BACK;
    bool mLightingEnabled = true;
    unsigned short mMaxSimultaneousLights = 8;
    unsigned short mStartLight = 0;
    bool mIteratePerLight = false;
    unsigned short mLightsPerIteration = 1;
    bool mRunOnlyForOneLightType = false;
    Light::LightTypes mOnlyLightType = Light::LT_POINT;
    ShadeOptions mShadeOptions = SO_GOURAUD;
    PolygonMode mPolygonMode = PM_SOLID;
    bool mNormaliseNormals = false;
    bool mPolygonModeOverrideable = true;
    bool mFogOverride = false;
    FogMode mFogMode = FOG_NONE;
    ColourValue mFogColour = ColourValue::White;
    Real mFogStart = 0;
    Real mFogEnd = 1;
    Real mFogDensity = 0.001f;
    TextureUnitStates mTextureUnitStates;
    GpuProgramUsage* mVertexProgramUsage = nullptr;
    GpuProgramUsage* mShadowCasterVertexProgramUsage = nullptr;
    GpuProgramUsage* mShadowReceiverVertexProgramUsage = nullptr;
    GpuProgramUsage* mFragmentProgramUsage = nullptr;
    GpuProgramUsage* mShadowReceiverFragmentProgramUsage = nullptr;
    GpuProgramUsage* mGeometryProgramUsage = nullptr;
    bool mQueuedForDeletion = false;
    size_t mPassIterationCount = 1;
    Real mPointSize = 1;
    Real mPointMinSize = 0;
    Real mPointMaxSize = 0;
    bool mPointSpritesEnabled = false;
    bool mPointAttenuationEnabled = false;
    Real mPointAttenuationCoeffs[3] = {1, 0, 0};
    mutable std::vector<unsigned short> mShadowContentTypeLookup;
    mutable bool mContentTypeLookupBuilt = false;
    bool mLightScissoring = false;
    bool mLightClipPlanes = false;
    IlluminationStage mIlluminationStage = IS_UNKNOWN;
    UserObjectBindings mUserObjectBindings;

    static PassSet msDirtyHashList;
    static PassSet msPassGraveyard;
    static HashFunc* msHashFunc;
};

/// A pass as drawn in one illumination stage, and the pass it came from.
struct ZORV_EXPORT IlluminationPass {
    IlluminationStage stage = IS_UNKNOWN;
    Pass* pass = nullptr;
    /// True when the technique derived `pass` and owns it.
    bool destroyOnShutdown = false;
    Pass* originalPass = nullptr;
};
typedef std::vector<IlluminationPass*> IlluminationPassList;

} // namespace Zorv

#endif
