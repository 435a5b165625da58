/*
 * Decides how many particles an emitter releases, where in its shape they start and what size,
 * speed and life they get. The concrete emitters only draw a point in units of the half axes;
 * EffectEmitter::_initParticle scales it by the extents, places it in the emitter's frame and
 * fills in the rest of the particle. _requestEmissionCount takes its count either from the base's
 * steady rate or from a burst clock that carries over between calls. The emitters share one set of
 * parameter commands, and each constructor registers the ones its shape needs.
 */
#include "ZorvEffectEmitters.h"

#include <algorithm>
#include <cmath>

#include "ZorvEffectParams.h"
#include "ZorvMath.h"

namespace Zorv {
namespace Effects {

namespace {

typedef ParamCmd<EffectEmitter> Cmd;

// These commands hold no emitter state, so one set serves every emitter; their static lifetime
// keeps the pointers handed to the dictionaries valid.
Cmd msStartDelayCmd([](const EffectEmitter& e) { return SC::toString(e.getStartTime()); },
                    [](EffectEmitter& e, const String& v) { e.setStartTime(SC::parseReal(v)); });
Cmd msEnabledCmd([](const EffectEmitter& e) { return SC::toString(e.getEnabled()); },
                 [](EffectEmitter& e, const String& v) { e.setEnabled(SC::parseBool(v, true)); });
// Sets one end of the range and passes the other through unchanged. Nothing is ordered here, so
// size_min may exceed size_max while a script is being read; _initParticle settles that.
Cmd msSizeMinCmd([](const EffectEmitter& e) { return SC::toString(e.getSizeMin()); },
                 [](EffectEmitter& e, const String& v) { e.setSizeRange(SC::parseReal(v), e.getSizeMax()); });
Cmd msSizeMaxCmd([](const EffectEmitter& e) { return SC::toString(e.getSizeMax()); },
                 [](EffectEmitter& e, const String& v) { e.setSizeRange(e.getSizeMin(), SC::parseReal(v)); });
Cmd msBurstCountCmd([](const EffectEmitter& e) { return SC::toString(e.getBurstCount()); },
                    [](EffectEmitter& e, const String& v) { e.setBurstCount(SC::parseUnsignedInt(v)); });
Cmd msBurstIntervalCmd([](const EffectEmitter& e) { return SC::toString(e.getBurstInterval()); },
                       [](EffectEmitter& e, const String& v) { e.setBurstInterval(SC::parseReal(v)); });
Cmd msWidthCmd([](const EffectEmitter& e) { return SC::toString(e.getWidth()); },
               [](EffectEmitter& e, const String& v) { e.setWidth(SC::parseReal(v)); });
Cmd msHeightCmd([](const EffectEmitter& e) { return SC::toString(e.getHeight()); },
                [](EffectEmitter& e, const String& v) { e.setHeight(SC::parseReal(v)); });
Cmd msDepthCmd([](const EffectEmitter& e) { return SC::toString(e.getDepth()); },
               [](EffectEmitter& e, const String& v) { e.setDepth(SC::parseReal(v)); });
Cmd msInnerFractionCmd([](const EffectEmitter& e) { return SC::toString(e.getInnerFraction()); },
                       [](EffectEmitter& e, const String& v) { e.setInnerFraction(SC::parseReal(v)); });

Real symmetric() { return Math::SymmetricRandom(); }

// A uniform point of the unit disc.
void unitDisc(Real innerFraction, Real& x, Real& y) {
    // Area grows with the square of the radius, so the draw is made between inner² and 1 and then
    // rooted; a plain draw of r would crowd the centre. With inner 0.5 and a draw of 0.5, r is
    // sqrt(0.25 + 0.375), about 0.79.
    const Real inner2 = innerFraction * innerFraction;
    const Real r = std::sqrt(inner2 + Math::UnitRandom() * (1 - inner2));
    const Real a = Math::UnitRandom() * Math::TWO_PI;
    x = r * std::cos(a);
    y = r * std::sin(a);
}

// A uniform direction.
Vector3 unitSphereSurface() {
    // Equal steps of z cut equal areas from a sphere, so a uniform height and a uniform angle give
    // a uniform direction. For z = 0.6 the circle at that height has radius 0.8.
    const Real z = symmetric();
    const Real a = Math::UnitRandom() * Math::TWO_PI;
    // The max keeps a rounding error near the poles from handing sqrt a negative number.
    const Real r = std::sqrt(std::max(Real(0), 1 - z * z));
    return Vector3(r * std::cos(a), r * std::sin(a), z);
}

// A uniform point of the unit ball between radius `inner` and 1.
Vector3 unitBall(Real inner) {
    // Volume grows with the cube of the radius, hence the cube root. With inner 0.5 and a draw of
    // 0.5, r is cbrt(0.125 + 0.4375), about 0.83.
    const Real inner3 = inner * inner * inner;
    const Real r = std::cbrt(inner3 + Math::UnitRandom() * (1 - inner3));
    return unitSphereSurface() * std::min(r, Real(1));
}

} // namespace

EffectEmitter::EffectEmitter(ParticleSystem* psys, const String& type) : ParticleEmitter(psys) { mType = type; }

// Adds nothing when createParamDictionary returns false. The two flags keep parameters that a
// shape does not read out of its dictionary.
void EffectEmitter::initParameters(const String& dictName, bool withSize, bool withInnerFraction) {
    if (!createParamDictionary(dictName)) return;
    addBaseParameters();
    ParamDictionary* dict = getParamDictionary();
    dict->addParameter(ParameterDef("start_delay", "Seconds before the emitter starts.", PARAM_TYPE_REAL),
                       &msStartDelayCmd);
    dict->addParameter(ParameterDef("enabled", "Whether the emitter emits.", PARAM_TYPE_BOOL), &msEnabledCmd);
    dict->addParameter(
        ParameterDef("size_min", "The smallest size of emitted particles (0: the system's size).", PARAM_TYPE_REAL),
        &msSizeMinCmd);
    dict->addParameter(
        ParameterDef("size_max", "The largest size of emitted particles (0: the system's size).", PARAM_TYPE_REAL),
        &msSizeMaxCmd);
    dict->addParameter(ParameterDef("burst_count", "Particles emitted at once per burst (0: steady emission).",
                                    PARAM_TYPE_UNSIGNED_INT),
                       &msBurstCountCmd);
    dict->addParameter(ParameterDef("burst_interval", "Seconds between bursts.", PARAM_TYPE_REAL),
                       &msBurstIntervalCmd);
    if (withSize) {
        dict->addParameter(ParameterDef("width", "Extent across the direction, along up x direction.", PARAM_TYPE_REAL),
                           &msWidthCmd);
        dict->addParameter(ParameterDef("height", "Extent along the up vector.", PARAM_TYPE_REAL), &msHeightCmd);
        dict->addParameter(ParameterDef("depth", "Extent along the direction.", PARAM_TYPE_REAL), &msDepthCmd);
    }
    if (withInnerFraction)
        dict->addParameter(
            ParameterDef("inner_fraction", "The hollow inside as a fraction of the size (0 to 1).", PARAM_TYPE_REAL),
            &msInnerFractionCmd);
}

// The stored value stays as it was set, so the getter returns it unclamped; only the shapes read
// it through here. NaN and infinities count as 0, a shape without a hollow.
Real EffectEmitter::innerFraction() const {
    return std::isfinite(mInnerFraction) ? std::min(std::max(mInnerFraction, Real(0)), Real(1)) : 0;
}

unsigned short EffectEmitter::_requestEmissionCount(Real timeElapsed) {
    if (mBurstCount == 0) return genConstantEmissionCount(timeElapsed);
    // The on/off cycle (start delay, duration, repeat delay) runs as for steady emission; only
    // the count comes from the bursts.
    const bool enabled = getEnabled();
    // The rate is zeroed only for this call, so that the base advances its cycle without steady
    // particles of its own, and is then put back for the getter and for a later return to steady
    // emission.
    const Real rate = mEmissionRate;
    mEmissionRate = 0;
    genConstantEmissionCount(timeElapsed);
    mEmissionRate = rate;
    // Clearing the flag makes the next switch-on start with a burst again.
    if (!enabled) {
        mWasEnabled = false;
        return 0;
    }
    if (!mWasEnabled) {
        mWasEnabled = true;
        mBurstClock = mBurstInterval; // the first burst comes at once
    }
    // Without a usable interval there is nothing to divide by, so each call while enabled emits
    // one whole burst.
    if (!(mBurstInterval > 0) || !std::isfinite(mBurstInterval)) return static_cast<unsigned short>(std::min(mBurstCount, 65535u));
    if (std::isfinite(timeElapsed) && timeElapsed > 0) mBurstClock += timeElapsed;
    // Whole intervals become bursts and the remainder stays on the clock, so long steps lose none.
    // With interval 1 and count 20, a first step of 0.25 s makes the clock 1.25: one burst, 20
    // particles, 0.25 left. A step of 2 s then gives two bursts, 40 particles.
    const Real bursts = std::floor(mBurstClock / mBurstInterval);
    mBurstClock -= bursts * mBurstInterval;
    // The product is taken in double and capped before the cast, as a larger count would not fit
    // the unsigned short.
    const double count = double(bursts) * double(mBurstCount);
    return static_cast<unsigned short>(std::min(count, 65535.0));
}

void EffectEmitter::_initParticle(Particle* p) {
    ParticleEmitter::_initParticle(p);
    const Vector3 s = genShapePoint();
    // Has length 1 when up and direction are perpendicular unit vectors; otherwise the width
    // shrinks or grows with it.
    const Vector3 widthAxis = mUp.crossProduct(mDirection);
    // The extents are full sizes and the shape point runs from -1 to 1, hence the half: a width of
    // 100 reaches 50 to either side.
    p->position = mPosition + widthAxis * (s.x * 0.5f * mSize.x) + mUp * (s.y * 0.5f * mSize.y) +
                  mDirection * (s.z * 0.5f * mSize.z);
    // The direction has to be drawn first, since the velocity call works on the same vector.
    genEmissionDirection(p->direction);
    genEmissionVelocity(p->direction);
    p->timeToLive = p->totalTimeToLive = genEmissionTTL();
    genEmissionColour(p->colour);
    // With size_max at 0 the particle keeps the dimensions it already has. A minimum at or above
    // the maximum gives the maximum, and a negative minimum counts as 0.
    if (mSizeMax > 0) {
        const Real size = mSizeMin >= mSizeMax ? mSizeMax : Math::RangeRandom(std::max(mSizeMin, Real(0)), mSizeMax);
        p->setDimensions(size, size);
    }
}

PointEmitter::PointEmitter(ParticleSystem* psys) : EffectEmitter(psys, "point") {
    initParameters("PointEmitter", false, false);
}

BoxEmitter::BoxEmitter(ParticleSystem* psys) : EffectEmitter(psys, "box") { initParameters("BoxEmitter", true, false); }

Vector3 BoxEmitter::genShapePoint() { return Vector3(symmetric(), symmetric(), symmetric()); }

EllipsoidEmitter::EllipsoidEmitter(ParticleSystem* psys) : EffectEmitter(psys, "ellipsoid") {
    initParameters("EllipsoidEmitter", true, false);
}

// The unequal extents applied in _initParticle stretch this ball into the ellipsoid, and such a
// scaling keeps the points evenly spread.
Vector3 EllipsoidEmitter::genShapePoint() { return unitBall(0); }

ShellEmitter::ShellEmitter(ParticleSystem* psys) : EffectEmitter(psys, "shell") {
    initParameters("ShellEmitter", true, true);
}

Vector3 ShellEmitter::genShapePoint() { return unitBall(innerFraction()); }

CylinderEmitter::CylinderEmitter(ParticleSystem* psys) : EffectEmitter(psys, "cylinder") {
    initParameters("CylinderEmitter", true, false);
}

// The disc lies across the direction and the independent z spreads it along the depth, flat ends
// included.
Vector3 CylinderEmitter::genShapePoint() {
    Real x, y;
    unitDisc(0, x, y);
    return Vector3(x, y, symmetric());
}

DiscEmitter::DiscEmitter(ParticleSystem* psys) : EffectEmitter(psys, "disc") {
    initParameters("DiscEmitter", true, true);
}

// z stays 0, so the ring is flat whatever the depth.
Vector3 DiscEmitter::genShapePoint() {
    Real x, y;
    unitDisc(innerFraction(), x, y);
    return Vector3(x, y, 0);
}

LineEmitter::LineEmitter(ParticleSystem* psys) : EffectEmitter(psys, "line") {
    initParameters("LineEmitter", true, false);
}

Vector3 LineEmitter::genShapePoint() { return Vector3(symmetric(), 0, 0); }

} // namespace Effects
} // namespace Zorv
