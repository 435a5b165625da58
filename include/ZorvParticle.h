/**
 * @file ZorvParticle.h
 * @brief One particle of a particle system, and the base of renderer data kept per particle.
 */
#ifndef ZORV_PARTICLE_H
#define ZORV_PARTICLE_H

#include "ZorvPrerequisites.h"

#include "ZorvColourValue.h"
#include "ZorvMath.h"
#include "ZorvVector3.h"

#include <vector>

namespace Zorv {

class ParticleSystem;
class Particle;

/**
 * @brief Data a particle renderer keeps for one pool slot.
 *
 * Made by `ParticleSystemRenderer::_createVisualData` and deleted by `_destroyVisualData`.
 */
class ZORV_EXPORT ParticleVisualData {
public:
    ParticleVisualData() {}
    virtual ~ParticleVisualData() {}
};

/// The live particles of a system, in emission (or sorted) order; not owned.
typedef std::vector<Particle*> ParticleList;

/**
 * @brief One slot of a particle system's pool: a visual particle or an emitter living as one.
 *
 * Owned by its system's pool and never freed before the system; it moves between the system's
 * free and live lists. The public fields are what emitters and affectors change every step.
 */
class ZORV_EXPORT Particle {
public:
    /// What the slot is used as; the values are fixed.
    enum ParticleType : uint8 { Visual = 0, Emitter = 1 };

    Particle() {}
    // Not virtual: pool slots are deleted as particles and emitters through their own class,
    // and a smaller particle is a faster frame.
    ~Particle() {}

    /// Own size for this particle; tells the system, which tells its renderer.
    void setDimensions(Real width, Real height);
    /// Uses the system's default size again.
    void resetDimensions() { mOwnDimensions = false; }
    bool hasOwnDimensions() const { return mOwnDimensions; }
    /// Own width, meaningful only with own dimensions.
    Real getOwnWidth() const { return mWidth; }
    /// Own height, meaningful only with own dimensions.
    Real getOwnHeight() const { return mHeight; }

    /// Stores the rotation; a non-zero angle tells the system, which tells its renderer.
    void setRotation(const Radian& rad);
    const Radian& getRotation() const { return mRotation; }

    /// Set by the system whenever the slot is taken from a free list.
    void _notifyOwner(ParticleSystem* owner) { mParentSystem = owner; }
    ParticleSystem* _getOwner() const { return mParentSystem; }
    /// Set by the system from its renderer's `_createVisualData`.
    void _notifyVisualData(ParticleVisualData* vis) { mVisual = vis; }
    ParticleVisualData* getVisualData() const { return mVisual; }

    /// Position in world space, or in the system's node space when it keeps particles local.
    Vector3 position = Vector3::ZERO;
    /// Velocity in units per second; its length is the speed.
    Vector3 direction = Vector3::ZERO;
    ColourValue colour = ColourValue::White;
    /// Seconds left.
    Real timeToLive = 10;
    /// Seconds given at emission.
    Real totalTimeToLive = 10;
    /// Per second; applied by affectors.
    Radian rotationSpeed{0};
    ParticleType particleType = Visual;

protected:
    ParticleSystem* mParentSystem = nullptr;
    ParticleVisualData* mVisual = nullptr;
    bool mOwnDimensions = false;
    Real mWidth = 0;
    Real mHeight = 0;
    Radian mRotation{0};
};

} // namespace Zorv

#endif
