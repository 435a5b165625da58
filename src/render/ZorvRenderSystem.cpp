/*
 * Holds the state and bookkeeping shared by concrete render systems: render targets, occlusion
 * queries, bound GPU programs, clip planes, frame statistics and event listeners. Targets sit in
 * two containers, one found by name and one ordered by priority, which attaching and detaching
 * keep in step. Clip plane changes are only flagged, and _render passes them on at the next draw.
 * Program parameters stored on binding are advanced between pass iterations. Attached targets are
 * owned here and deleted on shutdown or destruction, unless they are detached first.
 */
#include "ZorvRenderSystem.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvGpuProgram.h"
#include "ZorvHardwareOcclusionQuery.h"
#include "ZorvLogManager.h"
#include "ZorvRenderOperation.h"
#include "ZorvTextureManager.h"
#include "ZorvVertexIndexData.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {

// Units past this are never touched by `_disableTextureUnitsFrom`.
const size_t kMaxTextureUnits = 16;

// Texture is not a complete type in the library yet: an empty pointer made once and never
// destroyed avoids instantiating its deleter.
const TexturePtr& noTexture() {
    static const TexturePtr* const sNone = new TexturePtr();
    return *sNone;
}

} // namespace

RenderSystemContext::~RenderSystemContext() = default;
RenderSystem::Listener::~Listener() = default;

RenderSystem::RenderSystem() = default;

// shutdown() empties the query and target containers, so running it beforehand does not lead to a
// second delete here. The real capabilities are freed only in this destructor.
RenderSystem::~RenderSystem() {
    for (HardwareOcclusionQuery* q : mHwOcclusionQueries) delete q;
    mHwOcclusionQueries.clear();
    for (auto& entry : mRenderTargets) delete entry.second;
    mRenderTargets.clear();
    mPrioritisedRenderTargets.clear();
    delete mRealCapabilities;
    mRealCapabilities = nullptr;
}

// A pointer that is not in the list is ignored, so null or an already destroyed query does no
// harm.
void RenderSystem::destroyHardwareOcclusionQuery(HardwareOcclusionQuery* hq) {
    auto it = std::find(mHwOcclusionQueries.begin(), mHwOcclusionQueries.end(), hq);
    if (it == mHwOcclusionQueries.end()) return;
    mHwOcclusionQueries.erase(it);
    delete hq;
}

// Resets the program flags and returns null: this base version opens no window whatever its
// arguments.
RenderWindow* RenderSystem::_initialise(bool, const String&) {
    mVertexProgramBound = false;
    mGeometryProgramBound = false;
    mFragmentProgramBound = false;
    return nullptr;
}

// Accepted only while mRealCapabilities is still null. The pointer is stored without a copy, so
// the object must stay alive for as long as it is in use.
void RenderSystem::useCustomRenderSystemCapabilities(RenderSystemCapabilities* capabilities) {
    if (mRealCapabilities)
        ZORV_EXCEPT(Exception::ERR_INTERNAL,
                    "Custom render capabilities must be set before the RenderSystem is initialised.",
                    "RenderSystem::useCustomRenderSystemCapabilities");
    mCurrentCapabilities = capabilities;
    mUseCustomCapabilities = true;
}

void RenderSystem::shutdown() {
    for (HardwareOcclusionQuery* q : mHwOcclusionQueries) delete q;
    mHwOcclusionQueries.clear();

    // Other targets (render textures, secondary windows) may depend on the primary window's
    // device context, so it goes last.
    RenderTarget* primary = nullptr;
    // The first target that reports itself primary is held back; the others are deleted during the
    // loop. The containers hold dangling pointers until they are cleared below.
    for (auto& entry : mRenderTargets) {
        if (!primary && entry.second->isPrimary())
            primary = entry.second;
        else
            delete entry.second;
    }
    delete primary;
    mRenderTargets.clear();
    mPrioritisedRenderTargets.clear();
    // Both point at objects tied to the deleted targets, so they must not survive them.
    mActiveRenderTarget = nullptr;
    mActiveViewport = nullptr;
}

