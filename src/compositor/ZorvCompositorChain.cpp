/*
 * Runs the compositors of one viewport as a listener on its render target. Adding, removing or
 * switching instances only marks the chain dirty; _compile later links the enabled instances to
 * one another, starting from a built-in instance of the plain scene, and turns them into target
 * operations and one output operation. Before the target updates, the target operations render
 * their textures; the output operation is then set up around the viewport's own render. Setting up
 * and restoring come in pairs that share one set of saved settings. During a render, a render
 * queue listener runs the queued operations.
 */
#include "ZorvCompositorChain.h"

#include "ZorvCamera.h"
#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositionTechnique.h"
#include "ZorvCompositorManager.h"
#include "ZorvCompositorOperations.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMaterialManager.h"
#include "ZorvRenderQueue.h"
#include "ZorvRenderSystem.h"
#include "ZorvRenderTarget.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSceneManager.h"
#include "ZorvViewport.h"

namespace Zorv {

namespace {
void checkIndex(size_t idx, size_t size, const char* source) {
    if (idx >= size) ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", source);
}

/// Puts the material manager's active scheme back however compilation ends.
class ActiveSchemeGuard {
public:
    explicit ActiveSchemeGuard(const String& scheme) : mSaved(MaterialManager::getSingleton().getActiveScheme()) {
        MaterialManager::getSingleton().setActiveScheme(scheme);
    }
    ~ActiveSchemeGuard() { MaterialManager::getSingleton().setActiveScheme(mSaved); }
    ActiveSchemeGuard(const ActiveSchemeGuard&) = delete;
    ActiveSchemeGuard& operator=(const ActiveSchemeGuard&) = delete;

private:
    // A copy of the name, so it stays the old one whatever setActiveScheme does to the manager's
    // own string.
    String mSaved;
};
} // namespace

CompositorChain::CompositorChain(Viewport* vp) : mViewport(vp), mOldClearEveryFrameBuffers(clearBuffersOf(vp)) {
    if (vp) {
        mLastWidth = vp->getActualWidth();
        mLastHeight = vp->getActualHeight();
    }
}

CompositorChain::~CompositorChain() { destroyResources(); }

// Folds two settings into one number: 0 means that the viewport does not clear every frame, and
// anything else is the mask it clears with.
unsigned int CompositorChain::clearBuffersOf(const Viewport* vp) {
    return vp && vp->getClearEveryFrame() ? vp->getClearBuffers() : 0;
}

// Makes the built-in first link of the chain. mOriginalScene is set last, so a throw on the way
// leaves it null and the next addCompositor tries again.
void CompositorChain::createOriginalScene() {
    CompositorManager& cm = CompositorManager::getSingleton();
    const String& internal = ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME;
    CompositorPtr scene = cm.getByName("Zorv/Scene", internal).staticCast<Compositor>();
    if (scene.isNull()) {
        // Removed with all compositors: the plain scene is made again.
        cm.initialise();
        scene = cm.getByName("Zorv/Scene", internal).staticCast<Compositor>();
    }
    if (scene.isNull())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Compositor 'Zorv/Scene' not found", "CompositorChain::addCompositor");
    scene->load();
    CompositionTechnique* tech = scene->getSupportedTechnique(String());
    if (!tech)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Compositor 'Zorv/Scene' has no supported technique",
                    "CompositorChain::addCompositor");
    mOriginalSceneCompositor = scene;
    mOriginalScene = new CompositorInstance(tech, this);
}

CompositorInstance* CompositorChain::addCompositor(CompositorPtr filter, size_t addPosition, const String& scheme) {
    if (!mViewport)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "The chain's viewport is gone", "CompositorChain::addCompositor");
    // With two instances, positions 0 to 2 are accepted and 2 appends just as LAST does; 3 throws.
    if (addPosition != LAST && addPosition > mInstances.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "CompositorChain::addCompositor");
    if (!mOriginalScene) {
        createOriginalScene();
        // mOriginalScene doubles as the sign that the listener is registered: both are set up here
        // and both undone in destroyResources, and _notifyViewport tests it before moving the
        // listener.
        mViewport->getTarget()->addListener(this);
    }
    filter->touch();
    CompositionTechnique* tech = filter->getSupportedTechnique(scheme);
    if (!tech) {
        LogManager::getSingleton().logMessage("CompositorChain: Compositor " + filter->getName() +
                                                  " has no supported techniques.",
                                              MESSAGE_CRITICAL);
        return nullptr;
    }
    CompositorInstance* t = new CompositorInstance(tech, this);
    if (addPosition == LAST) addPosition = mInstances.size();
    mInstances.insert(mInstances.begin() + std::ptrdiff_t(addPosition), t);
    mDirty = true;
    return t;
}

