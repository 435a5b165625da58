/*
 * Holds the state of one draw pass: colours, blending, depth, fog and point settings, plus an
 * owned list of texture layers and its GPU program usages. Layer edits go through
 * notifyLayersChanged, which asks the technique to recompile, marks the sort hash stale and drops
 * the shadow layer lookup. Stale hashes and discarded passes are not handled on the spot. They
 * collect in two static sets shared by the whole process, and processPendingPassUpdates empties
 * both. While the material is neither loading nor loaded, a stale hash is only flagged on the
 * pass, and _load queues it later.
 */
#include "ZorvPass.h"

#include <functional>

#include "ZorvException.h"
#include "ZorvGpuProgramUsage.h"
#include "ZorvMaterial.h"
#include "ZorvStringConverter.h"
#include "ZorvTechnique.h"

namespace Zorv {

namespace {

Pass::MinTextureStateChangeHashFunc sMinTextureStateChangeHashFunc;
Pass::MinGpuProgramChangeHashFunc sMinGpuProgramChangeHashFunc;

// Reduces a name to 14 bits, 0 to 16383, so two of them fit below the pass index in a 32-bit hash.
// Different names may collide, so equal values do not prove equal names. An empty name gives 0,
// the same bits as having no layer or program at all.
uint32 nameHash14(const String& name) {
    if (name.empty()) return 0;
    return static_cast<uint32>(std::hash<String>()(name)) & 0x3FFFu;
}


} // namespace

// Passes whose mHash is out of date. The set holds plain pointers and owns nothing, so a pass must
// leave it before its memory goes.
Pass::PassSet Pass::msDirtyHashList;
// Passes given up by their technique, already stripped of layers and programs.
// processPendingPassUpdates deletes them, so old pointers to them stay valid until then.
Pass::PassSet Pass::msPassGraveyard;
Pass::HashFunc* Pass::msHashFunc = &sMinTextureStateChangeHashFunc;

Pass::HashFunc::~HashFunc() = default;

// Packs the index into bits 28 to 31, the first layer's texture name into bits 14 to 27 and the
// second's into bits 0 to 13. Index 2 with name hashes 5 and 3 gives 0x20000000 | 0x14000 | 3 =
// 0x20014003. Ordering by this value therefore compares the index first, then the first texture.
// Layers beyond the second have no influence.
uint32 Pass::MinTextureStateChangeHashFunc::operator()(const Pass* p) const {
    uint32 hash = static_cast<uint32>(p->getIndex()) << 28;
    size_t c = p->getNumTextureUnitStates();
    if (c > 0) hash |= nameHash14(p->mTextureUnitStates[0]->getTextureName()) << 14;
    if (c > 1) hash |= nameHash14(p->mTextureUnitStates[1]->getTextureName());
    return hash;
}

// Same bit layout as the texture variant, with the vertex program name in the middle bits and the
// fragment program name in the low ones. A pass without either program hashes to its index alone.
uint32 Pass::MinGpuProgramChangeHashFunc::operator()(const Pass* p) const {
    uint32 hash = static_cast<uint32>(p->getIndex()) << 28;
    if (p->hasVertexProgram()) hash |= nameHash14(p->getVertexProgramName()) << 14;
    if (p->hasFragmentProgram()) hash |= nameHash14(p->getFragmentProgramName());
    return hash;
}

Pass::Pass(Technique* parent, unsigned short index)
    : mParent(parent), mIndex(index), mName(StringConverter::toString(static_cast<unsigned int>(index))) {
    _recalculateHash();
}

// Takes its content through operator=, which leaves parent and index to this constructor. The hash
// is computed again at the end because the copied one was built with the index of the source pass.
Pass::Pass(Technique* parent, unsigned short index, const Pass& oth) : mParent(parent), mIndex(index) {
    *this = oth;
    mParent = parent;
    mIndex = index;
    _recalculateHash();
}

Pass::~Pass() {
    for (TextureUnitState* t : mTextureUnitStates) delete t;
    mTextureUnitStates.clear();
    deleteProgramUsages();
    // Nothing may point at a deleted pass: a pass can be deleted without the graveyard
    // (a technique's own derived passes at its destruction).
    msDirtyHashList.erase(this);
}

// Deep copy: this pass ends up with its own layer objects, and the parent, index and
// queued-for-deletion flag are not taken over. The self check matters, since otherwise the layers
// would be deleted before they could be copied.
Pass& Pass::operator=(const Pass& oth) {
    if (this == &oth) return *this;
    copySettings(oth);
    for (TextureUnitState* t : mTextureUnitStates) delete t;
    mTextureUnitStates.clear();
    for (const TextureUnitState* t : oth.mTextureUnitStates) {
        TextureUnitState* copy = new TextureUnitState(*t);
        // addTextureUnitState refuses a layer that names another pass as its parent, so the copy
        // has to point here and not at the source pass.
        copy->_notifyParent(this);
        mTextureUnitStates.push_back(copy);
    }
    copyProgramUsages(oth);
    mContentTypeLookupBuilt = false;
    _dirtyHash();
    return *this;
}

// Copies the plain values only. Layers, programs, parent and index are left out, so a caller that
// needs those must handle them itself, as operator= does.
void Pass::copySettings(const Pass& oth) {
    mName = oth.mName;
    mHash = oth.mHash;
    mAmbient = oth.mAmbient;
    mDiffuse = oth.mDiffuse;
    mSpecular = oth.mSpecular;
    mEmissive = oth.mEmissive;
    mShininess = oth.mShininess;
    mTracking = oth.mTracking;
    mSourceBlendFactor = oth.mSourceBlendFactor;
    mDestBlendFactor = oth.mDestBlendFactor;
    mSourceBlendFactorAlpha = oth.mSourceBlendFactorAlpha;
    mDestBlendFactorAlpha = oth.mDestBlendFactorAlpha;
    mSeparateBlend = oth.mSeparateBlend;
    mBlendOperation = oth.mBlendOperation;
    mAlphaBlendOperation = oth.mAlphaBlendOperation;
    mSeparateBlendOperation = oth.mSeparateBlendOperation;
    mDepthCheck = oth.mDepthCheck;
    mDepthWrite = oth.mDepthWrite;
    mDepthFunc = oth.mDepthFunc;
    mDepthBiasConstant = oth.mDepthBiasConstant;
    mDepthBiasSlopeScale = oth.mDepthBiasSlopeScale;
    mDepthBiasPerIteration = oth.mDepthBiasPerIteration;
    mColourWrite = oth.mColourWrite;
    mAlphaRejectFunc = oth.mAlphaRejectFunc;
    mAlphaRejectVal = oth.mAlphaRejectVal;
    mAlphaToCoverageEnabled = oth.mAlphaToCoverageEnabled;
    mTransparentSorting = oth.mTransparentSorting;
    mTransparentSortingForced = oth.mTransparentSortingForced;
    mCullMode = oth.mCullMode;
    mManualCullMode = oth.mManualCullMode;
    mLightingEnabled = oth.mLightingEnabled;
    mMaxSimultaneousLights = oth.mMaxSimultaneousLights;
    mStartLight = oth.mStartLight;
    mIteratePerLight = oth.mIteratePerLight;
    mLightsPerIteration = oth.mLightsPerIteration;
    mRunOnlyForOneLightType = oth.mRunOnlyForOneLightType;
    mOnlyLightType = oth.mOnlyLightType;
    mShadeOptions = oth.mShadeOptions;
    mPolygonMode = oth.mPolygonMode;
    mNormaliseNormals = oth.mNormaliseNormals;
    mPolygonModeOverrideable = oth.mPolygonModeOverrideable;
    mFogOverride = oth.mFogOverride;
    mFogMode = oth.mFogMode;
    mFogColour = oth.mFogColour;
    mFogStart = oth.mFogStart;
    mFogEnd = oth.mFogEnd;
    mFogDensity = oth.mFogDensity;
    mPassIterationCount = oth.mPassIterationCount;
    mPointSize = oth.mPointSize;
    mPointMinSize = oth.mPointMinSize;
    mPointMaxSize = oth.mPointMaxSize;
    mPointSpritesEnabled = oth.mPointSpritesEnabled;
    mPointAttenuationEnabled = oth.mPointAttenuationEnabled;
    for (int i = 0; i < 3; ++i) mPointAttenuationCoeffs[i] = oth.mPointAttenuationCoeffs[i];
    mLightScissoring = oth.mLightScissoring;
    mLightClipPlanes = oth.mLightClipPlanes;
    mIlluminationStage = oth.mIlluminationStage;
    mUserObjectBindings = oth.mUserObjectBindings;
}

// ---- lighting, fog, points ------------------------------------------------------------

void Pass::setIteratePerLight(bool enabled, bool onlyForOneLightType, Light::LightTypes lightType) {
    mIteratePerLight = enabled;
    mRunOnlyForOneLightType = onlyForOneLightType;
    mOnlyLightType = lightType;
}

void Pass::setFog(bool overrideScene, FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart,
                  Real linearEnd) {
    mFogOverride = overrideScene;
    // Without an override the earlier fog values stay stored as they were; only the flag changes.
    if (!overrideScene) return;
    mFogMode = mode;
    mFogColour = colour;
    mFogStart = linearStart;
    mFogEnd = linearEnd;
    mFogDensity = expDensity;
}

void Pass::setPointAttenuation(bool enabled, Real constant, Real linear, Real quadratic) {
    mPointAttenuationEnabled = enabled;
    mPointAttenuationCoeffs[0] = constant;
    mPointAttenuationCoeffs[1] = linear;
    mPointAttenuationCoeffs[2] = quadratic;
}

// ---- texture layers -------------------------------------------------------------------

TextureUnitState* Pass::createTextureUnitState() {
    TextureUnitState* t = new TextureUnitState(this);
    addTextureUnitState(t);
    return t;
}

TextureUnitState* Pass::createTextureUnitState(const String& textureName, unsigned short texCoordSet) {
    TextureUnitState* t = new TextureUnitState(this);
    // Name and coordinate set go in before the layer is added, because adding to a loaded pass
    // loads the layer at once and the hash depends on the texture name.
    t->setTextureName(textureName);
    t->setTextureCoordSet(texCoordSet);
    addTextureUnitState(t);
    return t;
}

// Takes ownership of the layer, which the pass later deletes. Null is ignored, and a layer
// belonging to another pass raises an exception before anything changes. A layer with no parent,
// or with this pass as its parent as the create methods set it, is accepted.
void Pass::addTextureUnitState(TextureUnitState* state) {
    if (!state) return;
    if (state->getParent() && state->getParent() != this)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "TextureUnitState already attached to another pass",
                    "Pass:addTextureUnitState");
    state->_notifyParent(this);
    mTextureUnitStates.push_back(state);
    // The default name is the layer's position at the time it is added, so the third layer becomes
    // "2".
    if (state->getName().empty())
        state->setName(StringConverter::toString(static_cast<unsigned int>(mTextureUnitStates.size() - 1)));
    // A pass that is already loaded will not get another _load call just for this layer, so it is
    // brought up to the same state here.
    if (isLoaded()) state->_load();
    notifyLayersChanged();
}

