/*
 * Draws the random starting values of emitted particles and works out how many are due in a time
 * step. For a particle, genEmissionDirection has to fill the vector before genEmissionVelocity
 * scales it. genConstantEmissionCount turns rate and time into a whole count, and also runs the
 * timers that switch the emitter on and off through setEnabled and initDurationRepeat. The
 * parameter commands expose getters and setters as text, and addBaseParameters enters them in a
 * class's dictionary. The factory at the end owns the emitters in its list and deletes them.
 */
#include "ZorvParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "ZorvParticleCommand.h"
#include "ZorvQuaternion.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

// The lambdas below capture nothing, so they convert to the plain function pointers that
// ParticleParamCommand stores. The commands hold no emitter state, and the target arrives with
// each call.
typedef ParticleParamCommand<ParticleEmitter> EmitterCommand;
typedef StringConverter SC;

// The emitter base commands, shared by every emitter class.
EmitterCommand msAngleCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getAngle().valueAngleUnits()); },
    [](ParticleEmitter& e, const String& v) { e.setAngle(Radian(Angle(SC::parseReal(v)))); });
EmitterCommand msColourCmd([](const ParticleEmitter& e) { return SC::toString(e.getColour()); },
                           [](ParticleEmitter& e, const String& v) { e.setColour(SC::parseColourValue(v)); });
EmitterCommand msColourRangeStartCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getColourRangeStart()); },
    [](ParticleEmitter& e, const String& v) { e.setColourRangeStart(SC::parseColourValue(v)); });
EmitterCommand msColourRangeEndCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getColourRangeEnd()); },
    [](ParticleEmitter& e, const String& v) { e.setColourRangeEnd(SC::parseColourValue(v)); });
EmitterCommand msDirectionCmd([](const ParticleEmitter& e) { return SC::toString(e.getDirection()); },
                              [](ParticleEmitter& e, const String& v) { e.setDirection(SC::parseVector3(v)); });
EmitterCommand msEmissionRateCmd([](const ParticleEmitter& e) { return SC::toString(e.getEmissionRate()); },
                                 [](ParticleEmitter& e, const String& v) { e.setEmissionRate(SC::parseReal(v)); });
EmitterCommand msPositionCmd([](const ParticleEmitter& e) { return SC::toString(e.getPosition()); },
                             [](ParticleEmitter& e, const String& v) { e.setPosition(SC::parseVector3(v)); });
EmitterCommand msVelocityCmd([](const ParticleEmitter& e) { return SC::toString(e.getParticleVelocity()); },
                             [](ParticleEmitter& e, const String& v) { e.setParticleVelocity(SC::parseReal(v)); });
EmitterCommand msMinVelocityCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getMinParticleVelocity()); },
    [](ParticleEmitter& e, const String& v) { e.setMinParticleVelocity(SC::parseReal(v)); });
EmitterCommand msMaxVelocityCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getMaxParticleVelocity()); },
    [](ParticleEmitter& e, const String& v) { e.setMaxParticleVelocity(SC::parseReal(v)); });
EmitterCommand msTTLCmd([](const ParticleEmitter& e) { return SC::toString(e.getTimeToLive()); },
                        [](ParticleEmitter& e, const String& v) { e.setTimeToLive(SC::parseReal(v)); });
EmitterCommand msMinTTLCmd([](const ParticleEmitter& e) { return SC::toString(e.getMinTimeToLive()); },
                           [](ParticleEmitter& e, const String& v) { e.setMinTimeToLive(SC::parseReal(v)); });
EmitterCommand msMaxTTLCmd([](const ParticleEmitter& e) { return SC::toString(e.getMaxTimeToLive()); },
                           [](ParticleEmitter& e, const String& v) { e.setMaxTimeToLive(SC::parseReal(v)); });
// Setting this writes both ends of the range, so a "duration" that comes after "duration_min" or
// "duration_max" replaces them. The repeat delay commands work the same way.
EmitterCommand msDurationCmd([](const ParticleEmitter& e) { return SC::toString(e.getDuration()); },
                             [](ParticleEmitter& e, const String& v) { e.setDuration(SC::parseReal(v)); });
EmitterCommand msMinDurationCmd([](const ParticleEmitter& e) { return SC::toString(e.getMinDuration()); },
                                [](ParticleEmitter& e, const String& v) { e.setMinDuration(SC::parseReal(v)); });
EmitterCommand msMaxDurationCmd([](const ParticleEmitter& e) { return SC::toString(e.getMaxDuration()); },
                                [](ParticleEmitter& e, const String& v) { e.setMaxDuration(SC::parseReal(v)); });
