/*
 * Changes the live particles of a system at each time step: their velocity, colour, size and
 * rotation, and at a bounce their position. The command objects at the top turn parameter text
 * into affector fields and back, and each constructor sets a type name and enters its commands in
 * a parameter dictionary. After that, `_applyToParticles` walks the active particles with the step
 * length `t`, and `_initParticle`, where an affector has one, sets the starting state of a single
 * particle. Most affectors add a rate times `t` to what a particle already has, while the key and
 * ramp affectors work out the colour from the share of life used up and overwrite it. What differs
 * between particles is kept in the particles themselves, so one affector object serves the whole
 * system.
 */
#include "ZorvEffectAffectors.h"

#include <algorithm>
#include <cmath>

#include "ZorvEffectParams.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvParticle.h"
#include "ZorvParticleSystem.h"
#include "ZorvQuaternion.h"

namespace Zorv {
namespace Effects {

namespace {

// Returns the share of the life that has passed, 0 at birth and 1 at the end: with a total of 4 s
// and 3 s left it is 1 - 3/4 = 0.25. The result is clamped because the colour lookups below expect
// 0 to 1.
Real lifeFraction(const Particle* p) {
    // A total of zero counts as the end of the life and avoids the division; written as a
    // negation, the test also catches NaN.
    if (!(p->totalTimeToLive > 0)) return 1;
    return std::min(std::max(1 - p->timeToLive / p->totalTimeToLive, Real(0)), Real(1));
}

// Writing and reading both go through the current angle units, so a value survives the round trip,
// while the fields hold radians. With degrees in use, "90" is stored as about 1.5708.
String angleText(const Radian& r) { return SC::toString(r.valueAngleUnits()); }
Radian parseAngle(const String& v) { return Radian(Angle(SC::parseReal(v))); }

// ---- parameter tables ---------------------------------------------------------------------

ParamCmd<ForceAffector> msAccelerationCmd(
    [](const ForceAffector& a) { return SC::toString(a.acceleration); },
    [](ForceAffector& a, const String& v) { a.acceleration = SC::parseVector3(v); });
ParamCmd<ForceAffector> msModeCmd(
    [](const ForceAffector& a) { return String(a.mode == ForceAffector::MODE_ADD ? "add" : "blend"); },
    [](ForceAffector& a, const String& v) {
        // The mode changes only on an exact match; other text throws and leaves the previous mode
        // in place.
        if (v == "add")
            a.mode = ForceAffector::MODE_ADD;
        else if (v == "blend")
            a.mode = ForceAffector::MODE_BLEND;
        else
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "force mode must be add or blend, not '" + v + "'",
                        "ForceAffector::setMode");
    });

ParamCmd<ColourFadeAffector> msRateCmd([](const ColourFadeAffector& a) { return SC::toString(a.rate); },
                                       [](ColourFadeAffector& a, const String& v) { a.rate = SC::parseColourValue(v); });

ParamCmd<ColourFadeTwoStageAffector> msRateEarlyCmd(
    [](const ColourFadeTwoStageAffector& a) { return SC::toString(a.rateEarly); },
    [](ColourFadeTwoStageAffector& a, const String& v) { a.rateEarly = SC::parseColourValue(v); });
ParamCmd<ColourFadeTwoStageAffector> msRateLateCmd(
    [](const ColourFadeTwoStageAffector& a) { return SC::toString(a.rateLate); },
    [](ColourFadeTwoStageAffector& a, const String& v) { a.rateLate = SC::parseColourValue(v); });
ParamCmd<ColourFadeTwoStageAffector> msSwitchAtCmd(
    [](const ColourFadeTwoStageAffector& a) { return SC::toString(a.switchAt); },
    [](ColourFadeTwoStageAffector& a, const String& v) { a.switchAt = SC::parseReal(v); });

// The key index is a template argument, so every key gets accessors of its own with the same
// signatures as the other commands, and no index has to be passed at run time.
template <int I> String getKeyTime(const ColourKeysAffector& a) { return SC::toString(a.keyTime[I]); }
// The fallback of -1 lies outside 0 to 1, which is how an unused key is marked.
template <int I> void setKeyTime(ColourKeysAffector& a, const String& v) { a.keyTime[I] = SC::parseReal(v, -1); }
template <int I> String getKeyColour(const ColourKeysAffector& a) { return SC::toString(a.keyColour[I]); }
template <int I> void setKeyColour(ColourKeysAffector& a, const String& v) { a.keyColour[I] = SC::parseColourValue(v); }
#define ZORV_KEY_CMDS(I) ParamCmd<ColourKeysAffector>(getKeyTime<I>, setKeyTime<I>)
ParamCmd<ColourKeysAffector> msKeyTimeCmds[ColourKeysAffector::MAX_KEYS] = {
    ZORV_KEY_CMDS(0), ZORV_KEY_CMDS(1), ZORV_KEY_CMDS(2), ZORV_KEY_CMDS(3),
    ZORV_KEY_CMDS(4), ZORV_KEY_CMDS(5), ZORV_KEY_CMDS(6), ZORV_KEY_CMDS(7)};
#undef ZORV_KEY_CMDS
#define ZORV_KEY_CMDS(I) ParamCmd<ColourKeysAffector>(getKeyColour<I>, setKeyColour<I>)
ParamCmd<ColourKeysAffector> msKeyColourCmds[ColourKeysAffector::MAX_KEYS] = {
    ZORV_KEY_CMDS(0), ZORV_KEY_CMDS(1), ZORV_KEY_CMDS(2), ZORV_KEY_CMDS(3),
    ZORV_KEY_CMDS(4), ZORV_KEY_CMDS(5), ZORV_KEY_CMDS(6), ZORV_KEY_CMDS(7)};
#undef ZORV_KEY_CMDS

// Goes through the setter rather than a field, since a new name also means loading the image and
// replacing the ramp.
ParamCmd<ColourRampAffector> msRampImageCmd([](const ColourRampAffector& a) { return a.getRampImage(); },
                                            [](ColourRampAffector& a, const String& v) { a.setRampImage(v); });

ParamCmd<ScaleAffector> msGrowthCmd([](const ScaleAffector& a) { return SC::toString(a.growth); },
                                    [](ScaleAffector& a, const String& v) { a.growth = SC::parseReal(v); });

ParamCmd<SpinAffector> msStartAngleMinCmd([](const SpinAffector& a) { return angleText(a.startAngleMin); },
                                          [](SpinAffector& a, const String& v) { a.startAngleMin = parseAngle(v); });
ParamCmd<SpinAffector> msStartAngleMaxCmd([](const SpinAffector& a) { return angleText(a.startAngleMax); },
                                          [](SpinAffector& a, const String& v) { a.startAngleMax = parseAngle(v); });
ParamCmd<SpinAffector> msSpinMinCmd([](const SpinAffector& a) { return angleText(a.spinMin); },
                                    [](SpinAffector& a, const String& v) { a.spinMin = parseAngle(v); });
ParamCmd<SpinAffector> msSpinMaxCmd([](const SpinAffector& a) { return angleText(a.spinMax); },
                                    [](SpinAffector& a, const String& v) { a.spinMax = parseAngle(v); });

ParamCmd<JitterAffector> msStrengthCmd([](const JitterAffector& a) { return SC::toString(a.strength); },
                                       [](JitterAffector& a, const String& v) { a.strength = SC::parseReal(v); });
ParamCmd<JitterAffector> msFractionCmd([](const JitterAffector& a) { return SC::toString(a.fraction); },
                                       [](JitterAffector& a, const String& v) { a.fraction = SC::parseReal(v); });
ParamCmd<JitterAffector> msPreserveSpeedCmd(
    [](const JitterAffector& a) { return SC::toString(a.preserveSpeed); },
    [](JitterAffector& a, const String& v) { a.preserveSpeed = SC::parseBool(v); });

ParamCmd<BouncePlaneAffector> msPointCmd([](const BouncePlaneAffector& a) { return SC::toString(a.point); },
                                         [](BouncePlaneAffector& a, const String& v) { a.point = SC::parseVector3(v); });
ParamCmd<BouncePlaneAffector> msNormalCmd(
    [](const BouncePlaneAffector& a) { return SC::toString(a.normal); },
    [](BouncePlaneAffector& a, const String& v) { a.normal = SC::parseVector3(v); });
ParamCmd<BouncePlaneAffector> msRestitutionCmd(
    [](const BouncePlaneAffector& a) { return SC::toString(a.restitution); },
    [](BouncePlaneAffector& a, const String& v) { a.restitution = SC::parseReal(v); });

ParamCmd<AttractAffector> msCentreCmd([](const AttractAffector& a) { return SC::toString(a.centre); },
                                      [](AttractAffector& a, const String& v) { a.centre = SC::parseVector3(v); });
ParamCmd<AttractAffector> msAttractStrengthCmd(
    [](const AttractAffector& a) { return SC::toString(a.strength); },
    [](AttractAffector& a, const String& v) { a.strength = SC::parseReal(v); });
ParamCmd<AttractAffector> msFalloffCmd([](const AttractAffector& a) { return SC::toString(a.falloff); },
                                       [](AttractAffector& a, const String& v) { a.falloff = SC::parseReal(v); });

ParamCmd<SwirlAffector> msAxisCmd([](const SwirlAffector& a) { return SC::toString(a.axis); },
                                  [](SwirlAffector& a, const String& v) { a.axis = SC::parseVector3(v); });
ParamCmd<SwirlAffector> msAngularSpeedCmd([](const SwirlAffector& a) { return angleText(a.angularSpeed); },
                                          [](SwirlAffector& a, const String& v) { a.angularSpeed = parseAngle(v); });

// Passes on the address of the command, so the command must outlive the dictionary entry; the ones
// used here are namespace-scope objects, not locals of a constructor.
void add(ParamDictionary* dict, const char* name, const char* description, ParameterType type, ParamCommand* cmd) {
    dict->addParameter(ParameterDef(name, description, type), cmd);
}

} // namespace

// ---- force --------------------------------------------------------------------------------

ForceAffector::ForceAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    // Set before the dictionary check, because the constructor returns early when there is no
    // dictionary to fill and the type name is needed on every instance. The other constructors
    // keep the same order.
    mType = "force";
    if (!createParamDictionary("ForceAffector")) return;
    add(getParamDictionary(), "acceleration", "The force as an acceleration in units per second squared.",
        PARAM_TYPE_VECTOR3, &msAccelerationCmd);
    add(getParamDictionary(), "mode", "add: accelerate; blend: pull the velocity towards the vector.",
        PARAM_TYPE_STRING, &msModeCmd);
}