TextureUnitState* Pass::getTextureUnitState(unsigned short index) const {
    if (index >= mTextureUnitStates.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Index " + StringConverter::toString(static_cast<unsigned int>(index)) +
                        " is out of range: the pass has " +
                        StringConverter::toString(static_cast<unsigned int>(mTextureUnitStates.size())) +
                        " texture units",
                    "Pass::getTextureUnitState");
    return mTextureUnitStates[index];
}

// Returns null when nothing matches, unlike the lookup by index, which throws. With duplicate
// names the first layer wins.
TextureUnitState* Pass::getTextureUnitState(const String& name) const {
    for (TextureUnitState* t : mTextureUnitStates)
        if (t->getName() == name) return t;
    return nullptr;
}

unsigned short Pass::getTextureUnitStateIndex(const TextureUnitState* state) const {
    for (size_t i = 0; i < mTextureUnitStates.size(); ++i)
        if (mTextureUnitStates[i] == state) return static_cast<unsigned short>(i);
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "TextureUnitState is not attached to this pass",
                "Pass:getTextureUnitStateIndex");
}

// Deletes the layer, so pointers to it become invalid, and later layers move down by one index. An
// index out of range is ignored without an error.
void Pass::removeTextureUnitState(unsigned short index) {
    if (index >= mTextureUnitStates.size()) return;
    delete mTextureUnitStates[index];
    mTextureUnitStates.erase(mTextureUnitStates.begin() + index);
    notifyLayersChanged();
}