void CompositorChain::removeCompositor(size_t position) {
    // In an empty chain LAST is not translated, and the check rejects it because any index is out
    // of range for size 0.
    if (position == LAST && !mInstances.empty()) position = mInstances.size() - 1;
    checkIndex(position, mInstances.size(), "CompositorChain::removeCompositor");
    CompositorInstance* i = mInstances[position];
    // Unlinked before the delete, so a compositor logic told of the destruction does not find the
    // dying instance in the chain.
    mInstances.erase(mInstances.begin() + std::ptrdiff_t(position));
    delete i;
    mDirty = true;
}

void CompositorChain::removeAllCompositors() {
    // Deleted in turn so that each instance still finds the others while freeing.
    while (!mInstances.empty()) {
        CompositorInstance* i = mInstances.back();
        mInstances.pop_back();
        delete i;
    }
    mDirty = true;
}

void CompositorChain::_removeInstance(CompositorInstance* i) {
    auto it = std::find(mInstances.begin(), mInstances.end(), i);
    if (it != mInstances.end()) {
        mInstances.erase(it);
        mDirty = true;
    }
}

CompositorInstance* CompositorChain::getCompositor(size_t index) const {
    checkIndex(index, mInstances.size(), "CompositorChain::getCompositor");
    return mInstances[index];
}

CompositorInstance* CompositorChain::getCompositor(const String& name) const {
    for (CompositorInstance* i : mInstances)
        if (i->getCompositor()->getName() == name) return i;
    return nullptr;
}

void CompositorChain::setCompositorEnabled(size_t position, bool state) {
    checkIndex(position, mInstances.size(), "CompositorChain::setCompositorEnabled");
    CompositorInstance* inst = mInstances[position];
    if (!state && inst->getEnabled()) {
        // The next instance renders with input previous from what now comes before the gap.
        CompositorInstance* next = getNextInstance(inst, true);
        // Disabling can make the next enabled instance the first one. Its textures fed by previous
        // then hold the scene itself and take gamma and multisampling from the viewport's target
        // (see deriveTextureRenderTargetOptions), so pooled ones must be made anew.
        if (next) {
            CompositionTechnique* tech = next->getTechnique();
            for (auto it = tech->getTargetPassIterator(); it.hasMoreElements();) {
                CompositionTargetPass* tp = it.getNext();
                if (tp->getInputMode() != CompositionTargetPass::IM_PREVIOUS) continue;
                const CompositionTechnique::TextureDefinition* def = tech->getTextureDefinition(tp->getOutputName());
                if (def && def->pooled) {
                    inst->setEnabled(false); // first, so that the next one no longer sees it as previous
                    next->freeResources(false, true);
                    next->createResources(false);
                    return;
                }
            }
        }
    }
    inst->setEnabled(state);
}

// Walks back from curr and gives null at the front or for an instance outside the chain. The plain
// scene is not in mInstances, so null for the first enabled instance means that the scene feeds
// it.
CompositorInstance* CompositorChain::getPreviousInstance(CompositorInstance* curr, bool activeOnly) const {
    auto it = std::find(mInstances.begin(), mInstances.end(), curr);
    if (it == mInstances.end()) return nullptr;
    while (it != mInstances.begin()) {
        --it;
        if (!activeOnly || (*it)->getEnabled()) return *it;
    }
    return nullptr;
}

CompositorInstance* CompositorChain::getNextInstance(CompositorInstance* curr, bool activeOnly) const {
    auto it = std::find(mInstances.begin(), mInstances.end(), curr);
    if (it == mInstances.end()) return nullptr;
    for (++it; it != mInstances.end(); ++it)
        if (!activeOnly || (*it)->getEnabled()) return *it;
    return nullptr;
}

void CompositorChain::_notifyViewport(Viewport* vp) {
    if (vp == mViewport) return;
    if (mViewport && vp && mOriginalScene && mViewport->getTarget() != vp->getTarget()) {
        mViewport->getTarget()->removeListener(this);
        vp->getTarget()->addListener(this);
    } else if (!mViewport && vp && mOriginalScene) {
        vp->getTarget()->addListener(this);
    }
    mViewport = vp;
    if (vp) {
        mLastWidth = vp->getActualWidth();
        mLastHeight = vp->getActualHeight();
    }
    mDirty = true;
}

// Ownership passes to the chain: clearCompiledState deletes the operation, so callers must not.
void CompositorChain::_queuedOperation(CompositorInstance::RenderSystemOperation* op) {
    mRenderSystemOperations.push_back(op);
}