// In add mode the vector is an acceleration, and in blend mode the same field is the velocity that
// particles are drawn towards.
void ForceAffector::_applyToParticles(ParticleSystem* system, Real t) {
    ParticleList& particles = system->_getActiveParticles();
    if (mode == MODE_ADD) {
        const Vector3 dv = acceleration * t;
        for (Particle* p : particles) p->direction += dv;
    } else {
        // The exponential makes the pull independent of how time is cut into steps: one step of 1
        // s leaves exp(-1), about 37%, of the difference, and so do two steps of 0.5 s. For `t` of
        // zero or more, `k` stays between 0 and 1, so the target is not overshot.
        const Real k = 1 - std::exp(-t);
        for (Particle* p : particles) p->direction += (acceleration - p->direction) * k;
    }
}

// ---- colour fades -------------------------------------------------------------------------

ColourFadeAffector::ColourFadeAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "colour_fade";
    if (!createParamDictionary("ColourFadeAffector")) return;
    add(getParamDictionary(), "rate", "Change of red, green, blue and alpha per second.", PARAM_TYPE_COLOURVALUE,
        &msRateCmd);
}

// The change is the same for every particle, so it is worked out once: an alpha rate of -0.5 with
// a step of 0.1 s gives -0.05.
void ColourFadeAffector::_applyToParticles(ParticleSystem* system, Real t) {
    const ColourValue d = rate * t;
    for (Particle* p : system->_getActiveParticles()) {
        p->colour += d;
        // Clamping at every step keeps the channels within 0 to 1 and stops an excess from
        // building up, so a later change in the other direction shows at once.
        p->colour.saturate();
    }
}