EmitterCommand msRepeatDelayCmd([](const ParticleEmitter& e) { return SC::toString(e.getRepeatDelay()); },
                                [](ParticleEmitter& e, const String& v) { e.setRepeatDelay(SC::parseReal(v)); });
EmitterCommand msMinRepeatDelayCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getMinRepeatDelay()); },
    [](ParticleEmitter& e, const String& v) { e.setMinRepeatDelay(SC::parseReal(v)); });
EmitterCommand msMaxRepeatDelayCmd(
    [](const ParticleEmitter& e) { return SC::toString(e.getMaxRepeatDelay()); },
    [](ParticleEmitter& e, const String& v) { e.setMaxRepeatDelay(SC::parseReal(v)); });
EmitterCommand msNameCmd([](const ParticleEmitter& e) { return e.getName(); },
                         [](ParticleEmitter& e, const String& v) { e.setName(v); });
EmitterCommand msEmittedEmitterCmd([](const ParticleEmitter& e) { return e.getEmittedEmitter(); },
                                   [](ParticleEmitter& e, const String& v) { e.setEmittedEmitter(v); });

// A value from [min, max]: the minimum itself when the range is empty.
Real drawInRange(Real lo, Real hi) { return lo == hi ? lo : Math::RangeRandom(lo, hi); }

} // namespace

// Going through setDirection also derives mUp, which genEmissionDirection needs; assigning
// mDirection alone would leave it unset.
ParticleEmitter::ParticleEmitter(ParticleSystem* psys) : mParent(psys) {
    setDirection(Vector3::UNIT_X);
}

ParticleEmitter::~ParticleEmitter() {}

// The class must have created its parameter dictionary before this runs, because the pointer is
// used without a null check.
void ParticleEmitter::addBaseParameters() {
    ParamDictionary* dict = getParamDictionary();
    // Text is in the current angle unit in both directions, so a value written under one unit has
    // to be read back under the same one.
    dict->addParameter(ParameterDef("angle",
                                    "The angle up to which particles may vary in their initial direction "
                                    "from the emitter's direction, in the current angle unit.",
                                    PARAM_TYPE_REAL),
                       &msAngleCmd);
    dict->addParameter(ParameterDef("colour", "The colour of emitted particles.", PARAM_TYPE_COLOURVALUE),
                       &msColourCmd);
    dict->addParameter(ParameterDef("colour_range_start", "The start of the random colour range of emitted particles.",
                                    PARAM_TYPE_COLOURVALUE),
                       &msColourRangeStartCmd);
    dict->addParameter(ParameterDef("colour_range_end", "The end of the random colour range of emitted particles.",
                                    PARAM_TYPE_COLOURVALUE),
                       &msColourRangeEndCmd);
    dict->addParameter(ParameterDef("direction", "The base direction of the emitter.", PARAM_TYPE_VECTOR3),
                       &msDirectionCmd);
    dict->addParameter(ParameterDef("emission_rate", "The number of particles emitted per second.", PARAM_TYPE_REAL),
                       &msEmissionRateCmd);
    dict->addParameter(ParameterDef("position", "The position of the emitter relative to the particle system.",
                                    PARAM_TYPE_VECTOR3),
                       &msPositionCmd);
    dict->addParameter(ParameterDef("velocity", "The initial speed of emitted particles.", PARAM_TYPE_REAL),
                       &msVelocityCmd);
    dict->addParameter(ParameterDef("velocity_min", "The lowest initial speed of emitted particles.", PARAM_TYPE_REAL),
                       &msMinVelocityCmd);
    dict->addParameter(
        ParameterDef("velocity_max", "The highest initial speed of emitted particles.", PARAM_TYPE_REAL),
        &msMaxVelocityCmd);
    dict->addParameter(ParameterDef("time_to_live", "The lifetime of emitted particles in seconds.", PARAM_TYPE_REAL),
                       &msTTLCmd);
    dict->addParameter(
        ParameterDef("time_to_live_min", "The shortest lifetime of emitted particles in seconds.", PARAM_TYPE_REAL),
        &msMinTTLCmd);
    dict->addParameter(
        ParameterDef("time_to_live_max", "The longest lifetime of emitted particles in seconds.", PARAM_TYPE_REAL),
        &msMaxTTLCmd);
    dict->addParameter(
        ParameterDef("duration", "The seconds the emitter stays on, or 0 for no limit.", PARAM_TYPE_REAL),
        &msDurationCmd);
    dict->addParameter(ParameterDef("duration_min", "The shortest time the emitter stays on.", PARAM_TYPE_REAL),
                       &msMinDurationCmd);
    dict->addParameter(ParameterDef("duration_max", "The longest time the emitter stays on.", PARAM_TYPE_REAL),
                       &msMaxDurationCmd);
    dict->addParameter(
        ParameterDef("repeat_delay", "The seconds before the emitter turns on again, or 0 for never.", PARAM_TYPE_REAL),
        &msRepeatDelayCmd);
    dict->addParameter(
        ParameterDef("repeat_delay_min", "The shortest time before the emitter turns on again.", PARAM_TYPE_REAL),
        &msMinRepeatDelayCmd);
    dict->addParameter(
        ParameterDef("repeat_delay_max", "The longest time before the emitter turns on again.", PARAM_TYPE_REAL),
        &msMaxRepeatDelayCmd);
    dict->addParameter(ParameterDef("name", "The name of the emitter.", PARAM_TYPE_STRING), &msNameCmd);
    dict->addParameter(ParameterDef("emit_emitter", "The name of the emitter this one emits instead of particles.",
                                    PARAM_TYPE_STRING),
                       &msEmittedEmitterCmd);
}