void RenderSystem::getCustomAttribute(const String&, void*) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Attribute not found.", "RenderSystem::getCustomAttribute");
}

// Only validates the descriptions: no window is created and the output list is left untouched. An
// empty list passes.
bool RenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descs, RenderWindowList&) {
    size_t fullscreenWindowsCount = 0;
    for (size_t i = 0; i < descs.size(); ++i) {
        const RenderWindowDescription& d = descs[i];
        if (d.useFullScreen) ++fullscreenWindowsCount;

        bool renderWindowFound = mRenderTargets.count(d.name) != 0;
        // Comparing with later entries is enough, because an earlier duplicate would already have
        // thrown. For the names A, B, A the clash is found at the first A.
        for (size_t j = i + 1; !renderWindowFound && j < descs.size(); ++j)
            renderWindowFound = descs[j].name == d.name;
        if (renderWindowFound)
            ZORV_EXCEPT(Exception::ERR_INTERNAL,
                        "A render target of the same name '" + d.name +
                            "' already exists.  You cannot create a new window with this name.",
                        "RenderSystem::createRenderWindow");
    }
    // Full screen is all or nothing: with three windows, 0 or 3 full-screen ones pass, while 1 or
    // 2 throw.
    if (fullscreenWindowsCount > 0 && fullscreenWindowsCount != descs.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Can not create mix of full screen and windowed rendering windows",
                    "RenderSystem::createRenderWindows");
    return true;
}

void RenderSystem::destroyRenderWindow(const String& name) { destroyRenderTarget(name); }

void RenderSystem::destroyRenderTexture(const String& name) { destroyRenderTarget(name); }

// Detaching first removes the target from both containers and from the active pointers before it
// is freed. An unknown name gives null, and deleting null does nothing.
void RenderSystem::destroyRenderTarget(const String& name) { delete detachRenderTarget(name); }

// From here on shutdown() or the destructor deletes the target. Its priority is copied into the
// multimap key, so changing the target's priority later does not reorder the updates.
void RenderSystem::attachRenderTarget(RenderTarget& target) {
    mRenderTargets.emplace(target.getName(), &target);
    // A multimap keeps equal keys in insertion order: equal priorities update in attach order.
    mPrioritisedRenderTargets.emplace(target.getPriority(), &target);
}

RenderTarget* RenderSystem::getRenderTarget(const String& name) {
    auto it = mRenderTargets.find(name);
    return it == mRenderTargets.end() ? nullptr : it->second;
}

// Hands ownership to the caller, or returns null for an unknown name.
RenderTarget* RenderSystem::detachRenderTarget(const String& name) {
    auto it = mRenderTargets.find(name);
    if (it == mRenderTargets.end()) return nullptr;
    RenderTarget* ret = it->second;
    // The entry is searched by pointer because several targets can share one priority; erasing by
    // key would remove the others too.
    for (auto p = mPrioritisedRenderTargets.begin(); p != mPrioritisedRenderTargets.end(); ++p) {
        if (p->second == ret) {
            mPrioritisedRenderTargets.erase(p);
            break;
        }
    }
    mRenderTargets.erase(it);
    if (ret == mActiveRenderTarget) mActiveRenderTarget = nullptr;
    // The current viewport belongs to a target this render system no longer knows.
    if (mActiveViewport && mActiveViewport->getTarget() == ret) mActiveViewport = nullptr;
    return ret;
}

// Ignores the given matrices and their count, and sets the identity as the single world matrix.
void RenderSystem::_setWorldMatrices(const Matrix4*, unsigned short) { _setWorldMatrix(Matrix4::IDENTITY); }

void RenderSystem::_disableTextureUnit(size_t texUnit) { _setTexture(texUnit, false, noTexture()); }

void RenderSystem::_setTexture(size_t unit, bool enabled, const String& texname) {
    TextureManager* tm = TextureManager::getSingletonPtr();
    // Without a texture manager an empty pointer is passed on, with the enabled flag unchanged.
    TexturePtr tex = tm ? tm->getByName(texname).staticCast<Texture>() : TexturePtr();
    _setTexture(unit, enabled, tex);
}

