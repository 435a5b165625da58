/**
 * @file ZorvController.h
 * @brief A source value fed through a function into a destination value, once per frame.
 */
#ifndef ZORV_CONTROLLER_H
#define ZORV_CONTROLLER_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <cmath>

namespace Zorv {

/**
 * @brief Brings a value into [0, 1) by dropping its integer part.
 *
 * Infinities and NaN give 0, and so does any magnitude too large for a fractional part: the
 * result never needs a loop, whatever a script or an application hands in.
 */
inline Real wrapToUnitRange(Real x) {
    if (!std::isfinite(x)) return 0;
    Real r = x - std::floor(x);
    // A tiny negative x rounds up to exactly 1 after adding the integer part back.
    return (r >= 1 || r < 0) ? Real(0) : r;
}

/// @brief Something that can be read and written as one value.
template <typename T> class ControllerValue {
public:
    virtual ~ControllerValue() {}
    virtual T getValue() const = 0;
    virtual void setValue(T value) = 0;
};

/**
 * @brief Turns a source value into a destination value.
 *
 * In delta mode the inputs are increments: they are summed into a running count that is kept in
 * [0, 1).
 */
template <typename T> class ControllerFunction {
public:
    explicit ControllerFunction(bool deltaInput) : mDeltaInput(deltaInput) {}
    virtual ~ControllerFunction() {}
    virtual T calculate(T sourceValue) = 0;

protected:
    /// In delta mode adds the input to the running count and returns the count brought into
    /// [0, 1); otherwise returns the input. A non-finite input counts as no change.
    T getAdjustedInput(T input) {
        if (!mDeltaInput) return input;
        if (!std::isfinite(input)) input = 0;
        mDeltaCount = wrapToUnitRange(mDeltaCount + input);
        return mDeltaCount;
    }

    bool mDeltaInput;
    T mDeltaCount = 0;
};

/**
 * @brief One link: destination = function(source).
 *
 * Made and owned by `ControllerManager`; the value and function objects are shared and live
 * while a controller (or anyone else) holds them.
 */
template <typename T> class Controller {
public:
    Controller(const SharedPtr<ControllerValue<T>>& src, const SharedPtr<ControllerValue<T>>& dest,
               const SharedPtr<ControllerFunction<T>>& func)
        : mSource(src), mDest(dest), mFunc(func) {}
    virtual ~Controller() {}

    void setSource(const SharedPtr<ControllerValue<T>>& src) { mSource = src; }
    const SharedPtr<ControllerValue<T>>& getSource() const { return mSource; }
    void setDestination(const SharedPtr<ControllerValue<T>>& dest) { mDest = dest; }
    const SharedPtr<ControllerValue<T>>& getDestination() const { return mDest; }
    void setFunction(const SharedPtr<ControllerFunction<T>>& func) { mFunc = func; }
    const SharedPtr<ControllerFunction<T>>& getFunction() const { return mFunc; }
    bool getEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }

    /// Applies the link once, whether enabled or not (the manager skips disabled ones).
    void update() { mDest->setValue(mFunc->calculate(mSource->getValue())); }

protected:
    SharedPtr<ControllerValue<T>> mSource;
    SharedPtr<ControllerValue<T>> mDest;
    SharedPtr<ControllerFunction<T>> mFunc;
    bool mEnabled = true;
};

typedef SharedPtr<ControllerValue<Real>> ControllerValueRealPtr;
typedef SharedPtr<ControllerFunction<Real>> ControllerFunctionRealPtr;

} // namespace Zorv

#endif
