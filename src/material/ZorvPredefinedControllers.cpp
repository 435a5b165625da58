/*
 * Provides the ends and the middle of an animation chain for materials: frame time as an input,
 * texture layers and shader constants as outputs, and an animation timer and a waveform as
 * functions between them. The time source listens to Root and refreshes its state in frameStarted.
 * The functions keep running state between calls when fed with time steps, and their results can
 * be written to an output through setValue.
 */
#include "ZorvPredefinedControllers.h"

#include <cmath>

#include "ZorvGpuProgramParams.h"
#include "ZorvRoot.h"
#include "ZorvTextureUnitState.h"

namespace Zorv {

// ---- FrameTimeControllerValue -------------------------------------------------------

FrameTimeControllerValue::FrameTimeControllerValue() {
    if (Root* root = Root::getSingletonPtr()) root->addFrameListener(this);
}

FrameTimeControllerValue::~FrameTimeControllerValue() {
    // Root may outlive the controller manager (tests, a second initialise): leave its listeners.
    if (Root* root = Root::getSingletonPtr()) root->removeFrameListener(this);
}

// With a frame delay set, each frame counts as exactly that long; otherwise real time is scaled. A
// delay of 0.04 with 0.02 seconds since the last frame gives factor 2 and frame time 0.04. With no
// delay and factor 0.5, the same frame counts as 0.01.
bool FrameTimeControllerValue::frameStarted(const FrameEvent& evt) {
    if (mFrameDelay != 0) {
        // The first frame has no time since the last one; keep the factor rather than divide by 0.
        if (evt.timeSinceLastFrame != 0) mTimeFactor = mFrameDelay / evt.timeSinceLastFrame;
        mFrameTime = mFrameDelay;
    } else {
        mFrameTime = evt.timeSinceLastFrame * mTimeFactor;
    }
    mElapsedTime += mFrameTime;
    return true;
}

bool FrameTimeControllerValue::frameEnded(const FrameEvent&) { return true; }

void FrameTimeControllerValue::setTimeFactor(Real tf) {
    // A negative or NaN factor is ignored. An accepted one clears the delay, which would otherwise
    // take precedence in frameStarted.
    if (tf >= 0) {
        mTimeFactor = tf;
        mFrameDelay = 0;
    }
}

void FrameTimeControllerValue::setFrameDelay(Real fd) {
    // The old factor is dropped; frameStarted derives a new one from the delay.
    mTimeFactor = 0;
    mFrameDelay = fd;
}

// ---- TextureFrameControllerValue ----------------------------------------------------

Real TextureFrameControllerValue::getValue() const {
    size_t numFrames = mTextureLayer->getNumFrames();
    if (numFrames == 0) return 0;
    return Real(mTextureLayer->getCurrentFrame()) / Real(numFrames);
}

void TextureFrameControllerValue::setValue(Real value) {
    // A layer can lose its frames while its animator lives (deleteFrameTextureName, content type).
    size_t numFrames = mTextureLayer->getNumFrames();
    if (numFrames == 0) return;
    // The value is a fraction of the sequence: with 8 frames, 0.5 gives frame 4, while 1.0 gives 8
    // and wraps to frame 0. Negative and non-finite values become 0 because converting them to
    // size_t would be undefined.
    Real scaled = value * Real(numFrames);
    if (!std::isfinite(scaled) || scaled < 0) scaled = 0;
    size_t frame = static_cast<size_t>(std::fmod(std::floor(scaled), Real(numFrames)));
    if (frame >= numFrames) frame = 0;
    mTextureLayer->setCurrentFrame(static_cast<unsigned int>(frame));
}

// ---- TexCoordModifierControllerValue ------------------------------------------------

Real TexCoordModifierControllerValue::getValue() const {
    // Only the first flag set, in this order, decides what is read, and a rotation reads as 0.
    // setValue instead applies the value to each flag that is set.
    const Matrix4& m = mTextureLayer->getTextureTransform();
    if (mTransU) return m[0][3];
    if (mTransV) return m[1][3];
    if (mScaleU) return m[0][0];
    if (mScaleV) return m[1][1];
    return 0;
}

void TexCoordModifierControllerValue::setValue(Real value) {
    if (mTransU) mTextureLayer->setTextureUScroll(value);
    if (mTransV) mTextureLayer->setTextureVScroll(value);
    if (mScaleU) mTextureLayer->setTextureUScale(value);
    if (mScaleV) mTextureLayer->setTextureVScale(value);
    // The value counts full turns, so 0.25 rotates by about 1.57 radians.
    if (mRotate) mTextureLayer->setTextureRotate(Radian(value * 6.2831855f));
}

// ---- FloatGpuParameterControllerValue ----------------------------------------------

FloatGpuParameterControllerValue::FloatGpuParameterControllerValue(const GpuProgramParametersSharedPtr& params,
                                                                   size_t index)
    : mParams(params), mParamIndex(index) {}

FloatGpuParameterControllerValue::~FloatGpuParameterControllerValue() = default;

void FloatGpuParameterControllerValue::setValue(Real value) {
    // The value goes into the first component and the other three are overwritten with 0.
    if (!mParams.isNull()) mParams->setConstant(mParamIndex, Vector4(value, 0, 0, 0));
}

// ---- AnimationControllerFunction ----------------------------------------------------

Real AnimationControllerFunction::calculate(Real source) {
    // The negated comparison also catches a NaN length, which a plain <= 0 test would let through
    // to the division.
    if (!(mSeqTime > 0) || !std::isfinite(mSeqTime)) return 0;
    if (std::isfinite(source)) mTime += source;
    if (!std::isfinite(mTime)) mTime = 0;
    // fmod instead of repeated subtraction: a huge time or a tiny sequence cannot stall the frame.
    if (mTime >= mSeqTime || mTime < 0) {
        // With a length of 2, a time of 5 wraps to 1 and returns 0.5, while -0.5 becomes 1.5 and
        // returns 0.75. Adding the length to a tiny negative time can round to the length itself,
        // hence the last check.
        mTime = std::fmod(mTime, mSeqTime);
        if (mTime < 0) mTime += mSeqTime;
        if (mTime >= mSeqTime) mTime = 0;
    }
    Real r = mTime / mSeqTime;
    return r < 1 ? r : 0;
}

// ---- WaveformControllerFunction -----------------------------------------------------

WaveformControllerFunction::WaveformControllerFunction(WaveformType wType, Real base, Real frequency, Real phase,
                                                       Real amplitude, bool deltaInput, Real dutyCycle)
    : ControllerFunction<Real>(deltaInput), mWaveType(wType), mBase(base), mFrequency(frequency), mPhase(phase),
      mAmplitude(amplitude), mDutyCycle(dutyCycle) {
    // With delta input the phase enters once, as the starting count; calculate adds mPhase only
    // for absolute input.
    mDeltaCount = phase;
}

Real WaveformControllerFunction::calculate(Real source) {
    Real t = source * mFrequency;
    if (mDeltaInput) {
        t = getAdjustedInput(t);
    } else {
        t += mPhase;
    }
    t = wrapToUnitRange(t);

    // Each shape yields f from 0 to 1, so base 1 and amplitude 2 give results from 1 to 3.
    Real f;
    switch (mWaveType) {
    case WFT_SINE:
        f = (std::sin(t * 6.2831855f) + 1) * 0.5f;
        break;
    case WFT_TRIANGLE:
        // Starts at 0.5, peaks at 1 for t = 0.25, falls through 0.5 to 0 at t = 0.75 and climbs
        // back to 0.5.
        if (t < 0.25f)
            f = (4 * t + 1) * 0.5f;
        else if (t < 0.75f)
            f = (1 - 4 * (t - 0.25f) + 1) * 0.5f;
        else
            f = (4 * (t - 0.75f) - 1 + 1) * 0.5f;
        break;
    case WFT_SQUARE:
        f = t <= 0.5f ? 1.0f : 0.0f;
        break;
    case WFT_SAWTOOTH:
        // Reduces to t itself, and the inverse below to 1 - t.
        f = ((2 * t - 1) + 1) * 0.5f;
        break;
    case WFT_INVERSE_SAWTOOTH:
        f = (1 - (2 * t - 1)) * 0.5f;
        break;
    case WFT_PWM:
        // A duty cycle of 0.25 keeps the output high for the first quarter of each period.
        f = t <= mDutyCycle ? 1.0f : 0.0f;
        break;
    default:
        f = 0.5f;
        break;
    }
    return mBase + mAmplitude * f;
}

} // namespace Zorv
