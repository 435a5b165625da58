// The per-frame work of a particle system: expiry, affectors, motion, emission (with emitted
// emitters), bounds and sorting.
#include "ZorvParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ZorvCamera.h"
#include "ZorvNode.h"
#include "ZorvParticleAffector.h"
#include "ZorvParticleEmitter.h"
#include "ZorvParticleSystemManager.h"
#include "ZorvParticleSystemRenderer.h"
#include "ZorvRoot.h"

namespace Zorv {

// Advances the system by one frame. Without a parent node nothing happens at all, so particles
// neither age nor move while the system is detached.
void ParticleSystem::_update(Real timeElapsed) {
    if (!mParentNode) return;
    // A NaN or infinite time would spread into every position it touches, so it counts as zero;
    // the rest of the update still runs.
    if (!std::isfinite(timeElapsed) || timeElapsed < 0) timeElapsed = 0;

    // A timeout of zero or less switches the visibility check off.
    const Real nonvisibleTimeout = mNonvisibleTimeoutSet ? mNonvisibleTimeout : msDefaultNonvisibleTimeout;
    if (nonvisibleTimeout > 0) {
        Root* root = Root::getSingletonPtr();
        const long frameDiff = static_cast<long>((root ? root->getNextFrameNumber() : 0) - mLastVisibleFrame);
        // If the system was last visible in frame 41 and the next frame number is 42, the
        // difference is 1 and it counts as visible; at 43 it is 2 and does not. A negative
        // difference, where the stored number is ahead of the counter, counts as not visible too.
        if (frameDiff > 1 || frameDiff < 0) {
            // Real frame time is summed here, before the speed factor is applied, so a slowed or
            // sped-up system times out after the same wait.
            mTimeSinceLastVisible += timeElapsed;
            if (mTimeSinceLastVisible >= nonvisibleTimeout) return;
        }
    }

    timeElapsed *= mSpeedFactor;
    // Checked again because the factor may be negative or may push the product to infinity; a
    // negative speed therefore freezes the system instead of running it backwards.
    if (!std::isfinite(timeElapsed) || timeElapsed < 0) timeElapsed = 0;
    configureRenderer();
    // Has to come before the steps: _triggerEmitters relies on the isEmitted flags set here, and
    // createEmitterParticle takes from the free lists filled here.
    initialiseEmittedEmitters();

    const Real iterationInterval = mIterationIntervalSet ? mIterationInterval : msDefaultIterationInterval;
    // The last step gathers the bounds while it moves and emits (whether they are wanted is
    // settled after the steps; gathering is cheap beside a pass of its own).
    const bool boundsWanted = mParentNode && (mBoundsAutoUpdate || mBoundsUpdateTime > 0);
    // Stays false when the frame is too short for a step, which makes _updateBounds walk the
    // particles itself.
    mGatheredBounds = false;
    if (iterationInterval > 0) {
        mUpdateRemainTime += timeElapsed;
        // After a long stall at most MAX_STEPS_PER_UPDATE steps are run; the time beyond that is
        // dropped, not caught up later.
        if (mUpdateRemainTime >= iterationInterval * MAX_STEPS_PER_UPDATE)
            mUpdateRemainTime = iterationInterval * MAX_STEPS_PER_UPDATE;
        while (mUpdateRemainTime >= iterationInterval) {
            // With an interval of 0.02 and 0.055 in hand, the first step would leave 0.035, enough
            // for another, so it does not gather. The second leaves 0.015, so it is the last and
            // does. The 0.015 is kept for the next frame.
            mGatherBounds = boundsWanted && mUpdateRemainTime - iterationInterval < iterationInterval;
            // The order matters: expiry frees particles that emission can reuse in the same step,
            // affectors change directions before motion uses them, and emission comes last so that
            // new particles are not moved by a full step.
            _expire(iterationInterval);
            _triggerAffectors(iterationInterval);
            _applyMotion(iterationInterval);
            if (mIsEmitting) _triggerEmitters(iterationInterval);
            mUpdateRemainTime -= iterationInterval;
        }
    } else {
        // Without a fixed interval the whole frame is one step, so that step is also the one that
        // gathers.
        mGatherBounds = boundsWanted;
        _expire(timeElapsed);
        _triggerAffectors(timeElapsed);
        _applyMotion(timeElapsed);
        if (mIsEmitting) _triggerEmitters(timeElapsed);
    }
    mGatherBounds = false;

    // The countdown uses the scaled time and comes before _updateBounds, so the update that brings
    // it to zero or below already leaves the bounds alone.
    if (!mBoundsAutoUpdate && mBoundsUpdateTime > 0) mBoundsUpdateTime -= timeElapsed;
    _updateBounds();
    // The gathered box is good for this update only; a later call to _updateBounds must look at
    // the particles as they are then.
    mGatheredBounds = false;
}

// Pads by half the larger side on every axis. A 4 by 2 particle at (1, 0, 0) gets a pad of 2 and
// covers -1 to 3 in x and -2 to 2 in y.
inline void ParticleSystem::gatherBounds(const Particle* p, Real defaultHalf) {
    const Real half = p->hasOwnDimensions() ? 0.5f * std::max(p->getOwnWidth(), p->getOwnHeight()) : defaultHalf;
    const Vector3 pad(half, half, half);
    mGatheredMin.makeFloor(p->position - pad);
    mGatheredMax.makeCeil(p->position + pad);
}

// Removes dead particles by compacting the list in place, which keeps the survivors in order. The
// write index never passes the read index, so no unread entry is overwritten.
void ParticleSystem::_expire(Real timeElapsed) {
    size_t kept = 0;
    const size_t n = mActiveParticles.size();
    for (size_t i = 0; i < n; ++i) {
        Particle* p = mActiveParticles[i];
        // The test is strict: a particle with 0.5 left survives a step of 0.5 with 0 remaining and
        // goes in the next step longer than zero.
        if (p->timeToLive < timeElapsed) {
            if (mRenderer) mRenderer->_notifyParticleExpired(p);
            if (p->particleType == Particle::Visual) {
                mFreeParticles.push_back(p);
            } else {
                ParticleEmitter* clone = static_cast<ParticleEmitter*>(p);
                // The clone goes back to the free list for its name and not to mFreeParticles,
                // which holds visual particles. The pool keeps listing it throughout, as that is
                // where clones are destroyed from.
                if (FreeEmittedEmitterList* fee = findFreeEmittedEmitter(clone->getName())) fee->push_back(clone);
                // It must leave this list as well, or _triggerEmitters would go on emitting from a
                // clone that is already free.
                auto it = std::find(mActiveEmittedEmitters.begin(), mActiveEmittedEmitters.end(), clone);
                if (it != mActiveEmittedEmitters.end()) mActiveEmittedEmitters.erase(it);
            }
        } else {
            p->timeToLive -= timeElapsed;
            mActiveParticles[kept++] = p;
        }
    }
    mActiveParticles.resize(kept);
}

// Affectors run in list order, so each works on what the earlier ones left behind.
void ParticleSystem::_triggerAffectors(Real timeElapsed) {
    for (ParticleAffector* a : mAffectors) a->_applyToParticles(this, timeElapsed);
}

// Undoes the placement made in _executeTriggerEmitters in reverse order: translation, rotation,
// then scale. With an unrotated node at (10, 0, 0) and scale 2, the world point (14, 0, 0) becomes
// (2, 0, 0). An axis with zero scale gives 0 instead of a division by zero.
Vector3 ParticleSystem::toSystemSpace(const Vector3& pos) const {
    if (mLocalSpace || !mParentNode) return pos;
    const Vector3 local = mParentNode->_getDerivedOrientation().Inverse() * (pos - mParentNode->_getDerivedPosition());
    const Vector3& scale = mParentNode->_getDerivedScale();
    return Vector3(scale.x != 0 ? local.x / scale.x : 0, scale.y != 0 ? local.y / scale.y : 0,
                   scale.z != 0 ? local.z / scale.z : 0);
}

void ParticleSystem::_applyMotion(Real timeElapsed) {
    const bool gather = mGatherBounds;
    if (gather) {
        const Real inf = std::numeric_limits<Real>::infinity();
        // The box starts inside out, so the first particle sets both corners.
        mGatheredMin = Vector3(inf, inf, inf);
        mGatheredMax = Vector3(-inf, -inf, -inf);
        mGatheredBounds = true;
    }
    const Real defaultHalf = 0.5f * std::max(mDefaultWidth, mDefaultHeight);
    for (Particle* p : mActiveParticles) {
        // The direction also carries the speed, in units per second of system time.
        p->position += p->direction * timeElapsed;
        if (gather) gatherBounds(p, defaultHalf);
        // A clone emits from where its particle is, kept relative to the system like any
        // emitter position, so that emission does not apply the node's transform twice.
        if (p->particleType == Particle::Emitter)
            static_cast<ParticleEmitter*>(p)->setPosition(toSystemSpace(p->position));
    }
    if (mRenderer) mRenderer->_notifyParticleMoved(mActiveParticles);
}

// Works in two passes: every request is collected first, then particles are handed out. Emitting
// straight away would let the first emitters in the list use up the free particles before the
// later ones asked.
void ParticleSystem::_triggerEmitters(Real timeElapsed) {
    const size_t numEmitters = mEmitters.size();
    mEmitterRequests.assign(numEmitters, 0);
    // Summed in 64 bits: many emitters each saturating at 65535 overflow nothing.
    unsigned long long total = 0;
    for (size_t i = 0; i < numEmitters; ++i) {
        ParticleEmitter* e = mEmitters[i];
        // An emitter that others emit serves as the pattern for its clones and does not emit
        // itself; its request stays 0.
        if (e->isEmitted()) continue;
        mEmitterRequests[i] = e->_requestEmissionCount(timeElapsed);
        total += mEmitterRequests[i];
    }
    // The clones alive now; those emitted during this step start emitting in the next.
    mEmittingClones.assign(mActiveEmittedEmitters.begin(), mActiveEmittedEmitters.end());
    // The clones were copied to a separate list because createEmitterParticle appends to
    // mActiveEmittedEmitters during the loops below. Requests match that copy index by index.
    mCloneRequests.assign(mEmittingClones.size(), 0);
    for (size_t i = 0; i < mEmittingClones.size(); ++i) {
        mCloneRequests[i] = mEmittingClones[i]->_requestEmissionCount(timeElapsed);
        total += mCloneRequests[i];
    }

    const size_t allowed = mFreeParticles.size();
    Real ratio = 1.0f;
    // When too few particles are free, everyone is cut by the same share. Requests of 3 and 5 with
    // 4 free give a ratio of 0.5 and become 1 and 2, as the casts drop the fraction.
    if (total > allowed) ratio = static_cast<Real>(allowed) / static_cast<Real>(total);
    if (ratio < 1.0f) {
        for (unsigned& r : mEmitterRequests) r = static_cast<unsigned>(r * ratio);
        for (unsigned& r : mCloneRequests) r = static_cast<unsigned>(r * ratio);
    }

    for (size_t i = 0; i < numEmitters; ++i) {
        if (mEmitters[i]->isEmitted()) continue;
        _executeTriggerEmitters(mEmitters[i], mEmitterRequests[i], timeElapsed);
    }
    for (size_t i = 0; i < mEmittingClones.size(); ++i)
        _executeTriggerEmitters(mEmittingClones[i], mCloneRequests[i], timeElapsed);
}

void ParticleSystem::_executeTriggerEmitters(ParticleEmitter* emitter, unsigned requested, Real timeElapsed) {
    // Also guards the division by requested just below.
    if (requested == 0) return;
    // Spreads the births over the step: 4 particles in 0.1 seconds are 0.025 apart, at time points
    // 0, 0.025, 0.05 and 0.075.
    const Real timeInc = timeElapsed / static_cast<Real>(requested);
    Real timePoint = 0;
    const String& emittedName = emitter->getEmittedEmitter();
    // In local space particles stay relative to the node; otherwise they are stored in world space
    // and need the node's transform once, at birth.
    const bool toWorld = !mLocalSpace && mParentNode;
    const Quaternion orientation = toWorld ? mParentNode->_getDerivedOrientation() : Quaternion::IDENTITY;
    const Vector3 scale = toWorld ? mParentNode->_getDerivedScale() : Vector3::UNIT_SCALE;
    const Vector3 nodePos = toWorld ? mParentNode->_getDerivedPosition() : Vector3::ZERO;

    for (unsigned j = 0; j < requested; ++j) {
        Particle* p = emittedName.empty() ? createParticle() : createEmitterParticle(emittedName);
        // Running out ends this emitter's turn, and the rest of its request is dropped.
        if (!p) return;
        emitter->_initParticle(p);
        if (toWorld) {
            // Scale, rotation and translation apply to the position, but the direction is only
            // rotated, so a scaled node does not change the particles' speed.
            p->position = (orientation * (scale * p->position)) + nodePos;
            p->direction = orientation * p->direction;
        }
        // Moves the particle ahead by its share of the step, so that particles born together do
        // not sit in one clump. It follows the transform because it needs the final direction.
        p->position += p->direction * timePoint;
        for (ParticleAffector* a : mAffectors) a->_initParticle(p);
        timePoint += timeInc;
        if (p->particleType == Particle::Emitter)
            static_cast<ParticleEmitter*>(p)->setPosition(toSystemSpace(p->position));
        if (mRenderer) mRenderer->_notifyParticleEmitted(p);
        // Emission comes after the motion pass that reset the box, so new particles have to be
        // added here or the bounds would miss them.
        if (mGatheredBounds && mGatherBounds) gatherBounds(p, 0.5f * std::max(mDefaultWidth, mDefaultHeight));
    }
}

// Takes a particle from the fixed free pool and allocates nothing; null means the pool is used up.
// Freed particles join at the back and leave from the front, so the one free the longest is reused
// first.
Particle* ParticleSystem::createParticle() {
    if (mFreeParticles.empty()) return nullptr;
    Particle* p = mFreeParticles.front();
    mFreeParticles.pop_front();
    mActiveParticles.push_back(p);
    p->_notifyOwner(this);
    return p;
}

// A clone is a particle and an emitter at once, so it enters both active lists, and _expire has to
// take it out of both. Null means an unknown name or no free clone.
Particle* ParticleSystem::createEmitterParticle(const String& emitterName) {
    FreeEmittedEmitterList* fee = findFreeEmittedEmitter(emitterName);
    if (!fee || fee->empty()) return nullptr;
    ParticleEmitter* clone = fee->front();
    fee->pop_front();
    // This tag is what the casts back to ParticleEmitter elsewhere depend on.
    clone->particleType = Particle::Emitter;
    mActiveParticles.push_back(clone);
    mActiveEmittedEmitters.push_back(clone);
    clone->_notifyOwner(this);
    return clone;
}

// The free lists are refilled while the active lists are still whole, and the renderer is told
// before the particles leave the list.
void ParticleSystem::clear() {
    addActiveEmittedEmittersToFreeList();
    for (Particle* p : mActiveParticles)
        if (p->particleType == Particle::Visual) mFreeParticles.push_back(p);
    if (mRenderer) mRenderer->_notifyParticleCleared(mActiveParticles);
    mActiveParticles.clear();
    mActiveEmittedEmitters.clear();
    // Drops leftover step time, so the restarted system begins with a full interval.
    mUpdateRemainTime = 0;
}

// ---- emitted emitters ----------------------------------------------------------------

ParticleSystem::FreeEmittedEmitterList* ParticleSystem::findFreeEmittedEmitter(const String& name) {
    // Uses find so that asking for an unknown name does not create an empty list.
    auto it = mFreeEmittedEmitters.find(name);
    return it == mFreeEmittedEmitters.end() ? nullptr : &it->second;
}

size_t ParticleSystem::getNumPooledEmittedEmitters() const {
    size_t n = 0;
    for (const auto& entry : mEmittedEmitterPool) n += entry.second.size();
    return n;
}

// Fills the pool on first use and tops it up when the wanted size has grown. The flag covers
// systems where no emitter emits another: their pool stays empty, and without the flag the
// emitters would be scanned again on each update.
void ParticleSystem::initialiseEmittedEmitters() {
    if (!mEmittedEmitterPool.empty()) {
        if (getNumPooledEmittedEmitters() < mEmittedEmitterPoolSize) {
            increaseEmittedEmitterPool(mEmittedEmitterPoolSize);
            addFreeEmittedEmitters();
        }
    } else if (!mEmittedEmitterPoolInitialised) {
        initialiseEmittedEmitterPool();
        if (mEmittedEmitterPoolSize > 0 && !mEmittedEmitterPool.empty()) {
            increaseEmittedEmitterPool(mEmittedEmitterPoolSize);
            addFreeEmittedEmitters();
        }
    }
}

void ParticleSystem::initialiseEmittedEmitterPool() {
    if (mEmittedEmitterPoolInitialised) return;
    for (ParticleEmitter* e : mEmitters) {
        // The bare index expression is there for its side effect: it creates an empty clone list
        // under that name.
        if (!e->getEmittedEmitter().empty()) mEmittedEmitterPool[e->getEmittedEmitter()];
    }
    for (ParticleEmitter* e : mEmitters) {
        bool emitted = false;
        // Unnamed emitters are left out because an emitter that emits nothing has an empty emitted
        // name, which would match them.
        if (!e->getName().empty()) {
            for (ParticleEmitter* other : mEmitters)
                if (other->getEmittedEmitter() == e->getName()) emitted = true;
        }
        e->setEmitted(emitted);
    }
    mEmittedEmitterPoolInitialised = true;
}

void ParticleSystem::increaseEmittedEmitterPool(size_t size) {
    if (mEmittedEmitterPool.empty()) return;
    // The size is shared evenly and rounded down: 10 clones for 3 names make 3 each. The check
    // above rules out a division by zero.
    const size_t perName = size / mEmittedEmitterPool.size();
    for (auto& entry : mEmittedEmitterPool) {
        const String& name = entry.first;
        std::vector<ParticleEmitter*>& clones = entry.second;
        for (ParticleEmitter* templ : mEmitters) {
            if (templ->getName() != name) continue;
            // Counts what is already there, so a second call with the same size adds nothing. If
            // two emitters share a name, the first fills the share.
            while (clones.size() < perName) {
                ParticleEmitter* clone = ParticleSystemManager::getSingleton()._createEmitter(templ->getType(), this);
                templ->copyParametersTo(clone);
                clone->setEmitted(templ->isEmitted());
                // A clone that repeats waits for its repeat delay before its first burst.
                if (clone->getDuration() > 0 && (clone->getRepeatDelay() > 0 || clone->getMinRepeatDelay() > 0 ||
                                                 clone->getMaxRepeatDelay() > 0))
                    clone->setEnabled(false);
                clones.push_back(clone);
                // Remembered apart from the pool so that addFreeEmittedEmitters can tell new
                // clones from those already listed or in use.
                mNewClones.push_back(clone);
            }
        }
    }
}

// Must follow increaseEmittedEmitterPool; until it runs, the new clones exist but
// createEmitterParticle cannot find them.
void ParticleSystem::addFreeEmittedEmitters() {
    // Only the clones made since the last call: listing a clone twice would hand it out twice.
    for (ParticleEmitter* clone : mNewClones) mFreeEmittedEmitters[clone->getName()].push_back(clone);
    mNewClones.clear();
}

// Leaves the active lists as they are, so the caller must clear them next, as clear() does;
// otherwise a clone would be free and active at once.
void ParticleSystem::addActiveEmittedEmittersToFreeList() {
    for (ParticleEmitter* clone : mActiveEmittedEmitters)
        if (FreeEmittedEmitterList* fee = findFreeEmittedEmitter(clone->getName())) fee->push_back(clone);
}

void ParticleSystem::removeAllEmittedEmitters() {
    // Live clones first leave the particle list, so that nothing points at them once destroyed.
    if (!mActiveEmittedEmitters.empty()) {
        size_t kept = 0;
        for (Particle* p : mActiveParticles) {
            if (p->particleType == Particle::Emitter) {
                if (mRenderer) mRenderer->_notifyParticleExpired(p);
            } else {
                mActiveParticles[kept++] = p;
            }
        }
        mActiveParticles.resize(kept);
        mActiveEmittedEmitters.clear();
    }
    ParticleSystemManager* mgr = ParticleSystemManager::getSingletonPtr();
    for (auto& entry : mEmittedEmitterPool)
        for (ParticleEmitter* clone : entry.second)
            if (mgr) mgr->_destroyEmitter(clone);
    // The pool is the owning list; the free list and the new list merely point at the same clones
    // and have to be emptied with it.
    mEmittedEmitterPool.clear();
    mFreeEmittedEmitters.clear();
    mNewClones.clear();
}

// To be called when emitters or their emitted names change. The pool must be emptied as well as
// the flag reset, since initialiseEmittedEmitters rebuilds names and flags only when both hold.
void ParticleSystem::_notifyReorganiseEmittedEmitterData() {
    removeAllEmittedEmitters();
    mEmittedEmitterPoolInitialised = false;
}

// ---- bounds and sorting --------------------------------------------------------------

void ParticleSystem::_updateBounds() {
    if (!mParentNode || !(mBoundsAutoUpdate || mBoundsUpdateTime > 0)) return;
    if (mActiveParticles.empty()) {
        // With timed bounds an empty system keeps its last box.
        if (mBoundsAutoUpdate) mWorldAABB.setNull();
    } else {
        Vector3 min, max;
        // Timed bounds grow from the box so far, while automatic bounds start afresh and can
        // shrink.
        if (!mBoundsAutoUpdate && mWorldAABB.isFinite()) {
            min = mWorldAABB.getMinimum();
            max = mWorldAABB.getMaximum();
        } else {
            const Real inf = std::numeric_limits<Real>::infinity();
            min = Vector3(inf, inf, inf);
            max = Vector3(-inf, -inf, -inf);
        }
        if (mGatheredBounds) {
            min.makeFloor(mGatheredMin);
            max.makeCeil(mGatheredMax);
        } else {
            const Real defaultHalf = 0.5f * std::max(mDefaultWidth, mDefaultHeight);
            for (const Particle* p : mActiveParticles) {
                const Real half =
                    p->hasOwnDimensions() ? 0.5f * std::max(p->getOwnWidth(), p->getOwnHeight()) : defaultHalf;
                const Vector3 pad(half, half, half);
                min.makeFloor(p->position - pad);
                max.makeCeil(p->position + pad);
            }
        }
        // Particles with no finite position (or a negative size) leave nothing to enclose.
        if (min.x <= max.x && min.y <= max.y && min.z <= max.z && std::isfinite(min.x) && std::isfinite(min.y) &&
            std::isfinite(min.z) && std::isfinite(max.x) && std::isfinite(max.y) && std::isfinite(max.z))
            mWorldAABB.setExtents(min, max);
        else if (mBoundsAutoUpdate)
            mWorldAABB.setNull();
    }
    // Local particles are already relative to the node, so their box merges as it is. Otherwise a
    // copy is taken into node space and mWorldAABB stays in world space. Either way mAABB is only
    // merged into here and does not shrink.
    if (mLocalSpace) {
        mAABB.merge(mWorldAABB);
    } else {
        AxisAlignedBox local(mWorldAABB);
        local.transformAffine(mParentNode->_getFullTransform().inverseAffine());
        mAABB.merge(local);
    }
    mBoundingRadius = Math::boundingRadiusFromAABB(mAABB);
    mParentNode->needUpdate();
}

// Sorts by a negated depth, so particles farther from the camera get smaller keys.
void ParticleSystem::_sortParticles(Camera* cam) {
    if (!mRenderer || !cam) return;
    if (mRenderer->_getSortMode() == SM_DIRECTION) {
        Vector3 camDir = cam->getDerivedDirection();
        // A direction has no position, so only the node's rotation is undone.
        if (mLocalSpace && mParentNode) camDir = mParentNode->_getDerivedOrientation().Inverse() * camDir;
        mRadixSorter.sort(mActiveParticles, [camDir](Particle* p) { return -camDir.dotProduct(p->position); });
    } else {
        Vector3 camPos = cam->getDerivedPosition();
        if (mLocalSpace && mParentNode) {
            // Bringing the camera into the node's space once spares transforming every particle.
            camPos = mParentNode->_getDerivedOrientation().Inverse() * (camPos - mParentNode->_getDerivedPosition());
            const Vector3& scale = mParentNode->_getDerivedScale();
            camPos = Vector3(scale.x != 0 ? camPos.x / scale.x : 0, scale.y != 0 ? camPos.y / scale.y : 0,
                             scale.z != 0 ? camPos.z / scale.z : 0);
        }
        // Squared distance gives the same order without a square root: distances 3 and 5 become
        // keys -9 and -25.
        mRadixSorter.sort(mActiveParticles,
                          [camPos](Particle* p) { return -(p->position - camPos).squaredLength(); });
    }
}

} // namespace Zorv
