/*
 * Compares what PlatformInformation reports with an independent reading of the processor. One test
 * fixes the numeric feature bits, one rebuilds the expected log text from the reported values, and
 * one, for x86 only, queries CPUID and the compiler's own detection. On other processors the log
 * test expects no feature lines.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ZorvLogManager.h"
#include "ZorvPlatformInformation.h"
#include "ZorvTestSupport.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
// Guards the code that needs cpuid.h and the x86 feature lines; both values are defined so that a
// plain #if works.
#define ZORV_TEST_X86 1
#else
#define ZORV_TEST_X86 0
#endif

using namespace Zorv;
typedef PlatformInformation PI;

TEST(PlatformInformationTest, FeatureBitsKeepTheirValues) {
    const PI::CpuFeatures bits[] = {PI::CPU_FEATURE_SSE,  PI::CPU_FEATURE_SSE2,     PI::CPU_FEATURE_SSE3,
                                    PI::CPU_FEATURE_MMX,  PI::CPU_FEATURE_MMXEXT,   PI::CPU_FEATURE_3DNOW,
                                    PI::CPU_FEATURE_3DNOWEXT, PI::CPU_FEATURE_CMOV, PI::CPU_FEATURE_TSC,
                                    PI::CPU_FEATURE_FPU,  PI::CPU_FEATURE_PRO,      PI::CPU_FEATURE_HT};
    // The order of the array is what is tested: SSE is bit 0 with value 1, and HT is bit 11 with
    // value 2048.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<uint>(bits[i]), 1u << i) << i;
}

TEST(PlatformInformationTest, LogListsIdentifierAndEveryFeature) {
    LogManager manager;
    // The last argument suppresses the file. The name has no temporary directory in front of it,
    // so a file would otherwise land in the working directory.
    Log* log = manager.createLog("PlatformInformationTest.log", true, false, true);
    ZorvTest::CapturingLogListener listener;
    log->addListener(&listener);
    PI::log(log);
    PI::log(nullptr); // no log: nothing
    // The listener is declared after the manager and so destroyed before it; removing it leaves no
    // pointer to it in the log.
    log->removeListener(&listener);

    std::vector<String> lines;
    for (const auto& e : listener.entries) {
        EXPECT_EQ(e.level, MESSAGE_NORMAL);
        lines.push_back(e.message);
    }
    // The expected lines are built from the values PlatformInformation reports itself, so this
    // test checks layout and order, not whether detection is right.
    std::vector<String> expected = {"CPU Identifier & Features", String(25, '-'),
                                    " *   CPU ID: " + PI::getCpuIdentifier()};
#if ZORV_TEST_X86
    // Rows stand in the order in which the lines must be logged, and the labels are padded so that
    // the colons line up.
    const struct {
        const char* label;
        PI::CpuFeatures feature;
    } features[] = {{" *      SSE: ", PI::CPU_FEATURE_SSE},     {" *     SSE2: ", PI::CPU_FEATURE_SSE2},
                    {" *     SSE3: ", PI::CPU_FEATURE_SSE3},    {" *      MMX: ", PI::CPU_FEATURE_MMX},
                    {" *   MMXEXT: ", PI::CPU_FEATURE_MMXEXT},  {" *    3DNOW: ", PI::CPU_FEATURE_3DNOW},
                    {" * 3DNOWEXT: ", PI::CPU_FEATURE_3DNOWEXT}, {" *     CMOV: ", PI::CPU_FEATURE_CMOV},
                    {" *      TSC: ", PI::CPU_FEATURE_TSC},     {" *      FPU: ", PI::CPU_FEATURE_FPU},
                    {" *      PRO: ", PI::CPU_FEATURE_PRO},     {" *       HT: ", PI::CPU_FEATURE_HT}};
    for (const auto& f : features)
        expected.push_back(String(f.label) + ((PI::getCpuFeatures() & f.feature) ? "yes" : "no"));
#endif
    expected.push_back(String(25, '-'));
    // Comparing whole vectors also catches extra lines, such as any from the null call: 16 lines
    // are expected on x86 and 4 elsewhere.
    EXPECT_EQ(lines, expected);
}

#if ZORV_TEST_X86
TEST(PlatformInformationTest, AgreesWithWhatTheProcessorReports) {
    unsigned int a, b, c, d;
    const unsigned int maxLeaf = __get_cpuid_max(0, nullptr);
    // A maximum of 0 means that CPUID gives nothing to compare with, so only the fallback name and
    // an empty feature set are checked.
    if (maxLeaf == 0) {
        EXPECT_EQ(PI::getCpuIdentifier(), "X86");
        EXPECT_EQ(PI::getCpuFeatures(), 0u);
        return;
    }
    __cpuid(0, a, b, c, d);
    // Twelve characters plus a terminating zero, which lets the buffer be compared as a C string.
    char vendor[13] = {};
    // CPUID leaf 0 returns the vendor text in the order EBX, EDX, ECX: "Genu", "ineI" and "ntel"
    // for an Intel processor.
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    const String id = PI::getCpuIdentifier();
    EXPECT_EQ(id.substr(0, 12), vendor);
    // Either the bare vendor or "vendor: brand" with the brand trimmed.
    if (id.size() > 12) {
        // Twelve characters of vendor and two of separator leave at least one for the brand, so
        // reading index 14 below stays in range.
        ASSERT_GT(id.size(), 14u) << id;
        EXPECT_EQ(id.substr(12, 2), ": ");
        EXPECT_NE(id[14], ' ');
        EXPECT_NE(id.back(), ' ');
    }
    EXPECT_EQ(&PI::getCpuIdentifier(), &PI::getCpuIdentifier()); // detected once, kept

    const String v = vendor;
    // Features are reported only for these two vendors; for another one the set must be empty even
    // if the processor has them.
    if (v != "GenuineIntel" && v != "AuthenticAMD") {
        EXPECT_EQ(PI::getCpuFeatures(), 0u) << v;
        return;
    }
    // Prepares the data that the __builtin_cpu_supports() calls below read.
    __builtin_cpu_init();
    // Holds only features that the test also asks the compiler's own detection about; the other
    // flags it checks are handled separately below.
    const struct {
        const char* name;
        bool supported;
        PI::CpuFeatures feature;
    } cases[] = {
        {"sse", __builtin_cpu_supports("sse") != 0, PI::CPU_FEATURE_SSE},
        {"sse2", __builtin_cpu_supports("sse2") != 0, PI::CPU_FEATURE_SSE2},
        {"sse3", __builtin_cpu_supports("sse3") != 0, PI::CPU_FEATURE_SSE3},
        {"mmx", __builtin_cpu_supports("mmx") != 0, PI::CPU_FEATURE_MMX},
        {"cmov", __builtin_cpu_supports("cmov") != 0, PI::CPU_FEATURE_CMOV},
    };
    for (const auto& c : cases) EXPECT_EQ(PI::hasCpuFeature(c.feature), c.supported) << c.name;

    EXPECT_TRUE(PI::hasCpuFeature(PI::CPU_FEATURE_FPU));
    if (v == "AuthenticAMD") {
        EXPECT_TRUE(PI::hasCpuFeature(PI::CPU_FEATURE_PRO));
        EXPECT_FALSE(PI::hasCpuFeature(PI::CPU_FEATURE_HT));
    } else {
        // On Intel this flag follows the highest CPUID leaf, so a maximum of 3 sets it and a
        // maximum of 2 does not.
        EXPECT_EQ(PI::hasCpuFeature(PI::CPU_FEATURE_PRO), maxLeaf > 2);
        // Intel reports MMXEXT exactly together with SSE.
        EXPECT_EQ(PI::hasCpuFeature(PI::CPU_FEATURE_MMXEXT), PI::hasCpuFeature(PI::CPU_FEATURE_SSE));
    }
}
#endif
