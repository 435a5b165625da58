/**
 * @file ZorvPlatformInformation.h
 * @brief Identification and feature flags of the processor the library runs on.
 */
#ifndef ZORV_PLATFORMINFORMATION_H
#define ZORV_PLATFORMINFORMATION_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief What the processor is and which instruction set extensions it offers.
 *
 * Each detection runs once, at first use, and its result is kept for the life of the
 * process. Away from x86 the identifier names the architecture and no feature is reported.
 */
class ZORV_EXPORT PlatformInformation {
public:
    /// Feature bits; the values are fixed.
    enum CpuFeatures {
        CPU_FEATURE_SSE = 1 << 0,
        CPU_FEATURE_SSE2 = 1 << 1,
        CPU_FEATURE_SSE3 = 1 << 2,
        CPU_FEATURE_MMX = 1 << 3,
        CPU_FEATURE_MMXEXT = 1 << 4,
        CPU_FEATURE_3DNOW = 1 << 5,
        CPU_FEATURE_3DNOWEXT = 1 << 6,
        CPU_FEATURE_CMOV = 1 << 7,
        CPU_FEATURE_TSC = 1 << 8,
        CPU_FEATURE_FPU = 1 << 9,
        CPU_FEATURE_PRO = 1 << 10,
        CPU_FEATURE_HT = 1 << 11,

        CPU_FEATURE_NONE = 0
    };

    /**
     * @brief The vendor, then ": " and the brand string when the processor has one.
     *
     * "X86" when the identification instruction is missing or reports no standard leaves.
     */
    static const String& getCpuIdentifier();
    /// The bit set of `CpuFeatures`; SSE bits are dropped when the operating system does not support SSE.
    static uint getCpuFeatures();
    /// Whether that feature's bit is set in `getCpuFeatures()`.
    static bool hasCpuFeature(CpuFeatures feature);
    /// Writes the identifier and, where the processor can be identified, one yes/no line per feature.
    static void log(Log* log);

    PlatformInformation() = delete;
};

} // namespace Zorv

#endif
