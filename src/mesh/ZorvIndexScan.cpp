// Unsigned maxima are SSE4.1 instructions; the plain SSE2 build of the library makes the compiler
// emulate them with a compare-and-blend chain that cost more than reading the indices. The vector
// loops carry their own target attributes and are chosen once from what the processor reports,
// so the library still runs on processors without them.
#include "ZorvIndexScan.h"

#include <algorithm>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// Left undefined on other compilers and processors, where the #if below reads it as 0 and selects
// the plain loops.
#define ZORV_INDEX_SIMD 1
#include <immintrin.h>
#endif

namespace Zorv {
namespace MeshDetail {

// Gives 0 for an empty range, which cannot be told from a range holding only index 0. The vector
// versions use it for the elements left after their last full step.
uint32 largestIndex16Plain(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32 largest = 0;
    for (size_t i = 0; i < count; ++i) {
        uint16 v;
        // Copies bytes so that data may start at any address.
        std::memcpy(&v, p + i * 2, 2);
        largest = std::max<uint32>(largest, v);
    }
    return largest;
}

// Has the same contract as the 16-bit loop, including 0 for an empty range.
uint32 largestIndex32Plain(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32 largest = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32 v;
        std::memcpy(&v, p + i * 4, 4);
        largest = std::max(largest, v);
    }
    return largest;
}

#if ZORV_INDEX_SIMD

namespace {

// Enables the instruction set for a single function, so the rest of the file stays runnable on
// older processors. Such a function must be called only after the processor check.
#define ZORV_AVX2 __attribute__((target("avx2")))
#define ZORV_SSE41 __attribute__((target("sse4.1")))

// Works in three stages: 32 indices at a time, then 8, then the plain loop. For 45 indices that is
// one large step, one small step and 5 single reads.
ZORV_AVX2 uint32 largest32Avx2(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Four accumulators hide the latency of the maximum.
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    size_t i = 0;
    // Four loads of 32 bytes cover 32 indices. Unaligned loads are used because callers promise no
    // alignment.
    for (; i + 32 <= count; i += 32) {
        a = _mm256_max_epu32(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 4)));
        b = _mm256_max_epu32(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 4 + 32)));
        c = _mm256_max_epu32(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 4 + 64)));
        d = _mm256_max_epu32(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 4 + 96)));
    }
    for (; i + 8 <= count; i += 8)
        a = _mm256_max_epu32(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 4)));
    // Zero is the lowest unsigned value, so accumulators that were never fed do not affect the
    // result.
    a = _mm256_max_epu32(_mm256_max_epu32(a, b), _mm256_max_epu32(c, d));
    // Reduces eight candidates to four by comparing the upper half of the register with the lower.
    __m128i m = _mm_max_epu32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    // The first shuffle swaps the two 64-bit halves and the second swaps neighbours, after which
    // the lowest lane holds the largest of the four.
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::max(uint32(_mm_cvtsi128_si32(m)), largestIndex32Plain(p + i * 4, count - i));
}

// The same stages with twice as many indices per register. For 100 indices, 64 go through the
// large step, 32 through two small ones and 4 through the plain loop.
ZORV_AVX2 uint32 largest16Avx2(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        a = _mm256_max_epu16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 2)));
        b = _mm256_max_epu16(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 2 + 32)));
        c = _mm256_max_epu16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 2 + 64)));
        d = _mm256_max_epu16(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 2 + 96)));
    }
    for (; i + 16 <= count; i += 16)
        a = _mm256_max_epu16(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i * 2)));
    a = _mm256_max_epu16(_mm256_max_epu16(a, b), _mm256_max_epu16(c, d));
    __m128i m = _mm_max_epu16(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    // The largest unsigned value is the smallest after inverting, which one instruction finds.
    m = _mm_minpos_epu16(_mm_xor_si128(m, _mm_set1_epi16(-1)));
    // The low 16 bits hold the inverted minimum and the bits above them its position, hence the
    // mask. If the largest index is 0x1234, the minimum found is 0xEDCB, and inverting it gives
    // 0x1234 back.
    const uint32 vector = 0xFFFFu ^ (uint32(_mm_cvtsi128_si32(m)) & 0xFFFFu);
    return std::max(vector, largestIndex16Plain(p + i * 2, count - i));
}

