/**
 * @file ZorvPredefinedControllers.h
 * @brief The controller values and functions the library wires itself: frame time, texture
 * frames and coordinates, GPU constants, pass-through, scale, animation and waves.
 */
#ifndef ZORV_PREDEFINEDCONTROLLERS_H
#define ZORV_PREDEFINEDCONTROLLERS_H

#include "ZorvController.h"
#include "ZorvFrameListener.h"

namespace Zorv {

class TextureUnitState;
class GpuProgramParameters;
typedef SharedPtr<GpuProgramParameters> GpuProgramParametersSharedPtr;

/**
 * @brief The time of the current frame, scaled by the time factor or fixed by the frame delay.
 *
 * A frame listener: registers itself with `Root` when one exists and leaves it when destroyed.
 * Writing the value does nothing.
 */
class ZORV_EXPORT FrameTimeControllerValue : public ControllerValue<Real>, public FrameListener {
public:
    FrameTimeControllerValue();
    ~FrameTimeControllerValue() override;

    bool frameStarted(const FrameEvent& evt) override;
    bool frameEnded(const FrameEvent& evt) override;
    Real getValue() const override { return mFrameTime; }
    void setValue(Real) override {}

    Real getTimeFactor() const { return mTimeFactor; }
    /// A negative factor is ignored; any other clears the frame delay.
    void setTimeFactor(Real tf);
    Real getFrameDelay() const { return mFrameDelay; }
    /// Every frame then lasts `fd` seconds whatever the real time; the time factor becomes 0.
    void setFrameDelay(Real fd);
    Real getElapsedTime() const { return mElapsedTime; }
    void setElapsedTime(Real elapsedTime) { mElapsedTime = elapsedTime; }

protected:
    Real mFrameTime = 0;
    Real mTimeFactor = 1;
    Real mElapsedTime = 0;
    Real mFrameDelay = 0;
};

/// @brief A layer's current frame as a fraction of its frame count.
class ZORV_EXPORT TextureFrameControllerValue : public ControllerValue<Real> {
public:
    explicit TextureFrameControllerValue(TextureUnitState* t) : mTextureLayer(t) {}
    /// 0 for a layer without frames.
    Real getValue() const override;
    /// Shows frame (integer part of value × frames) modulo frames; a layer without frames is left alone.
    void setValue(Real value) override;

protected:
    TextureUnitState* mTextureLayer;
};

/// @brief Texture coordinate scroll, scale or rotation of a layer.
class ZORV_EXPORT TexCoordModifierControllerValue : public ControllerValue<Real> {
public:
    explicit TexCoordModifierControllerValue(TextureUnitState* t, bool translateU = false, bool translateV = false,
                                             bool scaleU = false, bool scaleV = false, bool rotate = false)
        : mTextureLayer(t), mTransU(translateU), mTransV(translateV), mScaleU(scaleU), mScaleV(scaleV),
          mRotate(rotate) {}
    /// The first of translate U, translate V, scale U, scale V read from the texture matrix; else 0.
    Real getValue() const override;
    /// Writes every selected property; rotation takes the value in full turns.
    void setValue(Real value) override;

protected:
    TextureUnitState* mTextureLayer;
    bool mTransU, mTransV;
    bool mScaleU, mScaleV;
    bool mRotate;
};

/// @brief Writes its value into one float constant of GPU program parameters (as (v, 0, 0, 0)).
class ZORV_EXPORT FloatGpuParameterControllerValue : public ControllerValue<Real> {
public:
    FloatGpuParameterControllerValue(const GpuProgramParametersSharedPtr& params, size_t index);
    ~FloatGpuParameterControllerValue() override;
    /// Always 0: the constant is only written.
    Real getValue() const override { return 0; }
    void setValue(Real value) override;

protected:
    GpuProgramParametersSharedPtr mParams;
    size_t mParamIndex;
};

/// @brief Passes its input through (summed into [0, 1) in delta mode).
class ZORV_EXPORT PassthroughControllerFunction : public ControllerFunction<Real> {
public:
    explicit PassthroughControllerFunction(bool deltaInput = false) : ControllerFunction<Real>(deltaInput) {}
    Real calculate(Real source) override { return getAdjustedInput(source); }
};

/// @brief Multiplies its input by a constant.
class ZORV_EXPORT ScaleControllerFunction : public ControllerFunction<Real> {
public:
    ScaleControllerFunction(Real scalefactor, bool deltaInput = true)
        : ControllerFunction<Real>(deltaInput), mScale(scalefactor) {}
    Real calculate(Real source) override { return getAdjustedInput(source * mScale); }

protected:
    Real mScale;
};

/**
 * @brief Runs a clock through a sequence of a fixed length and answers the position in [0, 1).
 *
 * A sequence time that is not positive (or not finite) answers 0.
 */
class ZORV_EXPORT AnimationControllerFunction : public ControllerFunction<Real> {
public:
    AnimationControllerFunction(Real sequenceTime, Real timeOffset = 0.0f)
        : ControllerFunction<Real>(false), mSeqTime(sequenceTime), mTime(timeOffset) {}
    Real calculate(Real source) override;
    void setTime(Real timeVal) { mTime = timeVal; }
    void setSequenceTime(Real seqVal) { mSeqTime = seqVal; }

protected:
    Real mSeqTime;
    Real mTime;
};

/// The wave shapes of `WaveformControllerFunction`.
enum WaveformType {
    WFT_SINE = 0,
    WFT_TRIANGLE = 1,
    WFT_SQUARE = 2,
    WFT_SAWTOOTH = 3,
    WFT_INVERSE_SAWTOOTH = 4,
    WFT_PWM = 5 ///< pulse-width modulation: high while the wave position is within the duty cycle
};

/**
 * @brief A periodic wave swinging between base and base + amplitude.
 *
 * In delta mode the phase is where the running sum starts.
 */
class ZORV_EXPORT WaveformControllerFunction : public ControllerFunction<Real> {
public:
    WaveformControllerFunction(WaveformType wType, Real base = 0, Real frequency = 1, Real phase = 0,
                               Real amplitude = 1, bool deltaInput = true, Real dutyCycle = 0.5);
    Real calculate(Real source) override;

protected:
    WaveformType mWaveType;
    Real mBase;
    Real mFrequency;
    Real mPhase;
    Real mAmplitude;
    Real mDutyCycle;
};

} // namespace Zorv

#endif