ColourFadeTwoStageAffector::ColourFadeTwoStageAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "colour_fade_two_stage";
    if (!createParamDictionary("ColourFadeTwoStageAffector")) return;
    ParamDictionary* dict = getParamDictionary();
    add(dict, "rate_early", "Change of colour per second while a particle is young.", PARAM_TYPE_COLOURVALUE,
        &msRateEarlyCmd);
    add(dict, "rate_late", "Change of colour per second once a particle is old.", PARAM_TYPE_COLOURVALUE,
        &msRateLateCmd);
    add(dict, "switch_at", "The time to live, in seconds, at which the late rate takes over.", PARAM_TYPE_REAL,
        &msSwitchAtCmd);
}

void ColourFadeTwoStageAffector::_applyToParticles(ParticleSystem* system, Real t) {
    const ColourValue early = rateEarly * t;
    const ColourValue late = rateLate * t;
    for (Particle* p : system->_getActiveParticles()) {
        // The comparison uses the time left, not the age: with `switchAt` at 1, a particle with
        // 1.5 s left takes the early rate, and one with exactly 1 s left the late rate. A step is
        // not split at the switch; one rate covers all of it.
        p->colour += p->timeToLive > switchAt ? early : late;
        p->colour.saturate();
    }
}

ColourKeysAffector::ColourKeysAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "colour_keys";
    // All keys start out unused, so an affector with no key times set leaves colours alone.
    for (int i = 0; i < MAX_KEYS; ++i) {
        keyTime[i] = -1;
        keyColour[i] = ColourValue::White;
    }
    if (!createParamDictionary("ColourKeysAffector")) return;
    static const char* timeNames[MAX_KEYS] = {"key_time_0", "key_time_1", "key_time_2", "key_time_3",
                                              "key_time_4", "key_time_5", "key_time_6", "key_time_7"};
    static const char* colourNames[MAX_KEYS] = {"key_colour_0", "key_colour_1", "key_colour_2", "key_colour_3",
                                                "key_colour_4", "key_colour_5", "key_colour_6", "key_colour_7"};
    for (int i = 0; i < MAX_KEYS; ++i) {
        add(getParamDictionary(), timeNames[i], "Fraction of the life (0 to 1) of this key; unused outside.",
            PARAM_TYPE_REAL, &msKeyTimeCmds[i]);
        add(getParamDictionary(), colourNames[i], "The colour of this key.", PARAM_TYPE_COLOURVALUE,
            &msKeyColourCmds[i]);
    }
}