void CompositorChain::clearCompiledState() {
    // Compiled target operations refer to these objects by plain pointer, so both go together and
    // neither may be used after this.
    for (CompositorInstance::RenderSystemOperation* op : mRenderSystemOperations) delete op;
    mRenderSystemOperations.clear();
    mCompiledState.clear();
    // Fresh, not only emptied: compiling ANDs masks and multiplies biases into it.
    mOutputOperation = CompositorInstance::TargetOperation(mViewport ? mViewport->getTarget() : nullptr);
}

// Gives back what the chain took, and may run twice, first when the viewport is removed and again
// from the destructor: the first run leaves mViewport null and no operation prepared, so the
// second finds little to do.
void CompositorChain::destroyResources() {
    // Must come before the compiled state is cleared, since ending the operation may still run
    // scheme restores from that state.
    if (mOperationPrepared) postTargetOperation(mOutputOperation, mPreparedViewport, mPreparedCamera);
    // A frame that threw may have left the scene manager pointing at this chain.
    if (mViewport && mViewport->getCamera()) {
        SceneManager* sm = mViewport->getCamera()->getSceneManager();
        if (sm && sm->_getActiveCompositorChain() == this) sm->_setActiveCompositorChain(nullptr);
    }
    clearCompiledState();
    if (mViewport) {
        removeAllCompositors();
        if (mOriginalScene) mViewport->getTarget()->removeListener(this);
        delete mOriginalScene;
        mOriginalScene = nullptr;
        // The viewport clears for itself again.
        if (mAnyCompositorsEnabled)
            mViewport->setClearEveryFrame(mOldClearEveryFrameBuffers != 0,
                                          mOldClearEveryFrameBuffers ? mOldClearEveryFrameBuffers : 3);
        mAnyCompositorsEnabled = false;
        mViewport = nullptr;
    }
    // Released last: the instance deleted above still reads its technique, which this compositor
    // owns.
    mOriginalSceneCompositor.setNull();
}

void CompositorChain::_compile() {
    clearCompiledState();
    if (!mOriginalScene || !mViewport) {
        mDirty = false;
        return;
    }
    // Render-quad materials take their default techniques while they are copied.
    ActiveSchemeGuard scheme(MaterialManager::DEFAULT_SCHEME_NAME);

    mOriginalScene->_setPreviousInstance(nullptr);
    CompositorInstance* lastComposition = mOriginalScene;
    bool compositorsEnabled = false;
    // With A and C enabled and B disabled, the links are A to the plain scene and C to A, and
    // lastComposition ends as C.
    for (CompositorInstance* inst : mInstances) {
        if (!inst->getEnabled()) continue;
        compositorsEnabled = true;
        inst->_setPreviousInstance(lastComposition);
        lastComposition = inst;
    }
    // Acts only on a change between none and some enabled. On a later compile the viewport no
    // longer clears, so saving again would overwrite the mask with 0.
    if (compositorsEnabled != mAnyCompositorsEnabled) {
        mAnyCompositorsEnabled = compositorsEnabled;
        if (compositorsEnabled) {
            // The plain scene's clear pass clears instead of the viewport.
            mOldClearEveryFrameBuffers = clearBuffersOf(mViewport);
            mViewport->setClearEveryFrame(false, mViewport->getClearBuffers());
        } else {
            mViewport->setClearEveryFrame(mOldClearEveryFrameBuffers != 0,
                                          mOldClearEveryFrameBuffers ? mOldClearEveryFrameBuffers : 3);
        }
    }
    if (!compositorsEnabled) {
        mDirty = false;
        return;
    }
    // Relies on the plain scene's technique starting its output target with the clear pass;
    // getPass throws if there is no pass at all.
    CompositionPass* clearPass = mOriginalScene->getTechnique()->getOutputTargetPass()->getPass(0);
    clearPass->setClearBuffers(mOldClearEveryFrameBuffers);
    clearPass->setClearColour(mViewport->getBackgroundColour());

    // Only the last enabled instance is asked; the earlier ones are reachable through the previous
    // links.
    lastComposition->_compileTargetOperations(mCompiledState);
    lastComposition->_compileOutputOperation(mOutputOperation);
    mDirty = false;
}

// ---- the frame ----------------------------------------------------------------------------

