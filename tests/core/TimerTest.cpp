#include <gtest/gtest.h>

#include <sched.h>

#include "ZorvTestSupport.h"
#include "ZorvTimer.h"

using namespace Zorv;

TEST(TimerTest, MeasuresElapsedTimeConsistently) {
    ZorvTest::ManualClock clock;
    Timer t;
    t.setClock(&clock);
    clock.advanceMs(20);
    clock.counterNs += 345000; // and a fraction of a millisecond
    uint32 ms = t.getMilliseconds();
    uint32 us = t.getMicroseconds();
    EXPECT_GE(ms, 20u);
    EXPECT_GE(us, ms * 1000u);
    EXPECT_LT(ms, 5000u);
    EXPECT_EQ(ms, 20u);
    EXPECT_EQ(us, 20345u);
    t.reset();
    EXPECT_LT(t.getMilliseconds(), ms);
    // Processor time is the process's, not wall time: it stays put while the wall clock runs.
    uint32 cpu = t.getMicrosecondsCPU();
    clock.advanceMs(20);
    EXPECT_LT(t.getMicrosecondsCPU() - cpu, 15000u);
    clock.processNs += 3000000;
    EXPECT_EQ(t.getMicrosecondsCPU() - cpu, 3000u);
    EXPECT_EQ(t.getMillisecondsCPU(), 3u);
}

TEST(TimerTest, CounterLeapIsPulledBackTowardsTheTickCount) {
    ZorvTest::ManualClock clock;
    Timer t;
    t.setClock(&clock);
    clock.advanceMs(50);
    EXPECT_EQ(t.getMilliseconds(), 50u);
    // The counter jumps 5 s further than the tick count, which moved 10 ms: the timer agrees
    // with the tick count again.
    clock.counterNs += 5010ull * 1000000ull;
    clock.tickMs += 10;
    EXPECT_EQ(t.getMilliseconds(), 60u);
    // Small disagreements (within 100 ms) are left alone.
    clock.counterNs += 90ull * 1000000ull;
    EXPECT_EQ(t.getMilliseconds(), 150u);
}

TEST(TimerTest, SystemClockRunsForwards) {
    Timer t;
    uint32 before = t.getMicroseconds();
    uint32 cpuBefore = t.getMicrosecondsCPU();
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < 100000; ++i) sink = sink + i;
    EXPECT_GE(t.getMicroseconds(), before);
    EXPECT_GE(t.getMicrosecondsCPU(), cpuBefore);
}

TEST(TimerTest, AffinityMaskOption) {
    Timer t;
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    unsigned long allowed = 0, forbidden = 0;
    // Picks the lowest CPU this process may use and the lowest it may not, among the first 64.
    for (unsigned i = 0; i < 64; ++i) {
        if (CPU_ISSET(i, &set) && !allowed) allowed = 1ul << i;
        if (!CPU_ISSET(i, &set) && !forbidden) forbidden = 1ul << i;
    }
    unsigned long zero = 0, two = allowed | (allowed << 1);
    EXPECT_TRUE(t.setOption("QueryAffinityMask", &zero));
    EXPECT_TRUE(t.setOption("QueryAffinityMask", &allowed));
    EXPECT_FALSE(t.setOption("QueryAffinityMask", &two)); // more than one bit
    // Stays 0 when all 64 CPUs are allowed, and a zero mask is accepted, so the check must then be
    // skipped.
    if (forbidden) {
        EXPECT_FALSE(t.setOption("QueryAffinityMask", &forbidden));
    }
    EXPECT_FALSE(t.setOption("SomethingElse", &allowed));
}