// mDisabledTexUnitsFrom remembers where the disabled units began, so only units in use since then
// are switched off. If it was 5 and texUnit is 2, units 2, 3 and 4 are disabled; repeating the
// call then disables nothing.
void RenderSystem::_disableTextureUnitsFrom(size_t texUnit) {
    size_t disableTo = std::min(mDisabledTexUnitsFrom, kMaxTextureUnits);
    mDisabledTexUnitsFrom = texUnit;
    for (size_t i = texUnit; i < disableTo; ++i) _disableTextureUnit(i);
}

void RenderSystem::_setVertexTexture(size_t, const TexturePtr&) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                "This rendersystem does not support separate vertex texture samplers, you should use the regular "
                "texture samplers which are shared between the vertex and fragment units.",
                "RenderSystem::_setVertexTexture");
}

void RenderSystem::_setTextureUnitFiltering(size_t unit, FilterOptions minFilter, FilterOptions magFilter,
                                            FilterOptions mipFilter) {
    _setTextureUnitFiltering(unit, FT_MIN, minFilter);
    _setTextureUnitFiltering(unit, FT_MAG, magFilter);
    _setTextureUnitFiltering(unit, FT_MIP, mipFilter);
}

void RenderSystem::_setTextureProjectionRelativeTo(bool enabled, const Vector3& pos) {
    mTexProjRelative = enabled;
    mTexProjRelativeOrigin = pos;
}

// Ends the frame and returns a new context that the caller must hand to _resumeFrame, which begins
// a frame again and deletes it.
RenderSystemContext* RenderSystem::_pauseFrame() {
    _endFrame();
    return new RenderSystemContext();
}

void RenderSystem::_resumeFrame(RenderSystemContext* context) {
    _beginFrame();
    delete context;
}

// Zeroes the totals that _render adds to, so the counts cover the calls made since this one.
void RenderSystem::_beginGeometryCount() {
    mFaceCount = 0;
    mBatchCount = 0;
    mVertexCount = 0;
}

void RenderSystem::convertColourValue(const ColourValue& colour, uint32* pDest) {
    *pDest = getColourVertexElementType() == VET_COLOUR_ABGR ? colour.getAsABGR() : colour.getAsARGB();
}

// Issues no draw itself: it updates the statistics and sends pending clip planes. A concrete
// render system needs this to run for its draws to be counted and for clip plane changes to take
// effect.
void RenderSystem::_render(const RenderOperation& op) {
    // Missing index or vertex data counts as 0 elements instead of being dereferenced.
    size_t val = op.useIndexes ? (op.indexData ? op.indexData->indexCount : 0)
                               : (op.vertexData ? op.vertexData->vertexCount : 0);
    // An operation drawn several times counts its faces each time: 36 indices with 3 iterations
    // give 108, or 36 triangles in a list.
    if (mCurrentPassIterationCount > 1) val *= mCurrentPassIterationCount;
    // Restarts the iteration number that updatePassIterationRenderState() counts up between
    // repeated draws.
    mCurrentPassIterationNum = 0;

    switch (op.operationType) {
    case RenderOperation::OP_TRIANGLE_LIST:
        mFaceCount += static_cast<unsigned int>(val / 3);
        break;
    case RenderOperation::OP_TRIANGLE_STRIP:
    case RenderOperation::OP_TRIANGLE_FAN:
        // Fewer than three indices make no face (and must not wrap around).
        if (val > 2) mFaceCount += static_cast<unsigned int>(val - 2);
        break;
    // Points and lines add no faces, but they still count as vertices and batches below.
    case RenderOperation::OP_POINT_LIST:
    case RenderOperation::OP_LINE_LIST:
    case RenderOperation::OP_LINE_STRIP:
        break;
    }

    // Vertices are added once per call, without the iteration factor, and come from vertexData
    // even for indexed operations.
    if (op.vertexData) mVertexCount += static_cast<unsigned int>(op.vertexData->vertexCount);
    mBatchCount += static_cast<unsigned int>(mCurrentPassIterationCount);

    // Sending the planes here lets any number of changes between two draws cost a single
    // setClipPlanesImpl call. The flag is cleared afterwards, so it stays set if that call throws.
    if (mClipPlanesDirty) {
        setClipPlanesImpl(mClipPlanes);
        mClipPlanesDirty = false;
    }
}

