/*
 * Holds a particle system's emitters, affectors, particle pool and renderer together and passes
 * settings between them. Appearance setters store their value and forward it when a renderer can
 * take it; configureRenderer repeats the stored values later, because a renderer may be created or
 * replaced long after they were set. The pool is also grown there, in blocks that stay where they
 * are. While the system is attached to a node, a frame-time controller is kept for it. Parts and
 * renderers come from the manager and go back to it, in the order the destructor follows.
 */
#include "ZorvParticleSystem.h"

#include <cmath>

#include "ZorvControllerManager.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvNode.h"
#include "ZorvParticleAffector.h"
#include "ZorvParticleCommand.h"
#include "ZorvParticleEmitter.h"
#include "ZorvParticleSystemManager.h"
#include "ZorvParticleSystemRenderer.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvStringConverter.h"

namespace Zorv {

Real ParticleSystem::msDefaultIterationInterval = 0;
Real ParticleSystem::msDefaultNonvisibleTimeout = 0;

namespace {

// These commands back the table in initParameters. Setters that take numbers from scripts check
// them before the system changes, and throw if the text is refused.
typedef ParticleParamCommand<ParticleSystem> SystemCommand;
typedef StringConverter SC;

// A count from text: a whole number from 0 to `max`, else refused (scripts are outside input, and
// the pool is allocated up to the quota).
size_t parseCount(const String& v, unsigned long max, const char* what) {
    // The default of -1 makes unreadable text fail the range test. Writing it as !(r >= 0) also
    // refuses NaN, and the floor test refuses fractions: 2.5 differs from its floor of 2.
    const Real r = SC::parseReal(v, -1);
    if (!SC::isNumber(v) || !(r >= 0) || r > Real(max) || r != std::floor(r))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(what) + " must be a whole number from 0 to " + SC::toString(max) + ", not '" + v + "'",
                    "ParticleSystem::setParameter");
    return static_cast<size_t>(SC::parseUnsignedLong(v));
}

// The quota is widened to unsigned long for printing because size_t need not match one of the
// converter's overloads on every platform.
SystemCommand msQuotaCmd(
    [](const ParticleSystem& s) { return SC::toString(static_cast<unsigned long>(s.getParticleQuota())); },
    [](ParticleSystem& s, const String& v) {
        s.setParticleQuota(parseCount(v, ParticleSystem::MAX_SCRIPT_QUOTA, "quota"));
    });
SystemCommand msEmittedEmitterQuotaCmd(
    [](const ParticleSystem& s) { return SC::toString(static_cast<unsigned long>(s.getEmittedEmitterQuota())); },
    [](ParticleSystem& s, const String& v) {
        s.setEmittedEmitterQuota(parseCount(v, ParticleSystem::MAX_SCRIPT_EMITTED_EMITTER_QUOTA, "emit_emitter_quota"));
    });
SystemCommand msMaterialCmd([](const ParticleSystem& s) { return s.getMaterialName(); },
                            [](ParticleSystem& s, const String& v) { s.setMaterialName(v); });
SystemCommand msWidthCmd([](const ParticleSystem& s) { return SC::toString(s.getDefaultWidth()); },
                         [](ParticleSystem& s, const String& v) { s.setDefaultWidth(SC::parseReal(v)); });
SystemCommand msHeightCmd([](const ParticleSystem& s) { return SC::toString(s.getDefaultHeight()); },
                          [](ParticleSystem& s, const String& v) { s.setDefaultHeight(SC::parseReal(v)); });
SystemCommand msCullCmd([](const ParticleSystem& s) { return SC::toString(s.getCullIndividually()); },
                        [](ParticleSystem& s, const String& v) { s.setCullIndividually(SC::parseBool(v)); });
SystemCommand msRendererCmd([](const ParticleSystem& s) { return s.getRendererName(); },
                            [](ParticleSystem& s, const String& v) { s.setRenderer(v); });
SystemCommand msSortedCmd([](const ParticleSystem& s) { return SC::toString(s.getSortingEnabled()); },
                          [](ParticleSystem& s, const String& v) { s.setSortingEnabled(SC::parseBool(v)); });
SystemCommand msLocalSpaceCmd(
    [](const ParticleSystem& s) { return SC::toString(s.getKeepParticlesInLocalSpace()); },
    [](ParticleSystem& s, const String& v) { s.setKeepParticlesInLocalSpace(SC::parseBool(v)); });
SystemCommand msIterationIntervalCmd(
    [](const ParticleSystem& s) { return SC::toString(s.getIterationInterval()); },
    [](ParticleSystem& s, const String& v) {
        // Unreadable text becomes -1 and is refused. Zero passes because it means the frame rate;
        // other values need the lower limit, since a tiny interval would demand a huge number of
        // updates per frame.
        const Real r = SC::parseReal(v, -1);
        if (!(r == 0 || (r >= ParticleSystem::MIN_ITERATION_INTERVAL && std::isfinite(r))))
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "iteration_interval must be 0 or at least " +
                            SC::toString(ParticleSystem::MIN_ITERATION_INTERVAL) + " seconds, not '" + v + "'",
                        "ParticleSystem::setParameter");
        s.setIterationInterval(r);
    });