void Pass::removeAllTextureUnitStates() {
    for (TextureUnitState* t : mTextureUnitStates) delete t;
    mTextureUnitStates.clear();
    notifyLayersChanged();
}

// Common last step after layers were added or removed. A pass queued for deletion no longer asks
// its technique to recompile. The hash is marked because it may be built from the first two
// layers, and the lookup because it stores layer positions.
void Pass::notifyLayersChanged() {
    if (!mQueuedForDeletion) _notifyNeedsRecompile();
    _dirtyHash();
    mContentTypeLookupBuilt = false;
}

// Finds the layer that is number index, counted from 0, among those of the given content type. If
// layers 1 and 2 of three are shadow layers, asking for shadow index 1 returns 2. Shadow positions
// come from a table built on first use and kept until the layer list changes; other types are
// counted afresh on each call.
unsigned short Pass::_getTextureUnitWithContentTypeIndex(TextureUnitState::ContentType contentType,
                                                         unsigned short index) const {
    if (!mContentTypeLookupBuilt) {
        mShadowContentTypeLookup.clear();
        for (size_t i = 0; i < mTextureUnitStates.size(); ++i)
            if (mTextureUnitStates[i]->getContentType() == TextureUnitState::CONTENT_SHADOW)
                mShadowContentTypeLookup.push_back(static_cast<unsigned short>(i));
        mContentTypeLookupBuilt = true;
    }
    // Not found is reported as layer count plus one, so 4 for a pass with three layers. Callers
    // must compare the result with the layer count before using it as an index.
    const unsigned short none = static_cast<unsigned short>(mTextureUnitStates.size() + 1);
    if (contentType == TextureUnitState::CONTENT_SHADOW)
        return index < mShadowContentTypeLookup.size() ? mShadowContentTypeLookup[index] : none;
    unsigned short seen = 0;
    for (size_t i = 0; i < mTextureUnitStates.size(); ++i) {
        if (mTextureUnitStates[i]->getContentType() != contentType) continue;
        if (seen == index) return static_cast<unsigned short>(i);
        ++seen;
    }
    return none;
}

