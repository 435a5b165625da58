/**
 * @file ZorvParticleSystem.h
 * @brief A movable object that emits, moves and draws a pool of particles.
 */
#ifndef ZORV_PARTICLESYSTEM_H
#define ZORV_PARTICLESYSTEM_H

#include "ZorvPrerequisites.h"

#include "ZorvController.h"
#include "ZorvMovableObject.h"
#include "ZorvParticle.h"
#include "ZorvRadixSort.h"
#include "ZorvStringInterface.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace Zorv {

class ParticleAffector;
class ParticleEmitter;
class ParticleSystemRenderer;

/// Walks a system's live particles; `getNext` returns the current one and advances.
class ZORV_EXPORT ParticleIterator {
public:
    ParticleIterator(ParticleList::iterator start, ParticleList::iterator end) : mPos(start), mEnd(end) {}
    bool end() const { return mPos == mEnd; }
    Particle* getNext() { return *mPos++; }

private:
    ParticleList::iterator mPos;
    ParticleList::iterator mEnd;
};

/**
 * @brief A pool of particles with emitters that create them, affectors that change them and a
 * renderer that draws them.
 *
 * Templates live in `ParticleSystemManager` and are never updated; instances are made by a scene
 * manager from a template (copying its parameters, emitters and affectors). While attached to a
 * node an instance owns a controller that calls `_update` with every frame's time. Particles come
 * from a pool of `getParticleQuota()` slots allocated at the first update, so updates allocate
 * nothing per particle.
 */
class ZORV_EXPORT ParticleSystem : public StringInterface, public MovableObject {
public:
    /// The largest "quota" the parameter accepts (the pool is allocated up to it).
    static constexpr unsigned long MAX_SCRIPT_QUOTA = 1048576;
    /// The largest "emit_emitter_quota" the parameter accepts.
    static constexpr unsigned long MAX_SCRIPT_EMITTED_EMITTER_QUOTA = 65536;
    /// The smallest non-zero "iteration_interval" the parameter accepts, in seconds.
    static constexpr Real MIN_ITERATION_INTERVAL = 1e-4f;
    /// Fixed-interval steps one `_update` runs at most; time beyond them is dropped, so that
    /// a long stall does not turn into a long catch-up.
    static constexpr unsigned MAX_STEPS_PER_UPDATE = 10000;

    ParticleSystem();
    /// A system named `name` whose material comes from `resourceGroupName`.
    ParticleSystem(const String& name, const String& resourceGroupName);
    virtual ~ParticleSystem();

    /**
     * @brief Copies everything a template defines: emitters and affectors (through their
     * parameters), quotas, material, sizes, flags, iteration interval and timeout, and the
     * renderer with its parameters. Speed factor, bounds settings and the emitting flag stay.
     */
    ParticleSystem& operator=(const ParticleSystem& rhs);

    // ---- renderer --------------------------------------------------------------------

    /// Replaces the renderer with a new one of `typeName` (none for an empty name).
    void setRenderer(const String& typeName);
    ParticleSystemRenderer* getRenderer() const { return mRenderer; }
    /// The renderer's type, or an empty string.
    const String& getRendererName() const;

    // ---- emitters and affectors ------------------------------------------------------

    /// A new emitter of `emitterType`, appended.
    ParticleEmitter* addEmitter(const String& emitterType);
    /// @throws InvalidParametersException when `index` is out of range
    ParticleEmitter* getEmitter(unsigned short index) const;
    unsigned short getNumEmitters() const { return static_cast<unsigned short>(mEmitters.size()); }
    /// @throws InvalidParametersException when `index` is out of range
    void removeEmitter(unsigned short index);
    void removeAllEmitters();

    ParticleAffector* addAffector(const String& affectorType);
    /// @throws InvalidParametersException when `index` is out of range
    ParticleAffector* getAffector(unsigned short index) const;
    unsigned short getNumAffectors() const { return static_cast<unsigned short>(mAffectors.size()); }
    /// @throws InvalidParametersException when `index` is out of range
    void removeAffector(unsigned short index);
    void removeAllAffectors();

    // ---- particles -------------------------------------------------------------------

    /// Puts every live particle (and emitted clone) back on its free list.
    void clear();
    size_t getNumParticles() const { return mActiveParticles.size(); }
    /// The front free particle moved to the live list, or null when none is free.
    Particle* createParticle();
    /// The front free clone of `emitterName` moved to the live list, or null.
    Particle* createEmitterParticle(const String& emitterName);
    /// @throws InvalidParametersException when `index` is not below `getNumParticles()`
    Particle* getParticle(size_t index);
    ParticleIterator _getIterator() { return ParticleIterator(mActiveParticles.begin(), mActiveParticles.end()); }
    /// The live particles, in list order.
    ParticleList& _getActiveParticles() { return mActiveParticles; }
    /// Slots allocated so far.
    size_t _getPoolSize() const { return mParticlePool.size(); }
    /// Slots free now.
    size_t _getNumFreeParticles() const { return mFreeParticles.size(); }

