/*
 * Finds out which processor the program runs on and which instruction sets it reports, using cpuid
 * on x86 and a fixed name chosen at build time elsewhere. The public getters cache their results
 * on first use, and log prints both. Each cpuid query depends on an earlier check that the
 * instruction and the requested leaf exist.
 */
#include "ZorvPlatformInformation.h"

#include <cstring>

#include "ZorvLog.h"
#include "ZorvStringUtil.h"

#if defined(__i386__) || defined(__x86_64__)
#define ZORV_CPU_X86 1
#include <cpuid.h>
#else
#define ZORV_CPU_X86 0
#endif

namespace Zorv {

namespace {

#if ZORV_CPU_X86

struct CpuidResult {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidResult cpuid(unsigned int leaf) {
    CpuidResult r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

/// Whether bit 21 of the flags register can be toggled, which is how a processor says it has cpuid.
bool isCpuidSupported() {
#if defined(__x86_64__)
    // Each x86-64 processor has cpuid, so the flag test is needed on 32-bit builds alone.
    return true;
#else
    const unsigned int before = __builtin_ia32_readeflags_u32();
    // Flips the bit, reads the flags back and restores them. If the flip did not stick, before and
    // after agree in that bit and the result is false.
    __builtin_ia32_writeeflags_u32(before ^ 0x00200000u);
    const unsigned int after = __builtin_ia32_readeflags_u32();
    __builtin_ia32_writeeflags_u32(before);
    return ((before ^ after) & 0x00200000u) != 0;
#endif
}

/// Highest standard leaf, or 0 when cpuid is missing.
unsigned int maxStandardLeaf() { return isCpuidSupported() ? cpuid(0).eax : 0; }

String vendorString() {
    const CpuidResult r = cpuid(0);
    char vendor[13];
    // The twelve characters come in the order ebx, edx, ecx: "Genu", "ineI", "ntel".
    std::memcpy(vendor + 0, &r.ebx, 4);
    std::memcpy(vendor + 4, &r.edx, 4);
    std::memcpy(vendor + 8, &r.ecx, 4);
    vendor[12] = '\0';
    return String(vendor, 12);
}

String brandString() {
    char brand[49] = {};
    // Leaf 0x80000000 reports the highest extended leaf. If the three brand leaves are not all
    // there, the text stays empty and detectIdentifier leaves it out.
    if (cpuid(0x80000000u).eax >= 0x80000004u) {
        for (unsigned int i = 0; i < 3; ++i) {
            const CpuidResult r = cpuid(0x80000002u + i);
            // Three leaves of 16 bytes fill bytes 0 to 47; the 49th stays zero and ends the string
            // even if the brand uses all 48.
            std::memcpy(brand + i * 16 + 0, &r.eax, 4);
            std::memcpy(brand + i * 16 + 4, &r.ebx, 4);
            std::memcpy(brand + i * 16 + 8, &r.ecx, 4);
            std::memcpy(brand + i * 16 + 12, &r.edx, 4);
        }
    }
    // The brand is zero-terminated within its 48 bytes, often padded with leading blanks.
    String text(brand);
    StringUtil::trim(text);
    return text;
}

uint detectFeatures() {
    using PI = PlatformInformation;
    const unsigned int maxStd = maxStandardLeaf();
    // Past this check leaf 1 exists, so it can be queried below.
    if (maxStd == 0) return 0;

    const String vendor = vendorString();
    const CpuidResult leaf1 = cpuid(1);
    auto bit = [](unsigned int reg, int n) { return ((reg >> n) & 1u) != 0; };

    uint features = 0;
    const bool intel = vendor == "GenuineIntel";
    const bool amd = vendor == "AuthenticAMD";
    // Other vendors get no feature bits at all, whatever leaf 1 says.
    if (!intel && !amd) return 0;

    if (bit(leaf1.edx, 0)) features |= PI::CPU_FEATURE_FPU;
    if (bit(leaf1.edx, 4)) features |= PI::CPU_FEATURE_TSC;
    if (bit(leaf1.edx, 15)) features |= PI::CPU_FEATURE_CMOV;
    if (bit(leaf1.edx, 23)) features |= PI::CPU_FEATURE_MMX;
    if (bit(leaf1.edx, 26)) features |= PI::CPU_FEATURE_SSE2;
    if (bit(leaf1.ecx, 0)) features |= PI::CPU_FEATURE_SSE3;

    if (intel) {
        if (maxStd > 2) features |= PI::CPU_FEATURE_PRO;
        // Here the SSE bit stands for MMXEXT too, while the other branch reads MMXEXT from its own
        // bit in the extended leaf.
        if (bit(leaf1.edx, 25)) features |= PI::CPU_FEATURE_SSE | PI::CPU_FEATURE_MMXEXT;
        const unsigned int extendedFamily = (leaf1.eax >> 20) & 0xFu;
        const unsigned int family = (leaf1.eax >> 8) & 0xFu;
        if (bit(leaf1.edx, 28) && (extendedFamily != 0 || family == 15)) features |= PI::CPU_FEATURE_HT;
    } else {
        features |= PI::CPU_FEATURE_PRO;
        if (bit(leaf1.edx, 25)) features |= PI::CPU_FEATURE_SSE;
        // A highest extended leaf above 0x80000000 means that 0x80000001 can be read.
        if (cpuid(0x80000000u).eax > 0x80000000u) {
            const CpuidResult ext = cpuid(0x80000001u);
            if (bit(ext.edx, 31)) features |= PI::CPU_FEATURE_3DNOW;
            if (bit(ext.edx, 30)) features |= PI::CPU_FEATURE_3DNOWEXT;
            if (bit(ext.edx, 22)) features |= PI::CPU_FEATURE_MMXEXT;
        }
    }

    // The processor's bits are the answer: x86-64 has SSE and SSE2 by definition, and Linux saves
    // the SSE registers of every process, so no probe of the operating system is needed.
    return features;
}

String detectIdentifier() {
    if (maxStandardLeaf() == 0) return "X86";
    String id = vendorString();
    const String brand = brandString();
    // Gives "vendor: brand", or the vendor alone when there is no brand text.
    if (!brand.empty()) id += ": " + brand;
    return id;
}

#else // not x86

// With no bits set, hasCpuFeature answers false for each feature on these processors.
uint detectFeatures() { return 0; }

String detectIdentifier() {
#if defined(__aarch64__)
    return "ARM64";
#elif defined(__arm__)
    return "ARM";
#elif defined(__powerpc64__) || defined(__powerpc__)
    return "PowerPC";
#elif defined(__riscv)
    return "RISC-V";
#else
    return "Unknown";
#endif
}

#endif

// Tells log whether the feature table means anything; without cpuid a row of "no" would look like
// a finding.
bool identificationAvailable() {
#if ZORV_CPU_X86
    return isCpuidSupported();
#else
    return false;
#endif
}

} // namespace

const String& PlatformInformation::getCpuIdentifier() {
    // A function-local static is initialised once, on the first call, even with several threads,
    // so later calls cost no detection.
    static const String identifier = detectIdentifier();
    return identifier;
}

uint PlatformInformation::getCpuFeatures() {
    static const uint features = detectFeatures();
    return features;
}

// True if any bit of the argument is set, so a combined mask does not test for all of its
// features.
bool PlatformInformation::hasCpuFeature(CpuFeatures feature) { return (getCpuFeatures() & feature) != 0; }

void PlatformInformation::log(Log* pLog) {
    // A null log is accepted and nothing is written.
    if (!pLog) return;
    const String rule(25, '-');
    pLog->logMessage("CPU Identifier & Features");
    pLog->logMessage(rule);
    pLog->logMessage(" *   CPU ID: " + getCpuIdentifier());
    if (identificationAvailable()) {
        // Each label is already padded to line up the answers, so a new row needs the same width.
        static const struct {
            const char* label;
            CpuFeatures feature;
        } lines[] = {
            {" *      SSE: ", CPU_FEATURE_SSE},       {" *     SSE2: ", CPU_FEATURE_SSE2},
            {" *     SSE3: ", CPU_FEATURE_SSE3},      {" *      MMX: ", CPU_FEATURE_MMX},
            {" *   MMXEXT: ", CPU_FEATURE_MMXEXT},    {" *    3DNOW: ", CPU_FEATURE_3DNOW},
            {" * 3DNOWEXT: ", CPU_FEATURE_3DNOWEXT},  {" *     CMOV: ", CPU_FEATURE_CMOV},
            {" *      TSC: ", CPU_FEATURE_TSC},       {" *      FPU: ", CPU_FEATURE_FPU},
            {" *      PRO: ", CPU_FEATURE_PRO},       {" *       HT: ", CPU_FEATURE_HT},
        };
        for (const auto& line : lines)
            pLog->logMessage(String(line.label) + (hasCpuFeature(line.feature) ? "yes" : "no"));
    }
    pLog->logMessage(rule);
}

} // namespace Zorv