// Answers false while no capabilities have been set.
bool RenderSystem::_supportsVertexPrograms() const {
    return mCurrentCapabilities && mCurrentCapabilities->hasCapability(RSC_VERTEX_PROGRAM);
}

void RenderSystem::markGpuProgramBound(GpuProgramType gptype) {
    switch (gptype) {
    case GPT_VERTEX_PROGRAM:
        // The fixed pipeline and a vertex program take clip planes in different spaces.
        if (!mVertexProgramBound && !mClipPlanes.empty()) mClipPlanesDirty = true;
        mVertexProgramBound = true;
        break;
    case GPT_GEOMETRY_PROGRAM:
        mGeometryProgramBound = true;
        break;
    case GPT_FRAGMENT_PROGRAM:
        mFragmentProgramBound = true;
        break;
    }
}

void RenderSystem::bindGpuProgram(GpuProgram* prg) {
    if (prg) markGpuProgramBound(prg->getType());
}

// Remembers the parameters so that updatePassIterationRenderState() can advance them. Any type
// other than vertex or geometry lands in the fragment slot, and the unnamed mask is ignored.
void RenderSystem::bindGpuProgramParameters(GpuProgramType gptype, const GpuProgramParametersSharedPtr& params,
                                            uint16) {
    GpuProgramParametersSharedPtr& active = gptype == GPT_VERTEX_PROGRAM     ? mActiveVertexGpuProgramParameters
                                            : gptype == GPT_GEOMETRY_PROGRAM ? mActiveGeometryGpuProgramParameters
                                                                             : mActiveFragmentGpuProgramParameters;
    if (active.get() != params.get()) active = params;
}

void RenderSystem::unbindGpuProgram(GpuProgramType gptype) {
    switch (gptype) {
    case GPT_VERTEX_PROGRAM:
        // Returning to the fixed pipeline changes the space the planes are expected in, so they
        // must be sent again. Unbinding when no vertex program was bound changes nothing and sets
        // no flag.
        if (mVertexProgramBound && !mClipPlanes.empty()) mClipPlanesDirty = true;
        mVertexProgramBound = false;
        // Dropping the parameters also keeps later pass iterations from advancing those of an
        // unbound program.
        mActiveVertexGpuProgramParameters.setNull();
        break;
    case GPT_GEOMETRY_PROGRAM:
        mGeometryProgramBound = false;
        mActiveGeometryGpuProgramParameters.setNull();
        break;
    case GPT_FRAGMENT_PROGRAM:
        mFragmentProgramBound = false;
        mActiveFragmentGpuProgramParameters.setNull();
        break;
    }
}

bool RenderSystem::isGpuProgramBound(GpuProgramType gptype) {
    switch (gptype) {
    case GPT_VERTEX_PROGRAM:
        return mVertexProgramBound;
    case GPT_GEOMETRY_PROGRAM:
        return mGeometryProgramBound;
    case GPT_FRAGMENT_PROGRAM:
        return mFragmentProgramBound;
    }
    // Reached only for a value outside the three program types.
    return false;
}