// Finds the two used keys around `life` and blends linearly between them. With red at 0.2 and blue
// at 0.8, a life of 0.5 gives f = 0.3 / 0.6 = 0.5, halfway between the two. The keys may be set in
// any order, as they are sorted here by time.
ColourValue ColourKeysAffector::colourAt(Real life) const {
    // The used keys in time order; eight at most, so a small insertion sort per call.
    int order[MAX_KEYS];
    int n = 0;
    for (int i = 0; i < MAX_KEYS; ++i) {
        // Negating the range test makes a NaN time count as unused too.
        if (!(keyTime[i] >= 0 && keyTime[i] <= 1)) continue;
        int j = n++;
        // The strict comparison keeps keys of equal time in index order. Two keys at 0.5 therefore
        // make a hard change: the lower index applies up to 0.5 and the higher one after it.
        while (j > 0 && keyTime[order[j - 1]] > keyTime[i]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    if (n == 0) return ColourValue::White;
    // Up to the first key its colour is held; this also ensures that `life` lies beyond the first
    // key when the loop starts.
    if (life <= keyTime[order[0]]) return keyColour[order[0]];
    for (int k = 1; k < n; ++k) {
        const Real t0 = keyTime[order[k - 1]], t1 = keyTime[order[k]];
        if (life <= t1) {
            const Real f = t1 > t0 ? (life - t0) / (t1 - t0) : 1;
            return keyColour[order[k - 1]] + (keyColour[order[k]] - keyColour[order[k - 1]]) * f;
        }
    }
    // After the last key its colour is held until the end of the life.
    return keyColour[order[n - 1]];
}

// Gives a new particle its colour for life 0 straight away. With no used key it keeps the colour
// it came with, which the white returned by `colourAt` would otherwise replace.
void ColourKeysAffector::_initParticle(Particle* p) {
    for (Real t : keyTime)
        if (t >= 0 && t <= 1) {
            p->colour = colourAt(0);
            return;
        }
}

// The step length has no name because the colour depends on the life alone. Being assigned and not
// added to, it replaces whatever colour the particle had before this call.
void ColourKeysAffector::_applyToParticles(ParticleSystem* system, Real) {
    bool any = false;
    for (Real t : keyTime) any = any || (t >= 0 && t <= 1);
    if (!any) return;
    for (Particle* p : system->_getActiveParticles()) p->colour = colourAt(lifeFraction(p));
}

ColourRampAffector::ColourRampAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "colour_ramp";
    if (!createParamDictionary("ColourRampAffector")) return;
    add(getParamDictionary(), "ramp_image", "An image whose first row gives the colour over the life.",
        PARAM_TYPE_STRING, &msRampImageCmd);
}

// Replaces the ramp with the colours of the image's top row, one entry per pixel from left to
// right. An empty name removes the ramp, after which particles keep their colours.
void ColourRampAffector::setRampImage(const String& name) {
    if (name.empty()) {
        mImageName.clear();
        mRamp.clear();
        return;
    }
    // Loaded before anything changes: a missing or broken image leaves the affector as it was.
    Image img;
    // The image is looked up in the resource group of the owning system, or in "General" when the
    // affector has no parent.
    img.load(name, mParent ? mParent->getResourceGroupName() : String("General"));
    std::vector<ColourValue> ramp;
    // Caps the ramp at 4096 entries. A wider image is cut and not scaled: of 8192 pixels only the
    // left half is used.
    const size_t width = std::min<size_t>(img.getWidth(), 4096);
    ramp.reserve(width);
    for (size_t x = 0; x < width; ++x) ramp.push_back(img.getColourAt(x, 0, 0));
    // An empty ramp is refused here, before the swap, so an image name is never stored together
    // with a ramp of no entries.
    if (ramp.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "ramp image '" + name + "' has no pixels",
                    "ColourRampAffector::setRampImage");
    mRamp.swap(ramp);
    mImageName = name;
}

// Needs a ramp that is not empty, since `size() - 1` would wrap around at zero; both callers check
// this first. `life` must be within 0 to 1.
ColourValue ColourRampAffector::colourAt(Real life) const {
    // Spreads the life over the gaps between entries: with 5 entries and a life of 0.3, x is 1.2,
    // which gives entry 1 plus 20% of the way to entry 2.
    const Real x = life * Real(mRamp.size() - 1);
    const size_t i = std::min(static_cast<size_t>(x), mRamp.size() - 1);
    // At the end of the life `i` is the last entry, and the limit makes `j` the same one, so
    // nothing past the end is read. A ramp of one entry gives its colour throughout.
    const size_t j = std::min(i + 1, mRamp.size() - 1);
    return mRamp[i] + (mRamp[j] - mRamp[i]) * (x - Real(i));
}

void ColourRampAffector::_initParticle(Particle* p) {
    if (!mRamp.empty()) p->colour = colourAt(0);
}

void ColourRampAffector::_applyToParticles(ParticleSystem* system, Real) {
    if (mRamp.empty()) return;
    for (Particle* p : system->_getActiveParticles()) p->colour = colourAt(lifeFraction(p));
}

// ---- size and rotation --------------------------------------------------------------------

ScaleAffector::ScaleAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "scale";
    if (!createParamDictionary("ScaleAffector")) return;
    add(getParamDictionary(), "growth", "Change of width and height per second, in world units.", PARAM_TYPE_REAL,
        &msGrowthCmd);
}