    /// Takes `quota` only when the pool holds fewer particles; the pool grows at the next update.
    void setParticleQuota(size_t quota);
    size_t getParticleQuota() const { return mPoolSize; }
    /// Takes `quota` only when fewer emitter clones are pooled.
    void setEmittedEmitterQuota(size_t quota);
    size_t getEmittedEmitterQuota() const { return mEmittedEmitterPoolSize; }

    // ---- appearance ------------------------------------------------------------------

    /// Stores the name; a configured renderer gets the material loaded from the system's group.
    virtual void setMaterialName(const String& name, const String& groupName = "Autodetect");
    virtual const String& getMaterialName() const { return mMaterialName; }
    const String& getResourceGroupName() const { return mResourceGroupName; }

    virtual void setDefaultDimensions(Real width, Real height);
    virtual void setDefaultWidth(Real width);
    virtual Real getDefaultWidth() const { return mDefaultWidth; }
    virtual void setDefaultHeight(Real height);
    virtual Real getDefaultHeight() const { return mDefaultHeight; }
    virtual void setCullIndividually(bool cullIndividual) { mCullIndividual = cullIndividual; }
    virtual bool getCullIndividually() const { return mCullIndividual; }
    void setSortingEnabled(bool enabled) { mSorted = enabled; }
    bool getSortingEnabled() const { return mSorted; }
    /// Keep particles in the node's space (they move with it) rather than the world's.
    void setKeepParticlesInLocalSpace(bool keepLocal);
    bool getKeepParticlesInLocalSpace() const { return mLocalSpace; }
    void setRenderQueueGroup(uint8 queueID) override;
    void setRenderQueueGroupAndPriority(uint8 queueID, ushort priority) override;

    // ---- time ------------------------------------------------------------------------

    /// Advances the system by `timeElapsed` seconds (scaled by the speed factor).
    void _update(Real timeElapsed);
    /**
     * @brief Runs `_update(interval)` until `time` seconds have passed.
     * @throws InvalidParametersException when `interval` is not a positive finite number
     */
    void fastForward(Real time, Real interval = 0.1f);
    void setSpeedFactor(Real speedFactor) { mSpeedFactor = speedFactor; }
    Real getSpeedFactor() const { return mSpeedFactor; }
    /// A fixed update step (0: one step per frame); overrides the class default.
    void setIterationInterval(Real iterationInterval);
    Real getIterationInterval() const { return mIterationInterval; }
    static void setDefaultIterationInterval(Real iterationInterval) { msDefaultIterationInterval = iterationInterval; }
    static Real getDefaultIterationInterval() { return msDefaultIterationInterval; }
    /// Stop updating after this many seconds unseen (0: always update); overrides the class default.
    void setNonVisibleUpdateTimeout(Real timeout);
    Real getNonVisibleUpdateTimeout() const { return mNonvisibleTimeout; }
    static void setDefaultNonVisibleUpdateTimeout(Real timeout) { msDefaultNonvisibleTimeout = timeout; }
    static Real getDefaultNonVisibleUpdateTimeout() { return msDefaultNonvisibleTimeout; }
    /// Stops (or resumes) new emission; live particles carry on.
    void setEmitting(bool v) { mIsEmitting = v; }
    bool getEmitting() const { return mIsEmitting; }

    // ---- bounds ----------------------------------------------------------------------

    /// Replaces the local bounds.
    void setBounds(const AxisAlignedBox& aabb);
    /// Without auto-update the bounds keep growing for `stopIn` seconds, then stay.
    void setBoundsAutoUpdated(bool autoUpdate, Real stopIn = 0.0f);
    bool getBoundsAutoUpdated() const { return mBoundsAutoUpdate; }
    /// The bounds of the live particles in world space (node space when local), as last updated.
    const AxisAlignedBox& _getWorldBounds() const { return mWorldAABB; }

    // ---- movable object --------------------------------------------------------------

    const String& getMovableType() const override;
    uint32 getTypeFlags() const override;
    const AxisAlignedBox& getBoundingBox() const override { return mAABB; }
    Real getBoundingRadius() const override { return mBoundingRadius; }
    void _notifyCurrentCamera(Camera* cam) override;
    void _notifyAttached(Node* parent, bool isTagPoint = false) override;
    void _updateRenderQueue(RenderQueue* queue) override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;

    // ---- steps, for the update and for tests -----------------------------------------

    void _expire(Real timeElapsed);
    void _triggerAffectors(Real timeElapsed);
    void _applyMotion(Real timeElapsed);
    void _triggerEmitters(Real timeElapsed);
    void _executeTriggerEmitters(ParticleEmitter* emitter, unsigned requested, Real timeElapsed);
    void _updateBounds();
    void _sortParticles(Camera* cam);
    void _notifyParticleResized();
    void _notifyParticleRotated();
    /// Destroys every emitted clone; the clone pool is rebuilt at the next update.
    void _notifyReorganiseEmittedEmitterData();
    /// The name of the script that defined this system.
    void _notifyOrigin(const String& origin) { mOrigin = origin; }
    const String& getOrigin() const { return mOrigin; }
    /// Configures the renderer if needed and grows the pool to the quota.
    void configureRenderer();

protected:
    typedef std::vector<ParticleEmitter*> EmitterList;
    typedef std::vector<ParticleAffector*> AffectorList;
    typedef std::deque<Particle*> FreeParticleList;
    typedef std::deque<ParticleEmitter*> FreeEmittedEmitterList;
    typedef std::map<String, std::vector<ParticleEmitter*>> EmittedEmitterPool;
    typedef std::map<String, FreeEmittedEmitterList> FreeEmittedEmitterMap;

