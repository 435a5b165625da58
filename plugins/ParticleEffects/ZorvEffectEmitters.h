// The emitters of the effects plug-in. Shapes are laid out in the emitter's frame: depth along
// its direction, height along its up vector, width along up × direction, centred on its position.
#ifndef ZORV_EFFECTEMITTERS_H
#define ZORV_EFFECTEMITTERS_H

#include "ZorvParticleEmitter.h"

namespace Zorv {
namespace Effects {

/**
 * @brief What every emitter of the plug-in adds to the base: a start delay, an enabled switch,
 * a random particle size and bursts.
 *
 * With "burst_count" above 0 the emitter emits that many particles at once every
 * "burst_interval" seconds (the first burst when it turns on) instead of at its emission rate;
 * duration, repeat delay and start delay still switch it on and off.
 */
class EffectEmitter : public ParticleEmitter {
public:
    EffectEmitter(ParticleSystem* psys, const String& type);

    unsigned short _requestEmissionCount(Real timeElapsed) override;
    /// Colour, direction, speed, time to live and size; the position is the shape's.
    void _initParticle(Particle* p) override;

    void setSizeRange(Real min, Real max) {
        mSizeMin = min;
        mSizeMax = max;
    }
    Real getSizeMin() const { return mSizeMin; }
    Real getSizeMax() const { return mSizeMax; }
    void setBurstCount(unsigned count) { mBurstCount = count; }
    unsigned getBurstCount() const { return mBurstCount; }
    void setBurstInterval(Real interval) { mBurstInterval = interval; }
    Real getBurstInterval() const { return mBurstInterval; }

    void setWidth(Real w) { mSize.x = w; }
    Real getWidth() const { return mSize.x; }
    void setHeight(Real h) { mSize.y = h; }
    Real getHeight() const { return mSize.y; }
    void setDepth(Real d) { mSize.z = d; }
    Real getDepth() const { return mSize.z; }
    void setInnerFraction(Real f) { mInnerFraction = f; }
    Real getInnerFraction() const { return mInnerFraction; }

    /// A point of the shape relative to the emitter position, in units of the half axes.
    virtual Vector3 genShapePoint() = 0;

protected:
    /// Adds the parameters of this class (and the base's) to the dictionary of `dictName`.
    void initParameters(const String& dictName, bool withSize, bool withInnerFraction);
    /// The inner fraction clamped to [0, 1].
    Real innerFraction() const;

    Real mSizeMin = 0, mSizeMax = 0;
    unsigned mBurstCount = 0;
    Real mBurstInterval = 1;
    Real mBurstClock = 0;
    bool mWasEnabled = false;
    Vector3 mSize{100, 100, 100};
    Real mInnerFraction = 0.5f;
};

/// Emits from its position.
class PointEmitter : public EffectEmitter {
public:
    explicit PointEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override { return Vector3::ZERO; }
};

/// Emits from anywhere inside a box of width, height and depth.
class BoxEmitter : public EffectEmitter {
public:
    explicit BoxEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override;
};

/// Emits from anywhere inside the ellipsoid that fits the box.
class EllipsoidEmitter : public EffectEmitter {
public:
    explicit EllipsoidEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override;
};

/// Emits from between the ellipsoid and its copy scaled by "inner_fraction".
class ShellEmitter : public EffectEmitter {
public:
    explicit ShellEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override;
};

/// Emits from inside a cylinder whose axis runs along the direction (depth).
class CylinderEmitter : public EffectEmitter {
public:
    explicit CylinderEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override;
};

/// Emits from a flat elliptic ring across the direction, between "inner_fraction" and the rim.
class DiscEmitter : public EffectEmitter {
public:
    explicit DiscEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override;
};

/// Emits from a segment of "width" along up × direction.
class LineEmitter : public EffectEmitter {
public:
    explicit LineEmitter(ParticleSystem* psys);
    Vector3 genShapePoint() override;
};

} // namespace Effects
} // namespace Zorv

#endif
