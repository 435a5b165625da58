/**
 * @file ZorvParticleEmitter.h
 * @brief The base of every particle emitter, and the factory interface plug-ins implement.
 */
#ifndef ZORV_PARTICLEEMITTER_H
#define ZORV_PARTICLEEMITTER_H

#include "ZorvPrerequisites.h"

#include "ZorvParticle.h"
#include "ZorvStringInterface.h"

#include <vector>

namespace Zorv {

class ParticleSystem;

/**
 * @brief Creates particles for a system: how many per step, and where, how fast, how long lived
 * and in which colour each one starts.
 *
 * An emitter is also a `Particle`, so that clones of it can live in a system's particle lists as
 * emitter particles (see "emit_emitter"). Concrete emitters come from plug-ins; all of their
 * state is parameters, so that copying parameters copies an emitter.
 */
class ZORV_EXPORT ParticleEmitter : public StringInterface, public Particle {
public:
    explicit ParticleEmitter(ParticleSystem* psys);
    virtual ~ParticleEmitter();

    /// A direction within the emitter's angle of its direction.
    virtual void genEmissionDirection(Vector3& destVector);
    /// Scales `destVector` by a speed from the speed range.
    virtual void genEmissionVelocity(Vector3& destVector);
    /// A time to live from the range.
    virtual Real genEmissionTTL();
    /// A colour from the colour range.
    virtual void genEmissionColour(ColourValue& destColour);
    /// The count for `timeElapsed` at the emission rate, carrying fractions between calls.
    virtual unsigned short genConstantEmissionCount(Real timeElapsed);

    /// Position relative to the system.
    virtual void setPosition(const Vector3& pos) { mPosition = pos; }
    virtual const Vector3& getPosition() const { return mPosition; }
    /// Stores `dir` normalised and recomputes the up vector.
    virtual void setDirection(const Vector3& dir);
    virtual const Vector3& getDirection() const { return mDirection; }
    const Vector3& getUp() const { return mUp; }
    virtual void setAngle(const Radian& angle) { mAngle = angle; }
    virtual const Radian& getAngle() const { return mAngle; }

    virtual void setParticleVelocity(Real speed) { mMinSpeed = mMaxSpeed = speed; }
    virtual void setParticleVelocity(Real min, Real max) {
        mMinSpeed = min;
        mMaxSpeed = max;
    }
    virtual void setMinParticleVelocity(Real min) { mMinSpeed = min; }
    virtual void setMaxParticleVelocity(Real max) { mMaxSpeed = max; }
    virtual Real getParticleVelocity() const { return mMinSpeed; }
    virtual Real getMinParticleVelocity() const { return mMinSpeed; }
    virtual Real getMaxParticleVelocity() const { return mMaxSpeed; }

    virtual void setEmissionRate(Real particlesPerSecond) { mEmissionRate = particlesPerSecond; }
    virtual Real getEmissionRate() const { return mEmissionRate; }

    virtual void setTimeToLive(Real ttl) { mMinTTL = mMaxTTL = ttl; }
    virtual void setTimeToLive(Real minTtl, Real maxTtl) {
        mMinTTL = minTtl;
        mMaxTTL = maxTtl;
    }
    virtual void setMinTimeToLive(Real min) { mMinTTL = min; }
    virtual void setMaxTimeToLive(Real max) { mMaxTTL = max; }
    virtual Real getTimeToLive() const { return mMinTTL; }
    virtual Real getMinTimeToLive() const { return mMinTTL; }
    virtual Real getMaxTimeToLive() const { return mMaxTTL; }

    virtual void setColour(const ColourValue& c) { mColourRangeStart = mColourRangeEnd = c; }
    virtual void setColour(const ColourValue& start, const ColourValue& end) {
        mColourRangeStart = start;
        mColourRangeEnd = end;
    }
    virtual void setColourRangeStart(const ColourValue& c) { mColourRangeStart = c; }
    virtual void setColourRangeEnd(const ColourValue& c) { mColourRangeEnd = c; }
    virtual const ColourValue& getColour() const { return mColourRangeStart; }
    virtual const ColourValue& getColourRangeStart() const { return mColourRangeStart; }
    virtual const ColourValue& getColourRangeEnd() const { return mColourRangeEnd; }

