/*
 * Measures wall time and process CPU time since the last reset, through a clock that can be
 * swapped. reset() stores the start values that later queries subtract. Wall queries go through
 * correctedElapsed(), which checks the fine counter against the coarse tick count and moves the
 * stored start when they drift more than 100 ms apart; CPU queries subtract without correction. A
 * wall query writes mStartTime and mLastTime, so threads sharing a timer must serialise their
 * calls.
 */
#include "ZorvTimer.h"

#include <sched.h>
#include <time.h>

namespace Zorv {

namespace {

uint64 readClockNs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<uint64>(ts.tv_sec) * 1000000000ull + static_cast<uint64>(ts.tv_nsec);
}

class SystemClock : public TimerClock {
public:
    uint64 counterNanoseconds() override { return readClockNs(CLOCK_MONOTONIC); }
    uint64 tickMilliseconds() override { return readClockNs(CLOCK_MONOTONIC_COARSE) / 1000000ull; }
    uint64 processNanoseconds() override { return readClockNs(CLOCK_PROCESS_CPUTIME_ID); }
};

// Stateless, so one instance serves every timer.
TimerClock* systemClock() {
    static SystemClock clock;
    return &clock;
}

// The result is never 0: a failed query, or a set holding only CPUs past the bits of an unsigned
// long, yields CPU 0. reset() relies on this to find a lowest set bit.
unsigned long processAffinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    unsigned long mask = 0;
    for (unsigned i = 0; i < sizeof(unsigned long) * 8 && i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) mask |= 1ul << i;
    return mask ? mask : 1;
}

// value * mul / div without the 64-bit overflow of the plain product.
uint64 scale(uint64 value, uint64 mul, uint64 div) {
    // Whole multiples of div are scaled apart from the remainder: 2500000000 * 1000 / 1000000000
    // becomes 2 * 1000 + 500. div must not be 0.
    return (value / div) * mul + (value % div) * mul / div;
}

} // namespace

TimerClock::~TimerClock() = default;

Timer::Timer() : mClock(systemClock()) { reset(); }
Timer::~Timer() = default;

bool Timer::setOption(const String& key, const void* val) {
    if (key != "QueryAffinityMask" || !val) return false;
    unsigned long newMask = *static_cast<const unsigned long*>(val);
    if (newMask == 0) {
        mTimerMask = 0;
        return true;
    }
    // Clearing the lowest set bit leaves 0 for a single-CPU mask: 4 & 3 is 0, while 6 & 5 is 4 and
    // is refused.
    bool oneBit = (newMask & (newMask - 1)) == 0;
    if (oneBit && (newMask & processAffinityMask())) {
        mTimerMask = newMask;
        return true;
    }
    return false;
}

void Timer::setClock(TimerClock* clock) {
    // The clock is held by plain pointer and must stay alive while the timer uses it. The reset is
    // needed because start values from one clock mean nothing against another.
    mClock = clock ? clock : systemClock();
    reset();
}

void Timer::reset() {
    unsigned long procMask = processAffinityMask();
    if (mTimerMask == 0) mTimerMask = procMask & (~procMask + 1); // lowest set bit
    mStartTime = mClock->counterNanoseconds();
    mZeroTick = mClock->tickMilliseconds();
    mLastTime = 0;
    mZeroClock = mClock->processNanoseconds();
}

uint64 Timer::correctedElapsed() {
    uint64 now = mClock->counterNanoseconds();
    uint64 elapsed = now - mStartTime;
    int64 ms = static_cast<int64>(scale(elapsed, 1000, mFrequency));
    // Positive when the counter ran ahead of the ticks. With 1500 ms counted against 1300 ticks
    // the offset is 200; if 50 ms passed since the previous query, the start moves by 50 ms only,
    // so the result does not fall below mLastTime.
    int64 offset = ms - static_cast<int64>(mClock->tickMilliseconds() - mZeroTick);
    if (offset < -100 || offset > 100) {
        // The counter leapt: move the start so that it agrees with the tick count again,
        // but never further than the time measured since the previous query.
        int64 byTicks = offset * static_cast<int64>(mFrequency / 1000);
        int64 sinceLast = static_cast<int64>(elapsed - mLastTime);
        int64 adjust = byTicks < sinceLast ? byTicks : sinceLast;
        // A negative adjustment also works here, since unsigned addition wraps: the start moves
        // back and elapsed grows by the same amount.
        mStartTime += static_cast<uint64>(adjust);
        elapsed -= static_cast<uint64>(adjust);
    }
    mLastTime = elapsed;
    return elapsed;
}

// The 32-bit result wraps after about 49.7 days, and the microsecond one after about 71.6 minutes.
uint32 Timer::getMilliseconds() { return static_cast<uint32>(scale(correctedElapsed(), 1000, mFrequency)); }

uint32 Timer::getMicroseconds() { return static_cast<uint32>(scale(correctedElapsed(), 1000000, mFrequency)); }

uint32 Timer::getMillisecondsCPU() {
    return static_cast<uint32>((mClock->processNanoseconds() - mZeroClock) / 1000000ull);
}

uint32 Timer::getMicrosecondsCPU() {
    return static_cast<uint32>((mClock->processNanoseconds() - mZeroClock) / 1000ull);
}

} // namespace Zorv