// Growth is an amount per second, not a factor: at 20 per second a step of 0.5 s takes a width of
// 100 to 110, and a height of 10 to 20.
void ScaleAffector::_applyToParticles(ParticleSystem* system, Real t) {
    const Real d = growth * t;
    // Without growth the particles are left untouched, so those that use the system's default size
    // are not given dimensions of their own.
    if (d == 0) return;
    for (Particle* p : system->_getActiveParticles()) {
        // A particle without its own size starts from the system's default; from then on the steps
        // must build on its own size, or the growth would not add up.
        const Real w = p->hasOwnDimensions() ? p->getOwnWidth() : system->getDefaultWidth();
        const Real h = p->hasOwnDimensions() ? p->getOwnHeight() : system->getDefaultHeight();
        // Shrinking stops at zero, separately for width and height, so neither turns negative.
        p->setDimensions(std::max(w + d, Real(0)), std::max(h + d, Real(0)));
    }
}

SpinAffector::SpinAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "spin";
    if (!createParamDictionary("SpinAffector")) return;
    ParamDictionary* dict = getParamDictionary();
    add(dict, "start_angle_min", "The smallest starting rotation, in angle units.", PARAM_TYPE_REAL,
        &msStartAngleMinCmd);
    add(dict, "start_angle_max", "The largest starting rotation, in angle units.", PARAM_TYPE_REAL,
        &msStartAngleMaxCmd);
    add(dict, "spin_min", "The slowest spin, in angle units per second.", PARAM_TYPE_REAL, &msSpinMinCmd);
    add(dict, "spin_max", "The fastest spin, in angle units per second.", PARAM_TYPE_REAL, &msSpinMaxCmd);
}

