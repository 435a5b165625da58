// The affectors of the effects plug-in. Points, planes and axes are in the particles' space:
// world space, or the system's node space when the system keeps its particles local.
#ifndef ZORV_EFFECTAFFECTORS_H
#define ZORV_EFFECTAFFECTORS_H

#include <vector>

#include "ZorvColourValue.h"
#include "ZorvMath.h"
#include "ZorvParticleAffector.h"
#include "ZorvVector3.h"

namespace Zorv {
namespace Effects {

/// Accelerates particles ("add"), or pulls their velocity towards the vector ("blend", closing
/// 1 − e⁻¹ of the gap per second whatever the frame rate).
class ForceAffector : public ParticleAffector {
public:
    enum Mode { MODE_ADD = 0, MODE_BLEND = 1 };
    explicit ForceAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Vector3 acceleration{0, -100, 0};
    Mode mode = MODE_ADD;
};

/// Adds "rate" (r g b a per second) to the colour, kept within 0 and 1.
class ColourFadeAffector : public ParticleAffector {
public:
    explicit ColourFadeAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    ColourValue rate{-0.5f, -0.5f, -0.5f, 0};
};

/// Fades at "rate_early" while a particle has more than "switch_at" seconds to live, then at "rate_late".
class ColourFadeTwoStageAffector : public ParticleAffector {
public:
    explicit ColourFadeTwoStageAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    ColourValue rateEarly{-0.5f, -0.5f, -0.5f, 0};
    ColourValue rateLate{-0.5f, -0.5f, -0.5f, 0};
    Real switchAt = 1;
};

/// Up to eight colours at fractions of a particle's life (0 at birth, 1 at death), interpolated;
/// a key whose time lies outside [0, 1] is unused.
class ColourKeysAffector : public ParticleAffector {
public:
    static const int MAX_KEYS = 8;
    explicit ColourKeysAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;
    void _initParticle(Particle* p) override;

    Real keyTime[MAX_KEYS];
    ColourValue keyColour[MAX_KEYS];

private:
    ColourValue colourAt(Real lifeFraction) const;
};

/// Colours particles from the first row of the image "ramp_image": left at birth, right at death.
class ColourRampAffector : public ParticleAffector {
public:
    explicit ColourRampAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;
    void _initParticle(Particle* p) override;

    void setRampImage(const String& name);
    const String& getRampImage() const { return mImageName; }

private:
    ColourValue colourAt(Real lifeFraction) const;
    String mImageName;
    std::vector<ColourValue> mRamp;
};

/// Grows (or shrinks) particles by "growth" units per second, never below 0.
class ScaleAffector : public ParticleAffector {
public:
    explicit ScaleAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Real growth = 1;
};

/// Gives new particles a random rotation and spin speed, and turns them by it.
class SpinAffector : public ParticleAffector {
public:
    explicit SpinAffector(ParticleSystem* psys);
    void _initParticle(Particle* p) override;
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Radian startAngleMin{0}, startAngleMax{0};
    Radian spinMin{0}, spinMax{0};
};

/// Each step, nudges the velocity of a random "fraction" of the particles by up to "strength"
/// units per second in a random direction, optionally keeping their speed.
class JitterAffector : public ParticleAffector {
public:
    explicit JitterAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Real strength = 10;
    Real fraction = 1;
    bool preserveSpeed = false;
};

/// Bounces particles off the plane through "point" with "normal"; "restitution" scales the
/// velocity across the plane (1 keeps it, 0 stops it).
class BouncePlaneAffector : public ParticleAffector {
public:
    explicit BouncePlaneAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Vector3 point = Vector3::ZERO;
    Vector3 normal = Vector3::UNIT_Y;
    Real restitution = 1;
};

/// Accelerates particles towards "centre" by "strength" / distance^"falloff" (negative strength repels).
class AttractAffector : public ParticleAffector {
public:
    explicit AttractAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Vector3 centre = Vector3::ZERO;
    Real strength = 100;
    Real falloff = 0;
};

/// Turns every particle's velocity about "axis" at "angular_speed" (angle units per second).
class SwirlAffector : public ParticleAffector {
public:
    explicit SwirlAffector(ParticleSystem* psys);
    void _applyToParticles(ParticleSystem* system, Real t) override;

    Vector3 axis = Vector3::UNIT_Y;
    Radian angularSpeed{Math::HALF_PI};
};

} // namespace Effects
} // namespace Zorv

#endif