void CompositorChain::preRenderTargetUpdate(const RenderTargetEvent&) {
    if (!mViewport) return;
    // An output operation whose viewport render threw was never restored.
    if (mOperationPrepared) postTargetOperation(mOutputOperation, mPreparedViewport, mPreparedCamera);

    if (mViewport->getActualWidth() != mLastWidth || mViewport->getActualHeight() != mLastHeight) {
        mLastWidth = mViewport->getActualWidth();
        mLastHeight = mViewport->getActualHeight();
        // Disabled instances hold no textures and take the current size when they are enabled.
        for (CompositorInstance* inst : mInstances)
            if (inst->getEnabled()) inst->notifyResized();
        mDirty = true;
    }
    if (mDirty) _compile();
    if (!mAnyCompositorsEnabled) return;
    Camera* cam = mViewport->getCamera();
    if (!cam) return;
    cam->getSceneManager()->_setActiveCompositorChain(this);

    for (CompositorInstance::TargetOperation& op : mCompiledState) {
        // The mark lives in the compiled operation, so it lasts until clearCompiledState drops the
        // operation.
        if (op.onlyInitial && op.hasBeenRendered) continue;
        op.hasBeenRendered = true;
        // CompositorInstance::createResources sees to it that a texture has a viewport 0.
        Viewport* vp = op.target->getNumViewports() ? op.target->getViewport(0) : nullptr;
        if (!vp) continue;
        preTargetOperation(op, vp, cam);
        try {
            op.target->update(false);
        } catch (...) {
            postTargetOperation(op, vp, cam);
            // No post-update event follows a throw: the scene manager forgets the chain here.
            cam->getSceneManager()->_setActiveCompositorChain(nullptr);
            throw;
        }
        postTargetOperation(op, vp, cam);
    }
}

void CompositorChain::postRenderTargetUpdate(const RenderTargetEvent&) {
    if (!mViewport) return;
    if (Camera* cam = mViewport->getCamera()) {
        if (cam->getSceneManager()->_getActiveCompositorChain() == this)
            cam->getSceneManager()->_setActiveCompositorChain(nullptr);
    }
}

void CompositorChain::preViewportUpdate(const RenderTargetViewportEvent& evt) {
    if (evt.source != mViewport || !mAnyCompositorsEnabled) return;
    Camera* cam = mViewport->getCamera();
    if (!cam) return;

    // The application may have changed the viewport since the chain took it over.
    if (mViewport->getClearEveryFrame()) {
        // Kept here because _compile saves the mask only when compositors go from none to some
        // enabled.
        mOldClearEveryFrameBuffers = mViewport->getClearBuffers();
        mViewport->setClearEveryFrame(false, mViewport->getClearBuffers());
        mDirty = true;
    }
    // The plain scene's output target mirrors the viewport. A difference means the viewport was
    // changed, so its settings are copied over and compiled again; clear buffers and colour are
    // copied by _compile itself.
    CompositionTargetPass* sceneOut = mOriginalScene->getTechnique()->getOutputTargetPass();
    CompositionPass* clearPass = sceneOut->getPass(0);
    if (clearPass->getClearBuffers() != mOldClearEveryFrameBuffers ||
        clearPass->getClearColour() != mViewport->getBackgroundColour() ||
        sceneOut->getVisibilityMask() != mViewport->getVisibilityMask() ||
        sceneOut->getMaterialScheme() != mViewport->getMaterialScheme() ||
        sceneOut->getShadowsEnabled() != mViewport->getShadowsEnabled()) {
        sceneOut->setVisibilityMask(mViewport->getVisibilityMask());
        sceneOut->setMaterialScheme(mViewport->getMaterialScheme());
        sceneOut->setShadowsEnabled(mViewport->getShadowsEnabled());
        mDirty = true;
    }
    // Target operations compiled here wait for the next preRenderTargetUpdate; the output
    // operation is used at once.
    if (mDirty) _compile();
    if (!mAnyCompositorsEnabled) return;
    preTargetOperation(mOutputOperation, mViewport, cam);
}

void CompositorChain::postViewportUpdate(const RenderTargetViewportEvent& evt) {
    if (evt.source != mViewport || !mOperationPrepared) return;
    // Uses the prepared viewport and camera, not the current ones, because the saved values belong
    // to those.
    postTargetOperation(mOutputOperation, mPreparedViewport, mPreparedCamera);
}

void CompositorChain::viewportRemoved(const RenderTargetViewportEvent& evt) {
    if (evt.source == mViewport) destroyResources();
}