void ParticleEmitter::setDirection(const Vector3& dir) {
    mDirection = dir;
    // A vector of length 1e-8 or less is kept as it is, since dividing by so small a length gives
    // no dependable direction.
    if (mDirection.length() > Real(1e-8)) mDirection.normalise();
    // mUp has to be perpendicular to mDirection because genEmissionDirection tilts around it. The
    // product with UNIT_X vanishes for a direction along the X axis, so UNIT_Y takes over there:
    // for the default (1, 0, 0) the first product is (0, 0, 0) and the second is (0, 0, 1).
    mUp = mDirection.crossProduct(Vector3::UNIT_X);
    if (mUp.squaredLength() < Real(1e-12)) mUp = mDirection.crossProduct(Vector3::UNIT_Y);
    mUp.normalise();
}

void ParticleEmitter::genEmissionDirection(Vector3& destVector) {
    // Without a spread the direction is copied exactly and no random number is used up.
    if (mAngle == Radian(0)) {
        destVector = mDirection;
        return;
    }
    // The deviation is a random fraction of mAngle and the roll a random fraction of a full turn;
    // together they pick a direction inside a cone around mDirection.
    const Radian deviation(Math::UnitRandom() * mAngle.valueRadians());
    const Radian roll(Math::UnitRandom() * Math::TWO_PI);
    Vector3 up = mUp.squaredLength() > 0 ? mUp : mDirection.perpendicular();
    // The roll turns the up vector around the direction and so chooses the side to lean to. The
    // second rotation leans the direction around that vector, so a deviation of 10 degrees ends 10
    // degrees off the axis whatever the roll was.
    up = Quaternion(roll, mDirection) * up;
    destVector = Quaternion(deviation, up) * mDirection;
}

void ParticleEmitter::genEmissionVelocity(Vector3& destVector) {
    // Speeds from 2 to 6 with a draw of 0.5 give 2 + 0.5 * 4 = 4. The vector is scaled in place,
    // so it must already hold a direction, and its length becomes the speed only if it had length
    // 1.
    const Real scalar = mMinSpeed == mMaxSpeed ? mMinSpeed : mMinSpeed + Math::UnitRandom() * (mMaxSpeed - mMinSpeed);
    destVector *= scalar;
}

Real ParticleEmitter::genEmissionTTL() {
    return mMinTTL == mMaxTTL ? mMinTTL : mMinTTL + Math::UnitRandom() * (mMaxTTL - mMinTTL);
}

void ParticleEmitter::genEmissionColour(ColourValue& destColour) {
    if (mColourRangeStart == mColourRangeEnd) {
        destColour = mColourRangeStart;
        return;
    }
    // Each channel has its own draw, so the result can lie anywhere between the two colours
    // channel by channel, not just on the straight blend from one to the other.
    destColour.r = mColourRangeStart.r + Math::UnitRandom() * (mColourRangeEnd.r - mColourRangeStart.r);
    destColour.g = mColourRangeStart.g + Math::UnitRandom() * (mColourRangeEnd.g - mColourRangeStart.g);
    destColour.b = mColourRangeStart.b + Math::UnitRandom() * (mColourRangeEnd.b - mColourRangeStart.b);
    destColour.a = mColourRangeStart.a + Math::UnitRandom() * (mColourRangeEnd.a - mColourRangeStart.a);
}

