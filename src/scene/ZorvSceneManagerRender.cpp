// The per-viewport frame: visibility, queue preparation and the walk over the queue groups.
#include "ZorvSceneManager.h"

#include <algorithm>

#include "ZorvAutoParamDataSource.h"
#include "ZorvCamera.h"
#include "ZorvControllerManager.h"
#include "ZorvException.h"
#include "ZorvLight.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvOverlayManager.h"
#include "ZorvPass.h"
#include "ZorvRenderObjectListener.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderQueueInvocation.h"
#include "ZorvRenderQueueListener.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvRenderTarget.h"
#include "ZorvRoot.h"
#include "ZorvSceneNode.h"
#include "ZorvSphere.h"
#include "ZorvTechnique.h"
#include "ZorvViewport.h"
#include "ZorvVisibleObjectsBoundsInfo.h"

namespace Zorv {

// The default callbacks do nothing, so a listener overrides only the events it needs.
SceneManager::Listener::~Listener() = default;
void SceneManager::Listener::preFindVisibleObjects(SceneManager*, IlluminationRenderStage, Viewport*) {}
void SceneManager::Listener::postFindVisibleObjects(SceneManager*, IlluminationRenderStage, Viewport*) {}
void SceneManager::Listener::shadowTexturesUpdated(size_t) {}
void SceneManager::Listener::shadowTextureCasterPreViewProj(Light*, Camera*, size_t) {}
void SceneManager::Listener::shadowTextureReceiverPreViewProj(Light*, Frustum*) {}
// Returning false means this listener did not order the list. findLightsAffectingFrustum then asks
// the next listener and, if none returns true, sorts the list itself.
bool SceneManager::Listener::sortLightsAffectingFrustum(LightList&) { return false; }
void SceneManager::Listener::sceneManagerDestroyed(SceneManager*) {}

RenderQueueListener::~RenderQueueListener() = default;
RenderObjectListener::~RenderObjectListener() = default;

namespace {

/// Ends the frame and pops Root's scene manager stack however `_renderScene` is left.
struct FrameScope {
    Root* root = nullptr;
    SceneManager* sm = nullptr;
    RenderSystem* rs = nullptr;
    bool frameBegun = false;
    // The push here pairs with the pop in the destructor. Both are skipped when there is no Root,
    // so the stack stays balanced on each way out, including the early return for a missing
    // target.
    FrameScope(Root* r, SceneManager* s) : root(r), sm(s) {
        if (root) root->_pushCurrentSceneManager(sm);
    }
    ~FrameScope() {
        if (frameBegun && rs) {
            // Only reached while unwinding: the normal path ends the frame itself.
            try {
                // An exception leaving a destructor during unwinding would terminate the program,
                // so one thrown here is swallowed and the original one carries on.
                rs->_endFrame();
            } catch (...) {
            }
        }
        if (root) root->_popCurrentSceneManager(sm);
    }
    // A copy would pop the scene manager a second time and could end the frame twice.
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

// Orders shadow casters before other lights, and nearer before farther within each of the two
// groups. With casters A at squared distance 9 and C at 4 and a non-caster B at 1, the result is
// C, A, B. It reads tempSquareDist, so _calcTempSquareDist must have run on each light first.
bool lightsForShadowTextureLess(const Light* l1, const Light* l2) {
    if (l1 == l2) return false;
    if (l1->getCastShadows() != l2->getCastShadows()) return l1->getCastShadows();
    return l1->tempSquareDist < l2->tempSquareDist;
}

} // namespace

// The object is freshly allocated and handed over as a raw pointer, so the caller takes on its
// lifetime.
AutoParamDataSource* SceneManager::createAutoParamDataSource() const { return new AutoParamDataSource(); }

// Keeps the density and the linear range side by side whichever mode is chosen; nothing reaches
// the render system here.
void SceneManager::setFog(FogMode mode, const ColourValue& colour, Real expDensity, Real linearStart, Real linearEnd) {
    mFogMode = mode;
    mFogColour = colour;
    mFogStart = linearStart;
    mFogEnd = linearEnd;
    mFogDensity = expDensity;
}

// Renders one view in a fixed order: per-frame updates, lights, scene graph, queue filling, then
// drawing between _beginFrame and _endFrame. The queue must be complete before
// _renderVisibleObjects walks it, so scene objects, overlays and skies are all queued before the
// frame begins. The scope object keeps Root's stack and the render system's frame balanced if a
// step throws.
void SceneManager::_renderScene(Camera* camera, Viewport* vp, bool includeOverlays) {
    Root* root = Root::getSingletonPtr();
    FrameScope scope(root, this);

    if (!mActiveQueuedRenderableVisitor) mActiveQueuedRenderableVisitor = &mDefaultQueuedRenderableVisitor;
    // The visitor calls back through this pointer for each pass and renderable, so it has to be
    // set before anything is drawn.
    mActiveQueuedRenderableVisitor->targetSceneMgr = this;
    mAutoParamDataSource->setCurrentSceneManager(this);
    // Set this early because prepareRenderQueue reads the viewport's invocation sequence and
    // shadow flag from mCurrentViewport. It may be null here.
    mCurrentViewport = vp;

    // The render system's lights go off; the first lit object sends its own again.
    useLights(LightList(), 0);

    // renderBasicQueueGroupObjects later sorts the priority groups against this camera.
    mCameraInProgress = camera;
    if (ControllerManager* cm = ControllerManager::getSingletonPtr()) cm->updateAllControllers();

    // Animations are applied once per frame number, however many viewports are drawn. If the
    // stored number is 7 and Root reports 8, the first view applies them and stores 8; a second
    // view that still sees 8 skips them.
    if (root && root->getNextFrameNumber() != mLastFrameNumber) {
        _applySceneAnimations();
        mLastFrameNumber = root->getNextFrameNumber();
    }

    // Render-to-texture passes skip this search, so the light list found for an earlier view is
    // not replaced by one made for the texture's camera.
    if (mIlluminationStage != IRS_RENDER_TO_TEXTURE && mFindVisibleObjects) findLightsAffectingFrustum(camera);

    _updateSceneGraph(camera);

    // Tracking runs after the graph update so that targets are where they are this frame.
    for (SceneNode* node : mSceneGraph.autoTrackingSceneNodes) node->_autoTrack();
    camera->_autoTrack();

    RenderSystem* rs = mDestRenderSystem;
    if (!rs || !vp) {
        // Without a target there is nothing to draw, but the queue still reflects the view.
        prepareRenderQueue();
        if (mFindVisibleObjects) {
            // The reference binds to the map slot itself, so a newly created object is stored for
            // this camera and reused on later calls.
            VisibleObjectsBoundsInfo*& bounds = mSceneGraph.cameraVisibleBounds[camera];
            if (!bounds) bounds = new VisibleObjectsBoundsInfo();
            bounds->reset();
            _findVisibleObjects(camera, bounds, mIlluminationStage == IRS_RENDER_TO_TEXTURE);
        }
        return;
    }
    // The scope learns of the render system only once a frame can really begin, so the early
    // return above leaves its destructor nothing to end.
    scope.rs = rs;

    rs->setInvertVertexWinding(camera->isReflected());

    mAutoParamDataSource->setCurrentViewport(vp);
    setViewport(vp);
    mAutoParamDataSource->setCurrentCamera(camera, mCameraRelativeRendering);
    mAutoParamDataSource->setAmbientLightColour(mAmbientLight);
    rs->setAmbientLight(mAmbientLight.r, mAmbientLight.g, mAmbientLight.b);
    mAutoParamDataSource->setCurrentRenderTarget(vp->getTarget());

    const RenderSystemCapabilities* caps = rs->getCapabilities();
    if (caps && caps->hasCapability(RSC_USER_CLIP_PLANES)) {
        // The reset runs even if this camera has no window; otherwise planes set for the previous
        // camera would go on cutting this one's image.
        rs->resetClipPlanes();
        if (camera->isWindowSet()) rs->setClipPlanes(camera->getWindowPlanes());
    }

    // Clears the queue, so it must come before the visibility search, the overlays and the skies,
    // which all add to it.
    prepareRenderQueue();

    if (mFindVisibleObjects) {
        VisibleObjectsBoundsInfo*& bounds = mSceneGraph.cameraVisibleBounds[camera];
        if (!bounds) bounds = new VisibleObjectsBoundsInfo();
        // The object is kept between frames, so last frame's bounds have to be dropped before the
        // search fills it again.
        bounds->reset();
        // The listener calls bracket the search: the first comes while the queue holds no scene
        // objects, the second once they are in, but before overlays and skies are added.
        firePreFindVisibleObjects(vp);
        _findVisibleObjects(camera, bounds, mIlluminationStage == IRS_RENDER_TO_TEXTURE);
        firePostFindVisibleObjects(vp);
        mAutoParamDataSource->setMainCamBoundsInfo(bounds);
    }

    if (includeOverlays && mIlluminationStage != IRS_RENDER_TO_TEXTURE) {
        if (OverlayManager* om = OverlayManager::getSingletonPtr())
            om->_queueOverlaysForRendering(camera, getRenderQueue(), vp);
    }

    if (vp->getSkiesEnabled() && mFindVisibleObjects && mIlluminationStage != IRS_RENDER_TO_TEXTURE)
        _queueSkiesForRendering(camera);

    rs->_beginGeometryCount();
    if (vp->getClearEveryFrame()) rs->clearFrameBuffer(vp->getClearBuffers(), vp->getBackgroundColour(), 1.0f, 0);

    rs->_beginFrame();
    // Set only after _beginFrame returns, so a throw from _beginFrame itself does not lead to an
    // unmatched _endFrame.
    scope.frameBegun = true;
    rs->_setPolygonMode(camera->getPolygonMode());
    rs->_setProjectionMatrix(camera->getProjectionMatrixRS());

    mCachedViewMatrix = camera->getViewMatrix(true);
    // With camera-relative rendering the view matrix keeps its rotation but loses its translation.
    // The removed position is stored in mCameraRelativePosition, because geometry must then be
    // placed relative to it. For a camera at x = 1000, an object at x = 1003 belongs at x = 3.
    if (mCameraRelativeRendering) {
        mCachedViewMatrix.setTrans(Vector3::ZERO);
        mCameraRelativePosition = camera->getDerivedPosition();
    }
    rs->_setTextureProjectionRelativeTo(mCameraRelativeRendering, camera->getDerivedPosition());
    setViewMatrix(mCachedViewMatrix);

    _renderVisibleObjects();

    // Cleared before the call, so if _endFrame throws, the scope's destructor does not call it a
    // second time.
    scope.frameBegun = false;
    rs->_endFrame();
    // The counts were restarted by _beginGeometryCount before the clear, so they cover this view
    // alone.
    camera->_notifyRenderedFaces(rs->_getFaceCount());
    camera->_notifyRenderedBatches(rs->_getBatchCount());
}

// Makes the viewport current here and in the render system, and switches materials to its scheme.
// The viewport must not be null once a MaterialManager exists, since its scheme is read without a
// check; both callers in this code test it first.
void SceneManager::setViewport(Viewport* vp) {
    mCurrentViewport = vp;
    if (mDestRenderSystem) mDestRenderSystem->_setViewport(vp);
    if (MaterialManager* mm = MaterialManager::getSingletonPtr()) mm->setActiveScheme(vp->getMaterialScheme());
}

// Collects the visible lights that can reach the camera's view into a scratch list and compares it
// with the list from the last change. Only a difference rebuilds mLightsAffectingFrustum and marks
// lights dirty, so an unchanged set costs no more than the test.
void SceneManager::findLightsAffectingFrustum(const Camera* camera) {
    mTestLightInfos.clear();
    auto collIt = mMovableObjectCollectionMap.find("Light");
    if (collIt != mMovableObjectCollectionMap.end()) {
        mTestLightInfos.reserve(collIt->second->map.size());
        for (auto& entry : collIt->second->map) {
            Light* l = static_cast<Light*>(entry.second);
            // Runs before the visibility check, so hidden lights get the current setting too. A
            // null camera turns the relative mode off.
            l->_setCameraRelative(mCameraRelativeRendering ? const_cast<Camera*>(camera) : nullptr);
            if (!l->isVisible()) continue;
            LightInfo info;
            info.light = l;
            info.type = l->getType();
            info.lightMask = l->getLightMask();
            if (info.type == Light::LT_DIRECTIONAL) {
                // A directional light reaches everywhere, so it is added without a frustum test.
                // The fixed range and position stop meaningless differences in those two fields
                // from making the lists look changed.
                info.range = 0;
                info.position = Vector3::ZERO;
                mTestLightInfos.push_back(info);
            } else {
                info.range = l->getAttenuationRange();
                info.position = l->getDerivedPosition();
                // The test uses the whole sphere of influence, not just the centre. A light 8
                // units outside one frustum plane still counts with range 10, but not with range
                // 5.
                if (camera->isVisible(Sphere(info.position, info.range))) mTestLightInfos.push_back(info);
            }
        }
    }
    if (mTestLightInfos == mCachedLightInfos) return;

    mLightsAffectingFrustum.clear();
    for (const LightInfo& info : mTestLightInfos) {
        mLightsAffectingFrustum.push_back(info.light);
        // The distances must be filled in before the sort below, whose comparison reads them.
        if (isShadowTechniqueTextureBased()) info.light->_calcTempSquareDist(camera->getDerivedPosition());
    }
    if (isShadowTechniqueTextureBased()) {
        bool sorted = false;
        // Listeners are asked from the most recently added backwards, and the first that returns
        // true settles the order. The built-in sort is the fallback; being stable, it keeps lights
        // that compare equal in their collected order.
        for (auto it = mListeners.rbegin(); it != mListeners.rend() && !sorted; ++it) {
            sorted = (*it)->sortLightsAffectingFrustum(mLightsAffectingFrustum);
        }
        if (!sorted)
            std::stable_sort(mLightsAffectingFrustum.begin(), mLightsAffectingFrustum.end(),
                             lightsForShadowTextureLess);
    }
    mLightsAffectingFrustum.dirtyHash();
    // The swap saves a copy. The old list lands in the scratch vector, which the next call clears.
    std::swap(mTestLightInfos, mCachedLightInfos);
    _notifyLightsDirty();
}

// Empties the queue and sets how its groups sort and split passes for the current viewport.
// Without an invocation sequence the queue-wide options apply; with one, each invocation
// configures its own group. It has to run before objects are queued, because it would discard
// them.
void SceneManager::prepareRenderQueue() {
    RenderQueue* q = getRenderQueue();
    Root* root = Root::getSingletonPtr();
    q->clear(root && root->getRemoveRenderQueueStructuresOnClear());

    RenderQueueInvocationSequence* seq =
        mCurrentViewport ? mCurrentViewport->_getRenderQueueInvocationSequence() : nullptr;
    if (!seq) {
        // Groups go back to their default organisation only when the previous preparation used a
        // custom sequence. Without this, modes chosen for another viewport's sequence would stay
        // in force here.
        if (mLastRenderQueueInvocationCustom) {
            RenderQueue::QueueGroupIterator it = q->_getQueueGroupIterator();
            while (it.hasMoreElements()) it.getNext()->defaultOrganisationMode();
        }
        updateRenderQueueSplitOptions();
        mLastRenderQueueInvocationCustom = false;
        return;
    }
    // Reset every group the sequence touches first, so several invocations of one group can add up.
    RenderQueueInvocationSequence::RenderQueueInvocationIterator it = seq->iterator();
    while (it.hasMoreElements()) {
        RenderQueueInvocation* inv = it.getNext();
        q->getQueueGroup(inv->getRenderQueueGroupID())->resetOrganisationModes();
    }
    it = seq->iterator();
    while (it.hasMoreElements()) {
        RenderQueueInvocation* inv = it.getNext();
        // If two invocations name the same group, the organisation modes add up, but the split
        // options are plain settings, so those of the later invocation win.
        RenderQueueGroup* group = q->getQueueGroup(inv->getRenderQueueGroupID());
        group->addOrganisationMode(inv->getSolidsOrganisation());
        updateRenderQueueGroupSplitOptions(group, inv->getSuppressShadows(), inv->getSuppressRenderStateChanges());
    }
    mLastRenderQueueInvocationCustom = true;
}

// Sets the pass splitting for the whole queue from the shadow technique and the viewport's shadow
// flag. It is repeated for each prepared view because two viewports can differ in that flag: with
// an additive, non-integrated technique, passes are split by lighting type for the one with
// shadows and not for the other.
void SceneManager::updateRenderQueueSplitOptions() {
    RenderQueue* q = getRenderQueue();
    const bool vpShadows = mCurrentViewport && mCurrentViewport->getShadowsEnabled();
    if (isShadowTechniqueStencilBased()) {
        q->setShadowCastersCannotBeReceivers(false);
    } else {
        // Casters may receive shadows only if texture self-shadowing is on; stencil techniques in
        // the branch above always allow it.
        q->setShadowCastersCannotBeReceivers(!mShadowTextureSelfShadow);
    }
    q->setSplitPassesByLightingType(isShadowTechniqueAdditive() && !isShadowTechniqueIntegrated() && vpShadows);
    q->setSplitNoShadowPasses(isShadowTechniqueInUse() && vpShadows && !isShadowTechniqueIntegrated());
}

// Sets the same kinds of option for a single group. When the technique is neither stencil nor
// texture based, the caster/receiver setting is left as it was.
void SceneManager::updateRenderQueueGroupSplitOptions(RenderQueueGroup* group, bool suppressShadows,
                                                      bool /*suppressRenderStateChanges*/) {
    const bool vpShadows = mCurrentViewport && mCurrentViewport->getShadowsEnabled();
    if (isShadowTechniqueStencilBased()) {
        group->setShadowCastersCannotBeReceivers(false);
    } else if (isShadowTechniqueTextureBased()) {
        group->setShadowCastersCannotBeReceivers(!mShadowTextureSelfShadow);
    }
    // An invocation that suppresses shadows needs no split at all, whatever the technique or
    // viewport says.
    if (suppressShadows) {
        group->setSplitPassesByLightingType(false);
        group->setSplitNoShadowPasses(false);
    } else {
        group->setSplitPassesByLightingType(vpShadows && isShadowTechniqueAdditive() && !isShadowTechniqueIntegrated());
        group->setSplitNoShadowPasses(vpShadows && isShadowTechniqueInUse());
    }
}

// A custom sequence is ignored while rendering to a texture; that stage always walks the groups in
// the default way.
void SceneManager::_renderVisibleObjects() {
    RenderQueueInvocationSequence* seq =
        mCurrentViewport ? mCurrentViewport->_getRenderQueueInvocationSequence() : nullptr;
    if (seq && mIlluminationStage != IRS_RENDER_TO_TEXTURE) {
        renderVisibleObjectsCustomSequence(seq);
    } else {
        renderVisibleObjectsDefaultSequence();
    }
}

// Walks every group in the queue's own order. While rendering to a texture, listeners receive the
// shadow invocation name instead of an empty one, so they can tell the two kinds of walk apart.
void SceneManager::renderVisibleObjectsDefaultSequence() {
    firePreRenderQueues();
    static const String empty;
    const String& invocation =
        mIlluminationStage == IRS_RENDER_TO_TEXTURE ? RenderQueueInvocation::RENDER_QUEUE_INVOCATION_SHADOWS : empty;
    RenderQueue::QueueGroupIterator it = getRenderQueue()->_getQueueGroupIterator();
    while (it.hasMoreElements()) {
        // The id must be peeked before getNext, which moves the iterator on to the following
        // group.
        uint8 qId = it.peekNextKey();
        RenderQueueGroup* group = it.getNext();
        if (!isRenderQueueToBeProcessed(qId)) continue;
        bool repeat;
        do {
            // A skip leaves the loop at once, so no ended event follows for that round. On a
            // repeat the started event fires again, which gives listeners a chance to stop it
            // there. A listener that asks for repeats must eventually do one or the other.
            if (fireRenderQueueStarted(qId, invocation)) break;
            _renderQueueGroupObjects(group, QueuedRenderableCollection::OM_PASS_GROUP);
            repeat = fireRenderQueueEnded(qId, invocation);
        } while (repeat);
    }
    firePostRenderQueues();
}

// Follows the order of the invocations, not that of the queue, so a group may be drawn several
// times or not at all. Each invocation draws its group itself through invoke, with the same skip
// and repeat rules as the default walk.
void SceneManager::renderVisibleObjectsCustomSequence(RenderQueueInvocationSequence* seq) {
    firePreRenderQueues();
    RenderQueueInvocationSequence::RenderQueueInvocationIterator it = seq->iterator();
    while (it.hasMoreElements()) {
        RenderQueueInvocation* inv = it.getNext();
        const uint8 qId = inv->getRenderQueueGroupID();
        // The special-case list applies here as well, so a group it excludes is not drawn even if
        // the sequence names it.
        if (!isRenderQueueToBeProcessed(qId)) continue;
        RenderQueueGroup* group = getRenderQueue()->getQueueGroup(qId);
        const String& name = inv->getInvocationName();
        bool repeat;
        do {
            if (fireRenderQueueStarted(qId, name)) break;
            inv->invoke(group, this);
            repeat = fireRenderQueueEnded(qId, name);
        } while (repeat);
    }
    firePostRenderQueues();
}

void SceneManager::_renderQueueGroupObjects(RenderQueueGroup* group, uint8 om) {
    const bool vpShadows = mCurrentViewport && mCurrentViewport->getShadowsEnabled();
    const bool doShadows = group->getShadowsEnabled() && vpShadows && !mSuppressShadows && !mSuppressRenderStateChanges;
    // Shadow techniques add their own group renderers; until then every group draws plainly.
    (void)doShadows;
    renderBasicQueueGroupObjects(group, om);
}

// Draws the priority groups in iterator order, and within each one solids first, then unsorted
// transparents, then sorted ones. Transparents come after solids so that they blend over what is
// already there.
void SceneManager::renderBasicQueueGroupObjects(RenderQueueGroup* pGroup, uint8 om) {
    RenderQueueGroup::PriorityMapIterator it = pGroup->getIterator();
    while (it.hasMoreElements()) {
        RenderPriorityGroup* pPriorityGrp = it.getNext();
        // Sorting depends on the camera, so it must happen for each view before the collections
        // are walked.
        pPriorityGrp->sort(mCameraInProgress);
        renderObjects(pPriorityGrp->getSolidsBasic(), om, true, true);
        renderObjects(pPriorityGrp->getTransparentsUnsorted(), om, true, true);
        // Ignores the requested mode: blending needs the farthest objects drawn first, hence the
        // descending order.
        renderObjects(pPriorityGrp->getTransparents(), QueuedRenderableCollection::OM_SORT_DESCENDING, true, true);
    }
}

// Hands the settings to the active visitor and lets the collection call it back for each pass and
// renderable. All four fields are set on each call, so nothing carries over from the previous
// collection. The visitor keeps only the pointer to the manual light list, which must therefore
// stay valid until the walk is done.
void SceneManager::renderObjects(const QueuedRenderableCollection& objs, uint8 om, bool lightScissoringClipping,
                                 bool doLightIteration, const LightList* manualLightList) {
    mActiveQueuedRenderableVisitor->autoLights = doLightIteration;
    mActiveQueuedRenderableVisitor->manualLightList = manualLightList;
    mActiveQueuedRenderableVisitor->transparentShadowCastersMode = false;
    mActiveQueuedRenderableVisitor->scissoring = lightScissoringClipping;
    objs.acceptVisitor(mActiveQueuedRenderableVisitor, om);
}

// Passing null brings back the built-in visitor, so the pointer is never null after this call. The
// visitor's target scene manager is filled in by _renderScene, not here.
void SceneManager::setQueuedRenderableVisitor(SceneMgrQueuedRenderableVisitor* visitor) {
    mActiveQueuedRenderableVisitor = visitor ? visitor : &mDefaultQueuedRenderableVisitor;
}

// The same list works as a whitelist or a blacklist. If it holds only 50, include mode draws group
// 50 and nothing else, while the other mode draws all but 50. An empty list in include mode
// therefore draws nothing.
bool SceneManager::isRenderQueueToBeProcessed(uint8 qid) const {
    const bool inList = mSpecialCaseQueueList.count(qid) != 0;
    return mSpecialCaseQueueMode == SCRQM_INCLUDE ? inList : !inList;
}

void SceneManager::addSpecialCaseRenderQueue(uint8 qid) { mSpecialCaseQueueList.insert(qid); }
void SceneManager::removeSpecialCaseRenderQueue(uint8 qid) { mSpecialCaseQueueList.erase(qid); }
void SceneManager::clearSpecialCaseRenderQueues() { mSpecialCaseQueueList.clear(); }

// ---- visitor ------------------------------------------------------------------------------

bool SceneManager::SceneMgrQueuedRenderableVisitor::visit(const Pass* p) {
    // A rejected pass returns false before any state is touched. For an accepted one, the result
    // of _setPass is remembered, because it may differ from the pass given and the renderables
    // that follow are drawn with it.
    if (!targetSceneMgr->validatePassForRendering(p)) return false;
    mUsedPass = targetSceneMgr->_setPass(p);
    return true;
}

// Relies on mUsedPass from an earlier pass visit, so a collection must visit the pass before its
// renderables.
void SceneManager::SceneMgrQueuedRenderableVisitor::visit(Renderable* r) {
    if (targetSceneMgr->validateRenderableForRendering(mUsedPass, r))
        targetSceneMgr->renderSingleObject(r, mUsedPass, scissoring, autoLights, manualLightList);
}

// Serves entries that carry their own pass, as needed when depth order mixes materials. The pass
// is therefore set for each entry, and only after validation, so a rejected renderable causes no
// state change.
void SceneManager::SceneMgrQueuedRenderableVisitor::visit(RenderablePass* rp) {
    // The two getParent calls climb from the pass through its technique to the material, which
    // decides whether its transparent objects cast shadows.
    if (transparentShadowCastersMode && !rp->pass->getParent()->getParent()->getTransparencyCastsShadows()) return;
    if (targetSceneMgr->validateRenderableForRendering(rp->pass, rp->renderable)) {
        mUsedPass = targetSceneMgr->_setPass(rp->pass);
        targetSceneMgr->renderSingleObject(rp->renderable, mUsedPass, scissoring, autoLights, manualLightList);
    }
}

// ---- listeners ----------------------------------------------------------------------------

void SceneManager::addRenderQueueListener(RenderQueueListener* l) { mRenderQueueListeners.push_back(l); }
// Removes the first match only and ignores an unknown pointer, so a listener added twice must be
// removed twice. The other two remove methods behave alike.
void SceneManager::removeRenderQueueListener(RenderQueueListener* l) {
    auto it = std::find(mRenderQueueListeners.begin(), mRenderQueueListeners.end(), l);
    if (it != mRenderQueueListeners.end()) mRenderQueueListeners.erase(it);
}
void SceneManager::addRenderObjectListener(RenderObjectListener* l) { mRenderObjectListenerList.push_back(l); }
void SceneManager::removeRenderObjectListener(RenderObjectListener* l) {
    auto it = std::find(mRenderObjectListenerList.begin(), mRenderObjectListenerList.end(), l);
    if (it != mRenderObjectListenerList.end()) mRenderObjectListenerList.erase(it);
}
void SceneManager::addListener(Listener* l) { mListeners.push_back(l); }
void SceneManager::removeListener(Listener* l) {
    auto it = std::find(mListeners.begin(), mListeners.end(), l);
    if (it != mListeners.end()) mListeners.erase(it);
}

// Listeners may remove themselves while called, so each walk goes over a copy.
void SceneManager::firePreRenderQueues() {
    // Because of the copy, a listener removed during the walk still gets this round's call if its
    // turn has not come, and one added during the walk waits for the next event.
    std::vector<RenderQueueListener*> ls = mRenderQueueListeners;
    for (RenderQueueListener* l : ls) l->preRenderQueues();
}

void SceneManager::firePostRenderQueues() {
    std::vector<RenderQueueListener*> ls = mRenderQueueListeners;
    for (RenderQueueListener* l : ls) l->postRenderQueues();
}

// All listeners share one flag, starting at false. Each is called even if an earlier one has set
// it, so a later listener can overrule an earlier one.
bool SceneManager::fireRenderQueueStarted(uint8 id, const String& invocation) {
    bool skip = false;
    std::vector<RenderQueueListener*> ls = mRenderQueueListeners;
    for (RenderQueueListener* l : ls) l->renderQueueStarted(id, invocation, skip);
    return skip;
}

// The shared flag works as in fireRenderQueueStarted: the value left by the last listener to write
// it decides whether the group is drawn again.
bool SceneManager::fireRenderQueueEnded(uint8 id, const String& invocation) {
    bool repeat = false;
    std::vector<RenderQueueListener*> ls = mRenderQueueListeners;
    for (RenderQueueListener* l : ls) l->renderQueueEnded(id, invocation, repeat);
    return repeat;
}

void SceneManager::fireRenderSingleObject(Renderable* rend, const Pass* pass, const AutoParamDataSource* source,
                                          const LightList* pLightList, bool suppressRenderStateChanges) {
    for (RenderObjectListener* l : mRenderObjectListenerList)
        l->beforeSingleObjectRender(rend, pass, source, pLightList, suppressRenderStateChanges);
}

void SceneManager::firePreFindVisibleObjects(Viewport* v) {
    std::vector<Listener*> ls = mListeners;
    for (Listener* l : ls) l->preFindVisibleObjects(this, mIlluminationStage, v);
}

void SceneManager::firePostFindVisibleObjects(Viewport* v) {
    std::vector<Listener*> ls = mListeners;
    for (Listener* l : ls) l->postFindVisibleObjects(this, mIlluminationStage, v);
}

void SceneManager::fireSceneManagerDestroyed() {
    std::vector<Listener*> ls = mListeners;
    for (Listener* l : ls) l->sceneManagerDestroyed(this);
}

// ---- pausing ------------------------------------------------------------------------------

SceneManager::RenderContext* SceneManager::_pauseRendering() {
    auto* context = new RenderContext;
    context->renderQueue = mSceneGraph.renderQueue;
    context->viewport = mCurrentViewport;
    context->camera = mCameraInProgress;
    context->activeChain = mActiveCompositorChain;
    context->rsContext = mDestRenderSystem ? mDestRenderSystem->_pauseFrame() : nullptr;
    // The next use makes a fresh queue; the paused one stays alive and registered.
    mSceneGraph.renderQueue = nullptr;
    return context;
}

// Puts back the state saved by _pauseRendering and repeats the viewport, camera, clip plane and
// matrix setup of _renderScene, since a view rendered in between will have changed it. The context
// is deleted at the end and must not be used again.
void SceneManager::_resumeRendering(RenderContext* context) {
    // This is the queue created during the pause, not the saved one. If none was needed the
    // pointer is null and the delete does nothing.
    delete mSceneGraph.renderQueue;
    mSceneGraph.renderQueue = context->renderQueue;
    mActiveCompositorChain = context->activeChain;
    Viewport* vp = context->viewport;
    Camera* camera = context->camera;
    if (vp) {
        mAutoParamDataSource->setCurrentViewport(vp);
        setViewport(vp);
        mAutoParamDataSource->setCurrentRenderTarget(vp->getTarget());
    }
    if (camera) {
        mAutoParamDataSource->setCurrentCamera(camera, mCameraRelativeRendering);
    }
    mAutoParamDataSource->setAmbientLightColour(mAmbientLight);
    RenderSystem* rs = mDestRenderSystem;
    if (rs) {
        rs->setAmbientLight(mAmbientLight.r, mAmbientLight.g, mAmbientLight.b);
        const RenderSystemCapabilities* caps = rs->getCapabilities();
        if (caps && caps->hasCapability(RSC_USER_CLIP_PLANES)) {
            rs->resetClipPlanes();
            if (camera && camera->isWindowSet()) rs->setClipPlanes(camera->getWindowPlanes());
        }
    }
    mCameraInProgress = camera;
    if (rs) {
        // The render system's frame is resumed before the polygon mode and projection are set,
        // matching _renderScene, which sets them after _beginFrame.
        rs->_resumeFrame(context->rsContext);
        if (camera) {
            rs->_setPolygonMode(camera->getPolygonMode());
            rs->_setProjectionMatrix(camera->getProjectionMatrixRS());
        }
    }
    if (camera) {
        // The matrix is fetched again from the camera, as the context does not store it, and the
        // translation is stripped again in camera-relative mode.
        mCachedViewMatrix = camera->getViewMatrix(true);
        if (mCameraRelativeRendering) {
            mCachedViewMatrix.setTrans(Vector3::ZERO);
            mCameraRelativePosition = camera->getDerivedPosition();
        }
        if (rs) rs->_setTextureProjectionRelativeTo(mCameraRelativeRendering, camera->getDerivedPosition());
        setViewMatrix(mCachedViewMatrix);
    }
    delete context;
}

} // namespace Zorv