SystemCommand msNonvisibleTimeoutCmd(
    [](const ParticleSystem& s) { return SC::toString(s.getNonVisibleUpdateTimeout()); },
    [](ParticleSystem& s, const String& v) { s.setNonVisibleUpdateTimeout(SC::parseReal(v)); });

// Without a Root the number is 0, so systems can be constructed before the engine is set up.
unsigned long nextFrameNumber() {
    Root* root = Root::getSingletonPtr();
    return root ? root->getNextFrameNumber() : 0;
}

ParticleSystemManager& manager() { return ParticleSystemManager::getSingleton(); }

} // namespace

const String ParticleSystemFactory::FACTORY_TYPE_NAME = "ParticleSystem";

// The parameters are registered before the renderer is requested. The renderer may still be
// missing afterwards, and configureRenderer then tries again.
ParticleSystem::ParticleSystem() {
    initParameters();
    mLastVisibleFrame = nextFrameNumber();
    setRenderer(mRendererType);
}

ParticleSystem::ParticleSystem(const String& name, const String& resourceGroup)
    : MovableObject(name), mResourceGroupName(resourceGroup) {
    initParameters();
    mLastVisibleFrame = nextFrameNumber();
    setRenderer(mRendererType);
}

ParticleSystem::~ParticleSystem() {
    // The controller goes first because its update value holds a plain pointer to this system and
    // must not be able to call into a half-destroyed one.
    if (mTimeController) destroyController();
    // A factory unregistered while its objects live makes the manager throw; a destructor must not.
    try {
        removeAllEmitters();
        removeAllEmittedEmitters();
        removeAllAffectors();
        // The visual data was made by the renderer and has to be returned while that renderer
        // still exists.
        destroyVisualParticles(0, mParticlePool.size());
        if (mRenderer) manager()._destroyRenderer(mRenderer);
    } catch (const Exception&) {
        // Logged when it was made; what could not be handed back is the factory's to delete.
    }
    mRenderer = nullptr;
    // Emitted clones live in their own pool; the visual particles go with their blocks.
    mParticlePool.clear();
    // The pool holds pointers into these blocks, so it is emptied before the memory goes.
    mParticleBlocks.clear();
}

