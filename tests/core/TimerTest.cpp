/*
 * Checks wall-clock and processor time around short sleeps, then which CPU masks the timer
 * accepts. The bounds are loose because a sleep may overrun on a busy machine.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

#include "ZorvTimer.h"

using namespace Zorv;

TEST(TimerTest, MeasuresElapsedTimeConsistently) {
    Timer t;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint32 ms = t.getMilliseconds();
    uint32 us = t.getMicroseconds();
    EXPECT_GE(ms, 20u);
    // Holds because the microseconds are read after the milliseconds; swapping the two reads could
    // break it.
    EXPECT_GE(us, ms * 1000u);
    EXPECT_LT(ms, 5000u);
    t.reset();
    EXPECT_LT(t.getMilliseconds(), ms);
    // Processor time does not advance while sleeping.
    uint32 cpu = t.getMicrosecondsCPU();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LT(t.getMicrosecondsCPU() - cpu, 15000u);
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