    void initParameters();
    void createRendererIfPossible();
    void increasePool(size_t size);
    void initialiseEmittedEmitters();
    void initialiseEmittedEmitterPool();
    void increaseEmittedEmitterPool(size_t size);
    void addFreeEmittedEmitters();
    void removeAllEmittedEmitters();
    FreeEmittedEmitterList* findFreeEmittedEmitter(const String& name);
    void addActiveEmittedEmittersToFreeList();
    size_t getNumPooledEmittedEmitters() const;
    void destroyVisualParticles(size_t poolstart, size_t poolend);
    void createVisualParticles(size_t poolstart, size_t poolend);
    void destroyController();
    /// Grows the gathered bounds by one particle.
    inline void gatherBounds(const Particle* p, Real defaultHalf);
    /// `pos` from world space into the system's node space (unchanged when particles are local).
    Vector3 toSystemSpace(const Vector3& pos) const;

    AxisAlignedBox mAABB;
    Real mBoundingRadius = 1.0f;
    bool mBoundsAutoUpdate = true;
    Real mBoundsUpdateTime = 10.0f;
    Real mUpdateRemainTime = 0;
    AxisAlignedBox mWorldAABB;
    String mResourceGroupName;
    String mMaterialName = "BaseWhite";
    bool mIsRendererConfigured = false;
    MaterialPtr mMaterial;
    Real mDefaultWidth = 100;
    Real mDefaultHeight = 100;
    Real mSpeedFactor = 1.0f;
    Real mIterationInterval = 0;
    bool mIterationIntervalSet = false;
    bool mSorted = false;
    bool mLocalSpace = false;
    Real mNonvisibleTimeout = 0;
    bool mNonvisibleTimeoutSet = false;
    Real mTimeSinceLastVisible = 0;
    unsigned long mLastVisibleFrame = 0;
    Controller<Real>* mTimeController = nullptr;
    bool mEmittedEmitterPoolInitialised = false;
    bool mIsEmitting = true;

    ParticleList mActiveParticles;
    FreeParticleList mFreeParticles;
    std::vector<Particle*> mParticlePool;
    /// The storage of the pool: one array per growth, so that walking the particles walks memory.
    std::vector<std::unique_ptr<Particle[]>> mParticleBlocks;
    /// Bounds gathered while the last step of an update moved and emitted particles, so that
    /// the bounds need no pass of their own.
    bool mGatherBounds = false;
    bool mGatheredBounds = false;
    Vector3 mGatheredMin, mGatheredMax;
    EmittedEmitterPool mEmittedEmitterPool;
    FreeEmittedEmitterMap mFreeEmittedEmitters;
    std::vector<ParticleEmitter*> mActiveEmittedEmitters;
    /// Clones made by the last pool increase, not yet on a free list.
    std::vector<ParticleEmitter*> mNewClones;
    EmitterList mEmitters;
    AffectorList mAffectors;
    ParticleSystemRenderer* mRenderer = nullptr;
    bool mCullIndividual = false;
    String mRendererType = "billboard";
    size_t mPoolSize = 10;
    size_t mEmittedEmitterPoolSize = 3;
    String mOrigin;

    /// Scratch for emission requests and the clones that emit in one step, kept between steps.
    std::vector<unsigned> mEmitterRequests;
    std::vector<unsigned> mCloneRequests;
    std::vector<ParticleEmitter*> mEmittingClones;
    /// Scratch for the sort keys, kept between frames.
    RadixSort<ParticleList, Particle*, float> mRadixSorter;

    static Real msDefaultIterationInterval;
    static Real msDefaultNonvisibleTimeout;
};

/// A controller value that advances its system by the value it is given (its value reads 0).
class ZORV_EXPORT ParticleSystemUpdateValue : public ControllerValue<Real> {
public:
    explicit ParticleSystemUpdateValue(ParticleSystem* target) : mTarget(target) {}
    Real getValue() const override { return 0; }
    void setValue(Real value) override { mTarget->_update(value); }

private:
    ParticleSystem* mTarget;
};

/**
 * @brief Makes particle systems for scene managers (movable type "ParticleSystem").
 *
 * Parameters: "templateName" copies a template; otherwise "quota" (default 500) and
 * "resourceGroup" give an empty system.
 */
class ZORV_EXPORT ParticleSystemFactory : public MovableObjectFactory {
public:
    static const String FACTORY_TYPE_NAME; ///< "ParticleSystem"

    const String& getType() const override { return FACTORY_TYPE_NAME; }
    void destroyInstance(MovableObject* obj) override;

protected:
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params) override;
};

} // namespace Zorv

#endif