void ParticleSystem::initParameters() {
    // A false result skips all registration below, so a dictionary that is already in place is not
    // filled twice.
    if (!createParamDictionary("ParticleSystem")) return;
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(ParameterDef("quota", "The maximum number of particle allowed at once in this system.",
                                    PARAM_TYPE_UNSIGNED_INT),
                       &msQuotaCmd);
    dict->addParameter(ParameterDef("emit_emitter_quota",
                                    "The maximum number of emitters to be emitted at once in this system.",
                                    PARAM_TYPE_UNSIGNED_INT),
                       &msEmittedEmitterQuotaCmd);
    dict->addParameter(ParameterDef("material",
                                    "The name of the material to be used to render all particles in this system.",
                                    PARAM_TYPE_STRING),
                       &msMaterialCmd);
    dict->addParameter(ParameterDef("particle_width", "The width of particles in world units.", PARAM_TYPE_REAL),
                       &msWidthCmd);
    dict->addParameter(ParameterDef("particle_height", "The height of particles in world units.", PARAM_TYPE_REAL),
                       &msHeightCmd);
    dict->addParameter(ParameterDef("cull_each",
                                    "If true, each particle is culled in it's own right. If false, the entire "
                                    "system is culled as a whole.",
                                    PARAM_TYPE_BOOL),
                       &msCullCmd);
    dict->addParameter(ParameterDef("renderer", "Sets the particle system renderer to use (default 'billboard').",
                                    PARAM_TYPE_STRING),
                       &msRendererCmd);
    dict->addParameter(
        ParameterDef("sorted", "Sets whether particles should be sorted relative to the camera. ", PARAM_TYPE_BOOL),
        &msSortedCmd);
    dict->addParameter(ParameterDef("local_space",
                                    "Sets whether particles should be kept in local space rather than emitted "
                                    "into world space. ",
                                    PARAM_TYPE_BOOL),
                       &msLocalSpaceCmd);
    dict->addParameter(ParameterDef("iteration_interval",
                                    "Sets a fixed update interval for the system, or 0 for the frame rate. ",
                                    PARAM_TYPE_REAL),
                       &msIterationIntervalCmd);
    dict->addParameter(ParameterDef("nonvisible_update_timeout",
                                    "Sets a timeout on updates to the system if the system is not visible for the "
                                    "given number of seconds (0 to always update)",
                                    PARAM_TYPE_REAL),
                       &msNonvisibleTimeoutCmd);
}

ParticleSystem& ParticleSystem::operator=(const ParticleSystem& rhs) {
    // Self-assignment must stop here, since the next lines would destroy the very parts that are
    // to be copied.
    if (this == &rhs) return *this;
    removeAllEmitters();
    removeAllEmittedEmitters();
    removeAllAffectors();

    // Parts are created anew by type name through this system's own addEmitter, then given the
    // source's parameters. Sharing the pointers would leave two systems returning the same part to
    // the manager.
    for (ParticleEmitter* src : rhs.mEmitters) {
        ParticleEmitter* e = addEmitter(src->getType());
        src->copyParametersTo(e);
    }
    for (ParticleAffector* src : rhs.mAffectors) {
        ParticleAffector* a = addAffector(src->getType());
        src->copyParametersTo(a);
    }
    // This goes through the setter, so a target whose pool is already as large as the source's
    // quota keeps its own size.
    setParticleQuota(rhs.getParticleQuota());
    setEmittedEmitterQuota(rhs.getEmittedEmitterQuota());
    setMaterialName(rhs.mMaterialName);
    setDefaultDimensions(rhs.mDefaultWidth, rhs.mDefaultHeight);
    mCullIndividual = rhs.mCullIndividual;
    mSorted = rhs.mSorted;
    setKeepParticlesInLocalSpace(rhs.mLocalSpace);
    // Values and flags are copied directly, because the setters would mark them as set explicitly
    // even where the source still relies on the default.
    mIterationInterval = rhs.mIterationInterval;
    mIterationIntervalSet = rhs.mIterationIntervalSet;
    mNonvisibleTimeout = rhs.mNonvisibleTimeout;
    mNonvisibleTimeoutSet = rhs.mNonvisibleTimeoutSet;
    // The renderer is rebuilt even when the type is the same, and stays unconfigured until
    // configureRenderer hands it the values copied above.
    setRenderer(rhs.getRendererName());
    // Renderer parameters can be copied only when both sides have one; a renderer still waiting
    // for its factory passes on just its name.
    if (mRenderer && rhs.getRenderer()) rhs.getRenderer()->copyParametersTo(mRenderer);
    return *this;
}