// Prepares the next repeat of a pass and says whether there is one. With a count of 3 the first
// two calls return true, leaving count 2 and number 1, then count 1 and number 2; the third
// returns false. Since the count is used up here, _render must have read it before the first call.
bool RenderSystem::updatePassIterationRenderState() {
    if (mCurrentPassIterationCount <= 1) return false;
    --mCurrentPassIterationCount;
    ++mCurrentPassIterationNum;
    // Stages without stored parameters are skipped. For the rest the number is advanced before
    // binding, so that the bind sees the new value.
    if (!mActiveVertexGpuProgramParameters.isNull()) {
        mActiveVertexGpuProgramParameters->incPassIterationNumber();
        bindGpuProgramPassIterationParameters(GPT_VERTEX_PROGRAM);
    }
    if (!mActiveGeometryGpuProgramParameters.isNull()) {
        mActiveGeometryGpuProgramParameters->incPassIterationNumber();
        bindGpuProgramPassIterationParameters(GPT_GEOMETRY_PROGRAM);
    }
    if (!mActiveFragmentGpuProgramParameters.isNull()) {
        mActiveFragmentGpuProgramParameters->incPassIterationNumber();
        bindGpuProgramPassIterationParameters(GPT_FRAGMENT_PROGRAM);
    }
    return true;
}

void RenderSystem::setClipPlanes(const PlaneList& clipPlanes) {
    // Setting an identical list leaves the flag alone and avoids sending the same planes again.
    if (clipPlanes != mClipPlanes) {
        mClipPlanes = clipPlanes;
        mClipPlanesDirty = true;
    }
}

void RenderSystem::addClipPlane(const Plane& p) {
    mClipPlanes.push_back(p);
    mClipPlanesDirty = true;
}

void RenderSystem::addClipPlane(Real A, Real B, Real C, Real D) { addClipPlane(Plane(A, B, C, D)); }

void RenderSystem::resetClipPlanes() {
    // Clearing a list that is already empty does not mark it dirty, so frequent resets cost
    // nothing at the next draw.
    if (!mClipPlanes.empty()) {
        mClipPlanes.clear();
        mClipPlanesDirty = true;
    }
}

void RenderSystem::_initRenderTargets() {
    for (auto& entry : mRenderTargets) entry.second->resetStatistics();
}

void RenderSystem::_notifyCameraRemoved(const Camera* cam) {
    for (auto& entry : mRenderTargets) entry.second->_notifyCameraRemoved(cam);
}

// Inactive targets and those not updated automatically are skipped. A target must not be detached
// during its own update, because erasing its entry would invalidate the loop's iterator.
void RenderSystem::_updateAllRenderTargets(bool swapBuffers) {
    for (auto& entry : mPrioritisedRenderTargets) {
        RenderTarget* t = entry.second;
        if (t->isActive() && t->isAutoUpdated()) t->update(swapBuffers);
    }
}

// Applies the same filter as _updateAllRenderTargets, so calling that with false and then this one
// renders all those targets before any of them is swapped.
void RenderSystem::_swapAllRenderTargetBuffers(bool waitForVSync) {
    for (auto& entry : mPrioritisedRenderTargets) {
        RenderTarget* t = entry.second;
        if (t->isActive() && t->isAutoUpdated()) t->swapBuffers(waitForVSync);
    }
}

// Must be told before a viewport is freed, or mActiveViewport could be left dangling. Other
// viewports are ignored.
void RenderSystem::_notifyViewportRemoved(Viewport* vp) {
    if (mActiveViewport == vp) mActiveViewport = nullptr;
}

void RenderSystem::setDeriveDepthBias(bool derive, float baseValue, float multiplier, float slopeScale) {
    mDerivedDepthBias = derive;
    mDerivedDepthBiasBase = baseValue;
    mDerivedDepthBiasMultiplier = multiplier;
    mDerivedDepthBiasSlopeScale = slopeScale;
}

// Listeners are neither owned nor checked for duplicates: one added twice is called twice, and
// removeListener drops both entries. They must be removed before they are destroyed.
void RenderSystem::addListener(Listener* l) { mEventListeners.push_back(l); }

void RenderSystem::removeListener(Listener* l) {
    mEventListeners.erase(std::remove(mEventListeners.begin(), mEventListeners.end(), l), mEventListeners.end());
}

void RenderSystem::fireEvent(const String& name, const NameValuePairList* params) {
    // Indexing and rereading the size keep the loop valid when a callback adds a listener and the
    // vector reallocates; the new listener then receives this event too.
    for (size_t i = 0; i < mEventListeners.size(); ++i) mEventListeners[i]->eventOccurred(name, params);
}

} // namespace Zorv