// Draws the starting angle and the spin independently, once per particle. Equal limits give every
// particle the same value.
void SpinAffector::_initParticle(Particle* p) {
    p->setRotation(Radian(Math::RangeRandom(startAngleMin.valueRadians(), startAngleMax.valueRadians())));
    p->rotationSpeed = Radian(Math::RangeRandom(spinMin.valueRadians(), spinMax.valueRadians()));
}

// The speed drawn in `_initParticle` is stored in the particle, so this only adds speed times step
// to the rotation; particles without spin are skipped.
void SpinAffector::_applyToParticles(ParticleSystem* system, Real t) {
    for (Particle* p : system->_getActiveParticles())
        if (p->rotationSpeed != Radian(0)) p->setRotation(p->getRotation() + p->rotationSpeed * t);
}

// ---- motion -------------------------------------------------------------------------------

JitterAffector::JitterAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "jitter";
    if (!createParamDictionary("JitterAffector")) return;
    ParamDictionary* dict = getParamDictionary();
    add(dict, "strength", "The largest change of velocity per second.", PARAM_TYPE_REAL, &msStrengthCmd);
    add(dict, "fraction", "The share of particles nudged each step (0 to 1).", PARAM_TYPE_REAL, &msFractionCmd);
    add(dict, "preserve_speed", "Whether nudged particles keep their speed.", PARAM_TYPE_BOOL, &msPreserveSpeedCmd);
}

// `amount` bounds the nudge on each axis separately: a strength of 10 and a step of 0.1 s change
// each velocity component by at most 1.
void JitterAffector::_applyToParticles(ParticleSystem* system, Real t) {
    const Real amount = strength * t;
    for (Particle* p : system->_getActiveParticles()) {
        // The draw is made anew for each particle at every step, so different particles are nudged
        // each time. A fraction of 1 or more takes them all without drawing a number, and 0 takes
        // none.
        if (fraction < 1 && Math::UnitRandom() >= fraction) continue;
        // Measured before the nudge, as the rescaling below needs the old speed.
        const Real speed = p->direction.length();
        p->direction += Vector3(Math::SymmetricRandom(), Math::SymmetricRandom(), Math::SymmetricRandom()) * amount;
        if (preserveSpeed) {
            const Real now = p->direction.length();
            // Scaling back to the old length leaves only a change of direction, so a particle at
            // rest stays at rest. The check avoids dividing by zero when the nudge cancels the
            // velocity exactly.
            if (now > 0) p->direction *= speed / now;
        }
    }
}

BouncePlaneAffector::BouncePlaneAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "bounce_plane";
    if (!createParamDictionary("BouncePlaneAffector")) return;
    ParamDictionary* dict = getParamDictionary();
    add(dict, "point", "A point of the plane.", PARAM_TYPE_VECTOR3, &msPointCmd);
    add(dict, "normal", "The side of the plane particles stay on.", PARAM_TYPE_VECTOR3, &msNormalCmd);
    add(dict, "restitution", "The share of the speed across the plane kept by a bounce.", PARAM_TYPE_REAL,
        &msRestitutionCmd);
}