// ---- renderer ------------------------------------------------------------------------

void ParticleSystem::setRenderer(const String& typeName) {
    if (mRenderer) {
        // The old renderer has to take its visual data back before it is destroyed; the particles
        // themselves stay in the pool for the next one.
        destroyVisualParticles(0, mParticlePool.size());
        manager()._destroyRenderer(mRenderer);
        mRenderer = nullptr;
    }
    mRendererType = typeName;
    createRendererIfPossible();
    // Clearing the flag makes configureRenderer hand quota, node, sizes, visual data and material
    // to the new renderer.
    mIsRendererConfigured = false;
}

const String& ParticleSystem::getRendererName() const {
    // A renderer still waiting for its factory is named too, so that copies of the system ask for it.
    return mRenderer ? mRenderer->getType() : mRendererType;
}

// ---- emitters and affectors ----------------------------------------------------------

ParticleEmitter* ParticleSystem::addEmitter(const String& emitterType) {
    ParticleEmitter* em = manager()._createEmitter(emitterType, this);
    mEmitters.push_back(em);
    return em;
}

ParticleEmitter* ParticleSystem::getEmitter(unsigned short index) const {
    if (index >= mEmitters.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "ParticleSystem::getEmitter");
    return mEmitters[index];
}

void ParticleSystem::removeEmitter(unsigned short index) {
    if (index >= mEmitters.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "ParticleSystem::removeEmitter");
    ParticleEmitter* em = mEmitters[index];
    // Taken out of the list before it is destroyed, so the list does not hold a dangling pointer
    // when the emitted clones are reorganised.
    mEmitters.erase(mEmitters.begin() + index);
    manager()._destroyEmitter(em);
    // Clones of a removed template must not outlive it.
    _notifyReorganiseEmittedEmitterData();
}

// Emitted clones are not touched here; the destructor and the assignment operator follow this with
// removeAllEmittedEmitters.
void ParticleSystem::removeAllEmitters() {
    for (ParticleEmitter* em : mEmitters) manager()._destroyEmitter(em);
    mEmitters.clear();
}

ParticleAffector* ParticleSystem::addAffector(const String& affectorType) {
    ParticleAffector* af = manager()._createAffector(affectorType, this);
    mAffectors.push_back(af);
    return af;
}

ParticleAffector* ParticleSystem::getAffector(unsigned short index) const {
    if (index >= mAffectors.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "ParticleSystem::getAffector");
    return mAffectors[index];
}

void ParticleSystem::removeAffector(unsigned short index) {
    if (index >= mAffectors.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "ParticleSystem::removeAffector");
    ParticleAffector* af = mAffectors[index];
    mAffectors.erase(mAffectors.begin() + index);
    manager()._destroyAffector(af);
}

void ParticleSystem::removeAllAffectors() {
    for (ParticleAffector* af : mAffectors) manager()._destroyAffector(af);
    mAffectors.clear();
}

// ---- particles -----------------------------------------------------------------------

Particle* ParticleSystem::getParticle(size_t index) {
    if (index >= mActiveParticles.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "ParticleSystem::getParticle");
    return mActiveParticles[index];
}

void ParticleSystem::setParticleQuota(size_t size) {
    // The pool never shrinks, so a quota below it would be a lie.
    if (mParticlePool.size() < size) mPoolSize = size;
}

void ParticleSystem::setEmittedEmitterQuota(size_t size) {
    // The same rule applies as for particles: a size that does not exceed the number already
    // pooled changes nothing.
    if (getNumPooledEmittedEmitters() < size) mEmittedEmitterPoolSize = size;
}

// ---- appearance ----------------------------------------------------------------------