// Reaches only the layers present now; one added later keeps its own filtering.
void Pass::setTextureFiltering(TextureFilterOptions filterType) {
    for (TextureUnitState* t : mTextureUnitStates) t->setTextureFiltering(filterType);
}

void Pass::setTextureAnisotropy(unsigned int maxAniso) {
    for (TextureUnitState* t : mTextureUnitStates) t->setTextureAnisotropy(maxAniso);
}

// ---- blending -------------------------------------------------------------------------

void Pass::_getBlendFlags(SceneBlendType type, SceneBlendFactor& source, SceneBlendFactor& dest) {
    switch (type) {
    case SBT_TRANSPARENT_ALPHA:
        source = SBF_SOURCE_ALPHA;
        dest = SBF_ONE_MINUS_SOURCE_ALPHA;
        return;
    case SBT_TRANSPARENT_COLOUR:
        source = SBF_SOURCE_COLOUR;
        dest = SBF_ONE_MINUS_SOURCE_COLOUR;
        return;
    case SBT_MODULATE:
        source = SBF_DEST_COLOUR;
        dest = SBF_ZERO;
        return;
    case SBT_ADD:
        source = SBF_ONE;
        dest = SBF_ONE;
        return;
    case SBT_REPLACE:
        source = SBF_ONE;
        dest = SBF_ZERO;
        return;
    }
    // A value outside the listed cases is treated as replace, so both outputs are always set.
    source = SBF_ONE;
    dest = SBF_ZERO;
}

void Pass::setSceneBlending(const SceneBlendType sbt) {
    SceneBlendFactor s, d;
    _getBlendFlags(sbt, s, d);
    setSceneBlending(s, d);
}

void Pass::setSeparateSceneBlending(const SceneBlendType sbt, const SceneBlendType sbta) {
    SceneBlendFactor s, d, sa, da;
    _getBlendFlags(sbt, s, d);
    _getBlendFlags(sbta, sa, da);
    setSeparateSceneBlending(s, d, sa, da);
}

// Clears the separate flag but leaves the alpha factors stored, so they hold old values that count
// only while mSeparateBlend is true.
void Pass::setSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor) {
    mSourceBlendFactor = sourceFactor;
    mDestBlendFactor = destFactor;
    mSeparateBlend = false;
}

