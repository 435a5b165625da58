/**
 * @file ZorvParticleAffector.h
 * @brief The base of every particle affector, and the factory interface plug-ins implement.
 */
#ifndef ZORV_PARTICLEAFFECTOR_H
#define ZORV_PARTICLEAFFECTOR_H

#include "ZorvPrerequisites.h"

#include "ZorvStringInterface.h"

#include <vector>

namespace Zorv {

class Particle;
class ParticleSystem;

/**
 * @brief Changes the live particles of a system once per update step (forces, colour changes,
 * collisions...).
 *
 * Concrete affectors come from plug-ins; all of their state is parameters, so that copying
 * parameters copies an affector.
 */
class ZORV_EXPORT ParticleAffector : public StringInterface {
public:
    explicit ParticleAffector(ParticleSystem* parent) : mParent(parent) {}
    virtual ~ParticleAffector();

    /// Called for every newly emitted particle; the base does nothing.
    virtual void _initParticle(Particle*) {}
    /// Called once per update step with the step's time.
    virtual void _applyToParticles(ParticleSystem* pSystem, Real timeElapsed) = 0;

    const String& getType() const { return mType; }
    ParticleSystem* getParentSystem() const { return mParent; }

protected:
    String mType;
    ParticleSystem* mParent;
};

/**
 * @brief Makes affectors of one type; plug-ins register one per type with
 * `ParticleSystemManager::addAffectorFactory`.
 *
 * Keeps the affectors it made and deletes those still alive when it is destroyed.
 */
class ZORV_EXPORT ParticleAffectorFactory {
public:
    ParticleAffectorFactory() {}
    virtual ~ParticleAffectorFactory();
    ParticleAffectorFactory(const ParticleAffectorFactory&) = delete;
    ParticleAffectorFactory& operator=(const ParticleAffectorFactory&) = delete;

    /// The type name of the affectors this factory makes.
    virtual String affectorType() const = 0;
    /// A new affector for `psys`, kept in this factory's list.
    virtual ParticleAffector* newAffector(ParticleSystem* psys) = 0;
    /// Deletes an affector this factory made; any other pointer is left alone.
    virtual void destroyAffector(ParticleAffector* e);

protected:
    std::vector<ParticleAffector*> mAffectors;
};

} // namespace Zorv

#endif