// Reflects velocities at the plane ahead of the crossing, judging by the distance a particle would
// cover in this step.
void BouncePlaneAffector::_applyToParticles(ParticleSystem* system, Real t) {
    const Real len = normal.length();
    // A normal of zero length defines no plane, so nothing bounces. Other lengths are accepted, as
    // the normal is scaled to 1 before the distances are measured.
    if (!(len > 0)) return;
    const Vector3 n = normal / len;
    for (Particle* p : system->_getActiveParticles()) {
        const Real vn = n.dotProduct(p->direction);
        // Particles moving along the plane or towards its front are left alone, even from behind
        // it, so one that has just bounced is not turned round again.
        if (vn >= 0) continue;
        const Real dist = n.dotProduct(p->position - point);
        // Bounce when this step would take the particle through (or keep it behind) the plane.
        if (dist + vn * t >= 0) continue;
        // Only the part of the velocity across the plane changes. With `vn` at -10 and a
        // restitution of 0.5, 15 is added along the normal and the particle leaves at 5; with 0 it
        // slides along the plane.
        p->direction -= n * (vn * (1 + restitution));
        // A particle already behind is put back on the plane: at a distance of -0.2 it moves 0.2
        // along the normal. One still in front keeps its position.
        if (dist < 0) p->position -= n * dist;
    }
}

AttractAffector::AttractAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "attract";
    if (!createParamDictionary("AttractAffector")) return;
    ParamDictionary* dict = getParamDictionary();
    add(dict, "centre", "The point particles are pulled towards.", PARAM_TYPE_VECTOR3, &msCentreCmd);
    add(dict, "strength", "The acceleration at distance 1 (negative pushes away).", PARAM_TYPE_REAL,
        &msAttractStrengthCmd);
    add(dict, "falloff", "The power of the distance the acceleration falls with (0: constant, 2: inverse square).",
        PARAM_TYPE_REAL, &msFalloffCmd);
}

void AttractAffector::_applyToParticles(ParticleSystem* system, Real t) {
    for (Particle* p : system->_getActiveParticles()) {
        const Vector3 toCentre = centre - p->position;
        const Real dist = toCentre.length();
        // At the centre there is no direction to pull in.
        if (!(dist > Real(1e-4))) continue;
        // With a strength of 8 and a falloff of 2, a particle at distance 2 is accelerated by 8 /
        // 4 = 2. A falloff of 0 skips the power, as the distance then plays no part.
        const Real accel = falloff == 0 ? strength : strength / std::pow(dist, falloff);
        // `toCentre` still has the length `dist`, so dividing by it leaves a pure direction and
        // the speed gained is `accel * t`.
        p->direction += toCentre * (accel * t / dist);
    }
}

SwirlAffector::SwirlAffector(ParticleSystem* psys) : ParticleAffector(psys) {
    mType = "swirl";
    if (!createParamDictionary("SwirlAffector")) return;
    add(getParamDictionary(), "axis", "The axis velocities turn about.", PARAM_TYPE_VECTOR3, &msAxisCmd);
    add(getParamDictionary(), "angular_speed", "How fast velocities turn, in angle units per second.",
        PARAM_TYPE_REAL, &msAngularSpeedCmd);
}

// Turns the velocities, not the positions, so paths curve while speeds stay the same; the part of
// a velocity along the axis is unchanged. At 90 degrees per second a step of 0.5 s turns it by 45
// degrees.
void SwirlAffector::_applyToParticles(ParticleSystem* system, Real t) {
    const Real len = axis.length();
    if (!(len > 0)) return;
    // The rotation needs an axis of length 1, hence the division and the earlier return for a zero
    // axis. It is the same for all particles, so it is built once per step.
    const Quaternion q(angularSpeed * t, axis / len);
    for (Particle* p : system->_getActiveParticles()) p->direction = q * p->direction;
}

} // namespace Effects
} // namespace Zorv