void Pass::setSeparateSceneBlending(const SceneBlendFactor sourceFactor, const SceneBlendFactor destFactor,
                                    const SceneBlendFactor sourceFactorAlpha, const SceneBlendFactor destFactorAlpha) {
    mSourceBlendFactor = sourceFactor;
    mDestBlendFactor = destFactor;
    mSourceBlendFactorAlpha = sourceFactorAlpha;
    mDestBlendFactorAlpha = destFactorAlpha;
    mSeparateBlend = true;
}

void Pass::setSceneBlendingOperation(SceneBlendOperation op) {
    mBlendOperation = op;
    mSeparateBlendOperation = false;
}

void Pass::setSeparateSceneBlendingOperation(SceneBlendOperation op, SceneBlendOperation alphaOp) {
    mBlendOperation = op;
    mAlphaBlendOperation = alphaOp;
    mSeparateBlendOperation = true;
}

// True when the result depends on what is already in the target, either through a nonzero
// destination factor or a source factor that reads the destination. Modulate has a zero
// destination factor but multiplies by the destination colour, so it counts; replace does not.
// Only the colour factors are examined, not the separate alpha ones.
bool Pass::isTransparent() const {
    if (mDestBlendFactor != SBF_ZERO) return true;
    switch (mSourceBlendFactor) {
    case SBF_DEST_COLOUR:
    case SBF_ONE_MINUS_DEST_COLOUR:
    case SBF_DEST_ALPHA:
    case SBF_ONE_MINUS_DEST_ALPHA:
        return true;
    default:
        return false;
    }
}

// Lights add no visible colour if lighting is off, if colour is not written, or if diffuse and
// specular are both black. Emissive colour plays no part in the answer.
bool Pass::isAmbientOnly() const {
    if (!mLightingEnabled || !mColourWrite) return true;
    return mDiffuse == ColourValue::Black && mSpecular == ColourValue::Black;
}

// ---- lifecycle ------------------------------------------------------------------------

const String& Pass::getResourceGroup() const { return mParent->getResourceGroup(); }

bool Pass::isLoaded() const { return mParent && mParent->isLoaded(); }

void Pass::_prepare() {
    for (TextureUnitState* t : mTextureUnitStates) t->_prepare();
}

void Pass::_unprepare() {
    for (TextureUnitState* t : mTextureUnitStates) t->_unprepare();
}

void Pass::_load() {
    for (TextureUnitState* t : mTextureUnitStates) t->_load();
    for (GpuProgramUsage* u : {mVertexProgramUsage, mShadowCasterVertexProgramUsage, mShadowReceiverVertexProgramUsage,
                               mFragmentProgramUsage, mShadowReceiverFragmentProgramUsage, mGeometryProgramUsage})
        if (u) u->_load();
    // A hash change made while the material was unloaded waits until now.
    if (mHashDirtyQueued) _dirtyHash();
}

void Pass::_unload() {
    for (TextureUnitState* t : mTextureUnitStates) t->_unload();
    for (GpuProgramUsage* u : {mVertexProgramUsage, mShadowCasterVertexProgramUsage, mShadowReceiverVertexProgramUsage,
                               mFragmentProgramUsage, mShadowReceiverFragmentProgramUsage, mGeometryProgramUsage})
        if (u) u->_unload();
}

void Pass::_recalculateHash() { mHash = (*msHashFunc)(this); }

// Marks the hash stale without computing it. With a material that is loading or loaded, the pass
// joins the shared set and the flag is cleared; otherwise, including when there is no parent, the
// flag is kept for _load to pick up.
void Pass::_dirtyHash() {
    Material* mat = mParent ? mParent->getParent() : nullptr;
    if (mat && (mat->isLoading() || mat->isLoaded())) {
        msDirtyHashList.insert(this);
        mHashDirtyQueued = false;
    } else {
        mHashDirtyQueued = true;
    }
}

void Pass::_notifyNeedsRecompile() {
    if (mParent) mParent->_notifyNeedsRecompile();
}

// The index fills the top bits of the hash, so a real change makes the hash stale, while setting
// the same index costs nothing.
void Pass::_notifyIndex(unsigned short index) {
    if (mIndex == index) return;
    mIndex = index;
    _dirtyHash();
}