void ParticleSystem::setMaterialName(const String& name, const String&) {
    mMaterialName = name;
    // Until the renderer is configured only the name is kept, so a material may be named before it
    // exists. configureRenderer calls this again to do the lookup.
    if (!mIsRendererConfigured || !mRenderer) return;
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    if (!mm) return;
    MaterialPtr mat = mm->getByName(mMaterialName, mResourceGroupName).staticCast<Material>();
    if (mat.isNull()) {
        LogManager::getSingleton().logMessage("Can't assign material " + mMaterialName + " to the ParticleSystem " +
                                              mName + " because this Material does not exist; using BaseWhite.");
        mat = mm->getByName("BaseWhite").staticCast<Material>();
        // If even the fallback is missing, the previous mMaterial and the renderer's material stay
        // as they were.
        if (mat.isNull()) return;
    }
    mat->load();
    mMaterial = mat;
    mRenderer->_setMaterial(mMaterial);
}

void ParticleSystem::setDefaultDimensions(Real width, Real height) {
    mDefaultWidth = width;
    mDefaultHeight = height;
    if (mRenderer) mRenderer->_notifyDefaultDimensions(width, height);
}

// Setting one side passes the other through unchanged, so the renderer is always told both.
void ParticleSystem::setDefaultWidth(Real width) { setDefaultDimensions(width, mDefaultHeight); }

void ParticleSystem::setDefaultHeight(Real height) { setDefaultDimensions(mDefaultWidth, height); }

void ParticleSystem::setKeepParticlesInLocalSpace(bool keepLocal) {
    mLocalSpace = keepLocal;
    if (mRenderer) mRenderer->setKeepParticlesInLocalSpace(keepLocal);
}

void ParticleSystem::setRenderQueueGroup(uint8 queueID) {
    // The base class keeps the queue, and configureRenderer passes it on to a renderer made later.
    MovableObject::setRenderQueueGroup(queueID);
    if (mRenderer) mRenderer->setRenderQueueGroup(queueID);
}

void ParticleSystem::setRenderQueueGroupAndPriority(uint8 queueID, ushort priority) {
    MovableObject::setRenderQueueGroupAndPriority(queueID, priority);
    if (mRenderer) mRenderer->setRenderQueueGroup(queueID);
}

void ParticleSystem::setIterationInterval(Real interval) {
    mIterationInterval = interval;
    // The flag records that the value was chosen for this system, which a plain 0 could not show
    // because 0 is itself a valid interval.
    mIterationIntervalSet = true;
}

void ParticleSystem::setNonVisibleUpdateTimeout(Real timeout) {
    mNonvisibleTimeout = timeout;
    mNonvisibleTimeoutSet = true;
}

void ParticleSystem::fastForward(Real time, Real interval) {
    // The interval is checked before the time, so a bad one throws even when there is nothing to
    // simulate. A time that is zero, negative or not finite simply does nothing.
    if (!(interval > 0) || !std::isfinite(interval))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "The interval must be a positive finite number of seconds, not " + SC::toString(interval),
                    "ParticleSystem::fastForward");
    if (!(time > 0) || !std::isfinite(time)) return;
    // Counted in an integer: a float accumulator stalls once it dwarfs a tiny interval.
    const double steps = std::ceil(double(time) / double(interval));
    const unsigned long n = static_cast<unsigned long>(std::min(steps, 1e9));
    for (unsigned long i = 0; i < n; ++i) _update(interval);
}

// ---- bounds --------------------------------------------------------------------------

void ParticleSystem::setBounds(const AxisAlignedBox& aabb) {
    mAABB = aabb;
    // The radius is derived from the box, so the two have to be changed together.
    mBoundingRadius = Math::boundingRadiusFromAABB(mAABB);
}

void ParticleSystem::setBoundsAutoUpdated(bool autoUpdate, Real stopIn) {
    mBoundsAutoUpdate = autoUpdate;
    mBoundsUpdateTime = stopIn;
}

// ---- movable object ------------------------------------------------------------------

const String& ParticleSystem::getMovableType() const { return ParticleSystemFactory::FACTORY_TYPE_NAME; }