// Must be called once per time step even while the emitter is off, since the disabled branch
// counts down to switching it on again.
unsigned short ParticleEmitter::genConstantEmissionCount(Real timeElapsed) {
    if (mEnabled) {
        // A negative or non-finite rate or time emits nothing; a count that does not fit the
        // 16-bit request saturates and only the fraction is carried.
        const Real add = mEmissionRate * timeElapsed;
        if (std::isfinite(add) && add > 0) mRemainder += add;
        // Written as a negated test so that a NaN remainder is reset as well; otherwise it would
        // spoil every later sum.
        if (!(mRemainder > 0) || !std::isfinite(mRemainder)) mRemainder = 0;
        unsigned short count;
        // Converting a larger value to unsigned short would be undefined. A remainder of 70000.5
        // emits 65535 and carries 0.5; the other 4465 whole particles are dropped instead of
        // flooding the following steps.
        if (mRemainder >= Real(65535)) {
            count = 65535;
            mRemainder -= std::floor(mRemainder);
        } else {
            // The fraction is carried so that slow rates still add up: at 10 per second and steps
            // of 0.25 s, the first call gets 2.5 and emits 2, and the second gets 0.5 + 2.5 = 3
            // and emits 3.
            count = static_cast<unsigned short>(mRemainder);
            mRemainder -= count;
        }
        // A maximum of 0 means no time limit. The countdown runs after the count is fixed, so the
        // step in which the duration ends still emits in full.
        if (mDurationMax != 0) {
            mDurationRemain -= timeElapsed;
            if (mDurationRemain <= 0) setEnabled(false);
        }
        return count;
    }
    // A maximum of 0 means the emitter does not come back by itself. Time past the end of the
    // delay is not carried over, because setEnabled draws a full new duration.
    if (mRepeatDelayMax != 0) {
        mRepeatDelayRemain -= timeElapsed;
        if (mRepeatDelayRemain <= 0) setEnabled(true);
    }
    // The start delay is a one-off: it is cleared once it has run out, so later off periods are
    // governed by the repeat delay alone.
    if (mStartTime != 0) {
        mStartTime -= timeElapsed;
        if (mStartTime <= 0) {
            setEnabled(true);
            mStartTime = 0;
        }
    }
    // Even when a timer has just enabled the emitter, this step emits nothing; emission begins
    // with the next call.
    return 0;
}

// Every call restarts a countdown, including one that passes the state the emitter already has.
void ParticleEmitter::setEnabled(bool enabled) {
    mEnabled = enabled;
    initDurationRepeat();
}

// Only the countdown of the current state is drawn. The duration and repeat delay setters call
// this too, so changing either range restarts whichever countdown is running.
void ParticleEmitter::initDurationRepeat() {
    if (mEnabled)
        mDurationRemain = drawInRange(mDurationMin, mDurationMax);
    else
        mRepeatDelayRemain = drawInRange(mRepeatDelayMin, mRepeatDelayMax);
}

void ParticleEmitter::setStartTime(Real startTime) {
    // Disabling comes first so that the start delay is counted at all; genConstantEmissionCount
    // looks at mStartTime only while the emitter is off.
    setEnabled(false);
    mStartTime = startTime;
}

void ParticleEmitter::setDuration(Real duration) { setDuration(duration, duration); }

void ParticleEmitter::setDuration(Real min, Real max) {
    mDurationMin = min;
    mDurationMax = max;
    initDurationRepeat();
}

// When both ends are set one at a time, the first call draws from a half-updated range. The draw
// made by the second call replaces that value.
void ParticleEmitter::setMinDuration(Real min) {
    mDurationMin = min;
    initDurationRepeat();
}

void ParticleEmitter::setMaxDuration(Real max) {
    mDurationMax = max;
    initDurationRepeat();
}

void ParticleEmitter::setRepeatDelay(Real delay) { setRepeatDelay(delay, delay); }

void ParticleEmitter::setRepeatDelay(Real min, Real max) {
    mRepeatDelayMin = min;
    mRepeatDelayMax = max;
    initDurationRepeat();
}

void ParticleEmitter::setMinRepeatDelay(Real min) {
    mRepeatDelayMin = min;
    initDurationRepeat();
}

void ParticleEmitter::setMaxRepeatDelay(Real max) {
    mRepeatDelayMax = max;
    initDurationRepeat();
}

// Emitters still listed here are deleted with the factory, so pointers to them must not be used
// afterwards.
ParticleEmitterFactory::~ParticleEmitterFactory() {
    for (ParticleEmitter* e : mEmitters) delete e;
    mEmitters.clear();
}

void ParticleEmitterFactory::destroyEmitter(ParticleEmitter* e) {
    auto it = std::find(mEmitters.begin(), mEmitters.end(), e);
    // A pointer this factory does not list, null included, is ignored, so it cannot delete an
    // emitter that is not its own.
    if (it == mEmitters.end()) return;
    mEmitters.erase(it);
    delete e;
}

} // namespace Zorv