// Moves the layers from numUnits onward into a new pass of the same technique and returns it, or
// null if all fit. Six layers with a limit of 4 leave 0 to 3 here and move 4 and 5. With ten
// layers the new pass receives six, so it must be split again. Passes with programs throw, as
// their layers cannot be divided this way.
Pass* Pass::_split(unsigned short numUnits) {
    if (hasVertexProgram() || hasGeometryProgram() || hasFragmentProgram())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Programmable passes cannot be automatically split, define a fallback technique instead.",
                    "Pass:_split");
    // With no units at all no split can ever make the pass fit.
    if (numUnits == 0 || mTextureUnitStates.size() <= numUnits) return nullptr;

    Pass* newPass = mParent->createPass();
    TextureUnitState* first = mTextureUnitStates[numUnits];
    // The new pass blends over what this one has drawn, using the fallback factors of its first
    // layer in place of that layer's multitexture operation.
    newPass->setSceneBlending(first->getColourBlendFallbackSrc(), first->getColourBlendFallbackDest());
    // The moved layers now start a fresh draw: their first layer simply outputs its texture.
    first->setColourOperationEx(LBX_SOURCE1, LBS_TEXTURE, LBS_CURRENT, ColourValue::White, ColourValue::White, 0);
    first->setAlphaOperation(LBX_SOURCE1, LBS_TEXTURE, LBS_CURRENT, 1, 1, 0);

    for (size_t i = numUnits; i < mTextureUnitStates.size(); ++i) {
        TextureUnitState* t = mTextureUnitStates[i];
        t->_notifyParent(newPass);
        newPass->mTextureUnitStates.push_back(t);
    }
    // Only pointers are dropped here. The moved layers now belong to the new pass and must not be
    // deleted.
    mTextureUnitStates.resize(numUnits);
    newPass->notifyLayersChanged();
    _dirtyHash();
    mContentTypeLookupBuilt = false;
    return newPass;
}

// First half of a delayed delete: resources go now, while the object itself stays until
// processPendingPassUpdates. The pass also leaves the stale set, since its hash will not be needed
// again.
void Pass::queueForDeletion() {
    mQueuedForDeletion = true;
    // Destroyed without telling the technique: it is the one letting go of the pass.
    for (TextureUnitState* t : mTextureUnitStates) delete t;
    mTextureUnitStates.clear();
    deleteProgramUsages();
    mContentTypeLookupBuilt = false;
    msDirtyHashList.erase(this);
    msPassGraveyard.insert(this);
}

// Visits every layer even after a match, because with apply set each of them has to make its own
// replacement. Returns true if at least one layer matched.
bool Pass::applyTextureAliases(const std::map<String, String>& aliasList, const bool apply) const {
    bool found = false;
    for (TextureUnitState* t : mTextureUnitStates)
        if (t->applyTextureAliases(aliasList, apply)) found = true;
    return found;
}

// ---- process-wide ---------------------------------------------------------------------

void Pass::processPendingPassUpdates() {
    PassSet graveyard;
    // Swapping into a local set leaves the shared one empty, so the loop never walks a set that
    // other calls may change.
    graveyard.swap(msPassGraveyard);
    for (Pass* p : graveyard) delete p;

    // Taken only after the deletions, because each destructor removes its pass from the shared
    // set. Swapping earlier could leave pointers to deleted passes in the local copy.
    PassSet dirty;
    dirty.swap(msDirtyHashList);
    for (Pass* p : dirty) p->_recalculateHash();
}

// Forgets the pending updates without doing them. The passes keep their present hash until
// something marks them stale again.
void Pass::clearDirtyHashList() { msDirtyHashList.clear(); }

// Affects later computations only; hashes already stored are not redone here.
void Pass::setHashFunction(BuiltinHashFunction builtin) { msHashFunc = getBuiltinHashFunction(builtin); }

Pass::HashFunc* Pass::getBuiltinHashFunction(BuiltinHashFunction builtin) {
    switch (builtin) {
    case MIN_TEXTURE_CHANGE:
        return &sMinTextureStateChangeHashFunc;
    case MIN_GPU_PROGRAM_CHANGE:
        return &sMinGpuProgramChangeHashFunc;
    }
    return &sMinTextureStateChangeHashFunc;
}

} // namespace Zorv