// Registers are half as wide here, so a large step takes 16 indices and a small one 4; 30 indices
// leave 2 for the plain loop.
ZORV_SSE41 uint32 largest32Sse41(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        a = _mm_max_epu32(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4)));
        b = _mm_max_epu32(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4 + 16)));
        c = _mm_max_epu32(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4 + 32)));
        d = _mm_max_epu32(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4 + 48)));
    }
    for (; i + 4 <= count; i += 4) a = _mm_max_epu32(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4)));
    __m128i m = _mm_max_epu32(_mm_max_epu32(a, b), _mm_max_epu32(c, d));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_epu32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    return std::max(uint32(_mm_cvtsi128_si32(m)), largestIndex32Plain(p + i * 4, count - i));
}

// Large steps take 32 indices and small ones 8; 50 indices leave 2 for the plain loop.
ZORV_SSE41 uint32 largest16Sse41(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        a = _mm_max_epu16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 2)));
        b = _mm_max_epu16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 2 + 16)));
        c = _mm_max_epu16(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 2 + 32)));
        d = _mm_max_epu16(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 2 + 48)));
    }
    for (; i + 8 <= count; i += 8) a = _mm_max_epu16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 2)));
    __m128i m = _mm_max_epu16(_mm_max_epu16(a, b), _mm_max_epu16(c, d));
    // Inverts so that the minimum instruction finds the maximum; the next line masks off the
    // position and inverts back.
    m = _mm_minpos_epu16(_mm_xor_si128(m, _mm_set1_epi16(-1)));
    const uint32 vector = 0xFFFFu ^ (uint32(_mm_cvtsi128_si32(m)) & 0xFFFFu);
    return std::max(vector, largestIndex16Plain(p + i * 2, count - i));
}

#undef ZORV_AVX2
#undef ZORV_SSE41

typedef uint32 (*Scan)(const void*, size_t);

// Holds one matching pair of functions, chosen in the constructor from the processor's features.
struct Scans {
    // The plain loops remain in place when neither feature is reported.
    Scan index16 = &largestIndex16Plain;
    Scan index32 = &largestIndex32Plain;
    Scans() {
        // Needed before the feature queries in case this runs during static initialisation, ahead
        // of the runtime's own setup.
        __builtin_cpu_init();
        // The wider set is asked for first, because processors with AVX2 also report SSE4.1 and
        // would otherwise stop at the narrower loops.
        if (__builtin_cpu_supports("avx2")) {
            index16 = &largest16Avx2;
            index32 = &largest32Avx2;
        } else if (__builtin_cpu_supports("sse4.1")) {
            index16 = &largest16Sse41;
            index32 = &largest32Sse41;
        }
    }
};

const Scans& scans() {
    // Built on the first call and only once, even when several threads arrive together; later
    // calls just read it.
    static const Scans chosen;
    return chosen;
}

} // namespace

// The call goes through a pointer, so the processor is not queried again for each buffer.
uint32 largestIndex16(const void* data, size_t count) { return scans().index16(data, count); }
uint32 largestIndex32(const void* data, size_t count) { return scans().index32(data, count); }

// Lists every variant this processor can run, from plain to widest, whereas scans keeps only the
// best. The variants must agree on every input, including an empty one.
std::vector<IndexScanVariant> availableIndexScans() {
    std::vector<IndexScanVariant> out{{"plain", &largestIndex16Plain, &largestIndex32Plain}};
    __builtin_cpu_init();
    // The checks are independent, so a processor with AVX2 gets all three entries.
    if (__builtin_cpu_supports("sse4.1")) out.push_back({"sse4.1", &largest16Sse41, &largest32Sse41});
    if (__builtin_cpu_supports("avx2")) out.push_back({"avx2", &largest16Avx2, &largest32Avx2});
    return out;
}

#else

// Without the vector loops the list still has its plain entry, so callers never get an empty one.
std::vector<IndexScanVariant> availableIndexScans() {
    return {{"plain", &largestIndex16Plain, &largestIndex32Plain}};
}


// With only one implementation there is nothing to choose, so the call is direct.
uint32 largestIndex16(const void* data, size_t count) { return largestIndex16Plain(data, count); }
uint32 largestIndex32(const void* data, size_t count) { return largestIndex32Plain(data, count); }

#endif

} // namespace MeshDetail
} // namespace Zorv