    /// How many particles to emit for this step.
    virtual unsigned short _requestEmissionCount(Real timeElapsed) = 0;
    /// Sets up a new particle; the base clears its own dimensions.
    virtual void _initParticle(Particle* pParticle) { pParticle->resetDimensions(); }

    /// Enabling draws a new remaining duration, disabling a new remaining repeat delay.
    virtual void setEnabled(bool enabled);
    virtual bool getEnabled() const { return mEnabled; }
    /// Disables the emitter for `startTime` seconds.
    virtual void setStartTime(Real startTime);
    virtual Real getStartTime() const { return mStartTime; }

    virtual void setDuration(Real duration);
    virtual Real getDuration() const { return mDurationMin; }
    virtual void setDuration(Real min, Real max);
    virtual void setMinDuration(Real min);
    virtual void setMaxDuration(Real max);
    virtual Real getMinDuration() const { return mDurationMin; }
    virtual Real getMaxDuration() const { return mDurationMax; }

    virtual void setRepeatDelay(Real duration);
    virtual Real getRepeatDelay() const { return mRepeatDelayMin; }
    virtual void setRepeatDelay(Real min, Real max);
    virtual void setMinRepeatDelay(Real min);
    virtual void setMaxRepeatDelay(Real max);
    virtual Real getMinRepeatDelay() const { return mRepeatDelayMin; }
    virtual Real getMaxRepeatDelay() const { return mRepeatDelayMax; }

    virtual void setName(const String& newName) { mName = newName; }
    const String& getName() const { return mName; }
    /// Names the emitter whose clones this one emits instead of visual particles.
    virtual void setEmittedEmitter(const String& emittedEmitter) { mEmittedEmitter = emittedEmitter; }
    const String& getEmittedEmitter() const { return mEmittedEmitter; }
    /// Whether this emitter only serves as the template of emitted clones.
    virtual bool isEmitted() const { return mEmitted; }
    virtual void setEmitted(bool emitted) { mEmitted = emitted; }

    const String& getType() const { return mType; }
    ParticleSystem* getParentSystem() const { return mParent; }

protected:
    /// Adds the parameters every emitter has to this emitter's dictionary.
    void addBaseParameters();
    void initDurationRepeat();

    ParticleSystem* mParent;
    Vector3 mPosition = Vector3::ZERO;
    Vector3 mDirection = Vector3::UNIT_X;
    Vector3 mUp;
    Radian mAngle{0};
    Real mEmissionRate = 10;
    Real mMinSpeed = 1, mMaxSpeed = 1;
    Real mMinTTL = 5, mMaxTTL = 5;
    ColourValue mColourRangeStart = ColourValue::White;
    ColourValue mColourRangeEnd = ColourValue::White;
    bool mEnabled = true;
    Real mStartTime = 0;
    Real mDurationMin = 0, mDurationMax = 0, mDurationRemain = 0;
    Real mRepeatDelayMin = 0, mRepeatDelayMax = 0, mRepeatDelayRemain = 0;
    Real mRemainder = 0;
    String mName;
    String mEmittedEmitter;
    bool mEmitted = false;
    String mType;
};

/**
 * @brief Makes emitters of one type; plug-ins register one per type with
 * `ParticleSystemManager::addEmitterFactory`.
 *
 * Keeps the emitters it made and deletes those still alive when it is destroyed.
 */
class ZORV_EXPORT ParticleEmitterFactory {
public:
    ParticleEmitterFactory() {}
    virtual ~ParticleEmitterFactory();
    ParticleEmitterFactory(const ParticleEmitterFactory&) = delete;
    ParticleEmitterFactory& operator=(const ParticleEmitterFactory&) = delete;

    /// The type name of the emitters this factory makes.
    virtual String emitterType() const = 0;
    /// A new emitter for `psys`, kept in this factory's list.
    virtual ParticleEmitter* newEmitter(ParticleSystem* psys) = 0;
    /// Deletes an emitter this factory made; any other pointer is left alone.
    virtual void destroyEmitter(ParticleEmitter* e);

protected:
    std::vector<ParticleEmitter*> mEmitters;
};

} // namespace Zorv

#endif