// Saves the current settings and applies those of op. There is one set of saved values, so a
// second call before postTargetOperation would overwrite them with the first operation's settings.
void CompositorChain::preTargetOperation(CompositorInstance::TargetOperation& op, Viewport* vp, Camera* cam) {
    SceneManager* sm = cam->getSceneManager();
    mOurListener.setOperation(&op, sm, sm->getDestinationRenderSystem());
    mOurListener.notifyViewport(vp);
    // Operations wait for the first queue group at or after their own; these groups are always
    // there to run them (the overlay group last).
    RenderQueue* queue = sm->getRenderQueue();
    for (uint8 id : {uint8(QUEUE_GROUP_BACKGROUND), uint8(QUEUE_GROUP_SKIES_EARLY), uint8(QUEUE_GROUP_SKIES_LATE),
                     uint8(QUEUE_GROUP_OVERLAY)})
        queue->getQueueGroup(id);
    sm->addRenderQueueListener(&mOurListener);
    mOldVisibilityMask = sm->getVisibilityMask();
    sm->setVisibilityMask(op.visibilityMask);
    mOldFindVisibleObjects = sm->getFindVisibleObjects();
    sm->setFindVisibleObjects(op.findVisibleObjects);
    mOldLodBias = cam->getLodBias();
    // The bias is relative: a camera at 2.0 and an operation at 0.5 render with 1.0. Mask and
    // scheme replace the old values instead.
    cam->setLodBias(mOldLodBias * op.lodBias);
    mOldMaterialScheme = vp->getMaterialScheme();
    vp->setMaterialScheme(op.materialScheme);
    mOldShadowsEnabled = vp->getShadowsEnabled();
    vp->setShadowsEnabled(op.shadowsEnabled);
    // Set once the old values are saved, since postTargetOperation restores whatever they hold
    // when this is set.
    mOperationPrepared = true;
    mPreparedSceneManager = sm;
    mPreparedCamera = cam;
    mPreparedViewport = vp;
}

void CompositorChain::postTargetOperation(CompositorInstance::TargetOperation&, Viewport* vp, Camera* cam) {
    // Several paths may end the same operation, such as the viewport event and destroyResources;
    // only the first restores.
    if (!mOperationPrepared) return;
    mOperationPrepared = false;
    SceneManager* sm = mPreparedSceneManager;
    // A scheme switched for a queue range that reached past the last group started is switched back.
    mOurListener.flushSchemeRestores();
    sm->removeRenderQueueListener(&mOurListener);
    sm->setVisibilityMask(mOldVisibilityMask);
    sm->setFindVisibleObjects(mOldFindVisibleObjects);
    cam->setLodBias(mOldLodBias);
    vp->setMaterialScheme(mOldMaterialScheme);
    vp->setShadowsEnabled(mOldShadowsEnabled);
}

// ---- the render queue listener ------------------------------------------------------------

void CompositorChain::RQListener::setOperation(CompositorInstance::TargetOperation* op, SceneManager* sm,
                                               RenderSystem* rs) {
    mOperation = op;
    mSceneManager = sm;
    mRenderSystem = rs;
    // Back to the start, since the same compiled list may be run again on later frames.
    mNext = 0;
}

// Needs the pairs sorted by queue id, as it stops at the first larger one. With operations at 5,
// 10 and 50, the start of queue 10 runs the first two and leaves the third waiting.
void CompositorChain::RQListener::flushUpTo(int id) {
    CompositorInstance::RenderSystemOpPairs& ops = mOperation->renderSystemOperations;
    while (mNext < ops.size() && ops[mNext].first <= id) {
        // Advance first: an operation that throws is not run again.
        CompositorInstance::RenderSystemOperation* op = ops[mNext++].second;
        op->execute(mSceneManager, mRenderSystem);
    }
}

void CompositorChain::RQListener::flushSchemeRestores() {
    if (!mOperation) return;
    CompositorInstance::RenderSystemOpPairs& ops = mOperation->renderSystemOperations;
    for (; mNext < ops.size(); ++mNext) {
        // Of the operations left over, only restores are run, and only where the matching switch
        // was executed; other kinds are passed over.
        auto* restore = dynamic_cast<RSRestoreSchemeOperation*>(ops[mNext].second);
        if (restore && restore->getSetOperation()->hasRun()) restore->execute(mSceneManager, mRenderSystem);
    }
}

void CompositorChain::RQListener::renderQueueStarted(uint8 id, const String&, bool& skipThisQueue) {
    // Only while the scene manager renders this listener's viewport (not a shadow texture, say).
    if (!mOperation || !mRenderSystem || mRenderSystem->_getViewport() != mViewport) return;
    // Comes before the skip below, so operations waiting for a queue run even if the queue itself
    // is not drawn.
    flushUpTo(id);
    if (!mOperation->wantsQueue(id) && id != QUEUE_GROUP_OVERLAY) skipThisQueue = true;
}

void CompositorChain::RQListener::renderQueueEnded(uint8, const String&, bool&) {}

} // namespace Zorv