uint32 ParticleSystem::getTypeFlags() const { return SceneManager::FX_TYPE_MASK; }

void ParticleSystem::_notifyCurrentCamera(Camera* cam) {
    MovableObject::_notifyCurrentCamera(cam);
    // An invisible system leaves before the visibility time and frame are reset, so it does not
    // count as seen.
    if (!isVisible()) return;
    mTimeSinceLastVisible = 0;
    mLastVisibleFrame = nextFrameNumber();
    if (mSorted) _sortParticles(cam);
    if (mRenderer) {
        // Configuration is put off until a camera first sees the system. It has to come before the
        // camera is passed on, because the renderer has neither its node nor its visual data until
        // then.
        if (!mIsRendererConfigured) configureRenderer();
        mRenderer->_notifyCurrentCamera(cam);
    }
}

void ParticleSystem::_notifyAttached(Node* parent, bool isTagPoint) {
    MovableObject::_notifyAttached(parent, isTagPoint);
    // An unconfigured renderer is not told, because configureRenderer later passes it the parent
    // that is current at that time.
    if (mRenderer && mIsRendererConfigured) mRenderer->_notifyAttached(parent, isTagPoint);

    // The controller is made at the first attachment and kept when the system moves straight to
    // another node. Without a ControllerManager it stays null, and the next attachment tries
    // again.
    if (parent && !mTimeController) {
        mTimeSinceLastVisible = 0;
        mLastVisibleFrame = nextFrameNumber();
        if (ControllerManager* cm = ControllerManager::getSingletonPtr()) {
            ControllerValueRealPtr updValue(new ParticleSystemUpdateValue(this));
            mTimeController = cm->createFrameTimePassthroughController(updValue);
        }
    } else if (!parent && mTimeController) {
        // A detached system gets no more frame time, so its particles stand still until it is
        // attached again.
        destroyController();
    }
}

void ParticleSystem::destroyController() {
    // During shutdown the manager may already be gone; then there is nothing to hand the
    // controller back to and only the pointer is cleared.
    if (ControllerManager* cm = ControllerManager::getSingletonPtr()) cm->destroyController(mTimeController);
    mTimeController = nullptr;
}

void ParticleSystem::_updateRenderQueue(RenderQueue* queue) {
    if (mRenderer) mRenderer->_updateRenderQueue(queue, mActiveParticles, mCullIndividual);
}

void ParticleSystem::visitRenderables(Renderable::Visitor* visitor, bool debugRenderables) {
    if (mRenderer) mRenderer->visitRenderables(visitor, debugRenderables);
}

void ParticleSystem::_notifyParticleResized() {
    if (mRenderer) mRenderer->_notifyParticleResized();
}

void ParticleSystem::_notifyParticleRotated() {
    if (mRenderer) mRenderer->_notifyParticleRotated();
}

void ParticleSystem::createRendererIfPossible() {
    if (mRenderer || mRendererType.empty()) return;
    // The built-in renderer's factory is registered when Root initialises; a system made before
    // that has no renderer until its first update finds the factory.
    ParticleSystemManager* mgr = ParticleSystemManager::getSingletonPtr();
    // Only "billboard" waits for its factory. Any other type is requested at once, so that a
    // failure shows up where the type was set.
    if (mgr && (mRendererType != "billboard" || mgr->hasRendererFactory(mRendererType)))
        mRenderer = mgr->_createRenderer(mRendererType);
}

