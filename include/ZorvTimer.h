/**
 * @file ZorvTimer.h
 * @brief Millisecond and microsecond timer with a correction for counter leaps.
 */
#ifndef ZORV_TIMER_H
#define ZORV_TIMER_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief Where a `Timer` reads time.
 *
 * The system clock is the default; tests install their own to drive time without sleeping.
 */
class ZORV_EXPORT TimerClock {
public:
    virtual ~TimerClock();
    /// Nanoseconds of a monotonic high-resolution counter.
    virtual uint64 counterNanoseconds() = 0;
    /// Milliseconds of a coarse tick count that the counter is checked against.
    virtual uint64 tickMilliseconds() = 0;
    /// Processor time used by the process, in nanoseconds.
    virtual uint64 processNanoseconds() = 0;
};

/**
 * @brief Measures time since the last `reset`.
 *
 * The counter is the monotonic clock (nanoseconds); a coarse millisecond tick count
 * checks it, and a counter that drifts more than 100 ms from the tick count is pulled
 * back. The monotonic clock is consistent across processors, so reads do not pin the
 * calling thread.
 */
class ZORV_EXPORT Timer {
public:
    Timer();
    ~Timer();

    /**
     * @brief Sets an option; only "QueryAffinityMask" (pointer to an unsigned long mask) exists.
     * @return true when the mask is 0 or has exactly one bit set that the process may run on.
     */
    bool setOption(const String& strKey, const void* pValue);

    /// Restarts the measurement.
    void reset();
    /**
     * @brief Reads time from `clock` from now on (not owned; null restores the system clock)
     * and restarts the measurement.
     */
    void setClock(TimerClock* clock);
    /// Milliseconds since reset (wraps at 32 bits).
    uint32 getMilliseconds();
    /// Microseconds since reset (wraps at 32 bits).
    uint32 getMicroseconds();
    /// Processor time of the process since reset, in milliseconds.
    uint32 getMillisecondsCPU();
    /// Processor time of the process since reset, in microseconds.
    uint32 getMicrosecondsCPU();

private:
    /// Counter ticks since reset after the leap correction.
    uint64 correctedElapsed();

    TimerClock* mClock;
    unsigned long mTimerMask = 0;
    uint64 mFrequency = 1000000000ull;
    uint64 mStartTime = 0;
    uint64 mZeroTick = 0;
    uint64 mLastTime = 0;
    uint64 mZeroClock = 0;
};

} // namespace Zorv

#endif