void ParticleSystem::configureRenderer() {
    // This retries a renderer that could not be made earlier. Growing the pool below works without
    // one, so particles can exist before there is anything to draw them.
    if (!mRenderer && !mIsRendererConfigured) createRendererIfPossible();
    const size_t currSize = mParticlePool.size();
    if (currSize < mPoolSize) {
        increasePool(mPoolSize);
        // Only the newly added particles are free; the earlier ones may be active or already in
        // the free list. Growing from 500 to 800 adds the indices 500 to 799.
        for (size_t i = currSize; i < mPoolSize; ++i) mFreeParticles.push_back(mParticlePool[i]);
        // A configured renderer hears of the larger pool here, while a new one is told further
        // down with everything else.
        if (mRenderer && mIsRendererConfigured) mRenderer->_notifyParticleQuota(mParticlePool.size());
    }
    if (!mRenderer || mIsRendererConfigured) return;

    mRenderer->_notifyParticleQuota(mParticlePool.size());
    mRenderer->_notifyAttached(mParentNode, mParentIsTagPoint);
    mRenderer->_notifyDefaultDimensions(mDefaultWidth, mDefaultHeight);
    // Covers the whole pool, because increasePool makes no visual data while the renderer is
    // unconfigured. A particle therefore gets its data in exactly one of the two places.
    createVisualParticles(0, mParticlePool.size());
    // Marked first so that setMaterialName hands the material over.
    mIsRendererConfigured = true;
    setMaterialName(mMaterialName);
    // Passed on only if a queue was chosen; otherwise the renderer keeps its own default.
    if (mRenderQueueIDSet) mRenderer->setRenderQueueGroup(mRenderQueueID);
    mRenderer->setKeepParticlesInLocalSpace(mLocalSpace);
}

void ParticleSystem::increasePool(size_t size) {
    const size_t oldSize = mParticlePool.size();
    if (size <= oldSize) return;
    mParticlePool.reserve(size);
    // Growth adds a block instead of enlarging an old one, so existing particles keep their
    // addresses. The active and free lists hold pointers to them and would break if they moved.
    mParticleBlocks.emplace_back(new Particle[size - oldSize]);
    Particle* block = mParticleBlocks.back().get();
    // Pool order follows block order, which lets the caller pick out the new particles by index.
    // Adding them to the free list is the caller's job.
    for (size_t i = 0; i < size - oldSize; ++i) mParticlePool.push_back(block + i);
    if (mIsRendererConfigured) createVisualParticles(oldSize, size);
}

// The range is half-open, so equal ends do nothing. It must not cover particles that already have
// visual data, as the old pointer would be overwritten.
void ParticleSystem::createVisualParticles(size_t poolstart, size_t poolend) {
    if (!mRenderer) return;
    for (size_t i = poolstart; i < poolend; ++i) mParticlePool[i]->_notifyVisualData(mRenderer->_createVisualData());
}

void ParticleSystem::destroyVisualParticles(size_t poolstart, size_t poolend) {
    if (!mRenderer) return;
    for (size_t i = poolstart; i < poolend; ++i) {
        mRenderer->_destroyVisualData(mParticlePool[i]->getVisualData());
        // Clearing the pointer keeps a particle from referring to data of a renderer that is about
        // to go.
        mParticlePool[i]->_notifyVisualData(nullptr);
    }
}

// ---- factory -------------------------------------------------------------------------

MovableObject* ParticleSystemFactory::createInstanceImpl(const String& name, const NameValuePairList* params) {
    if (params) {
        auto ni = params->find("templateName");
        // A template takes precedence: when "templateName" is given, "quota" and "resourceGroup"
        // are not read.
        if (ni != params->end()) return manager().createSystemImpl(name, ni->second);
    }
    // These defaults hold for each parameter that is missing, and for both when params is null.
    size_t quota = 500;
    String resourceGroup = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    if (params) {
        auto ni = params->find("quota");
        if (ni != params->end()) quota = SC::parseUnsignedInt(ni->second);
        ni = params->find("resourceGroup");
        if (ni != params->end()) resourceGroup = ni->second;
    }
    return manager().createSystemImpl(name, quota, resourceGroup);
}

void ParticleSystemFactory::destroyInstance(MovableObject* obj) {
    // The cast is unchecked, so obj must be a ParticleSystem; the manager does the actual
    // destruction.
    manager().destroySystemImpl(static_cast<ParticleSystem*>(obj));
}

} // namespace Zorv
