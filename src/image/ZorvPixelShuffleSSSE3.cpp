// Vector loops of the direct conversion pairs: one SSSE3 byte shuffle moves 16 bytes at a time.
// The functions carry their own target attribute, so the library still runs on processors
// without SSSE3; findSimdShuffle checks the processor before handing them out.
#include "image/ZorvPixelShuffle.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZORV_PIXEL_SSSE3 1
#include <tmmintrin.h>
#endif

namespace Zorv {
namespace PixelDetail {

#if ZORV_PIXEL_SSSE3

namespace {

struct Layout {
    int bytes, r, g, b, a;
};

/// 16 control bytes of a byte shuffle, or 16 bytes OR-ed into its result.
struct Mask {
    uint8 m[16];
};

/// The channel (0 red ... 3 alpha) stored at `byte` of an element, or -1.
constexpr int channelAt(const Layout& l, int byte) {
    return l.r == byte ? 0 : l.g == byte ? 1 : l.b == byte ? 2 : l.a == byte ? 3 : -1;
}

constexpr int positionOf(const Layout& l, int channel) {
    return channel == 0 ? l.r : channel == 1 ? l.g : channel == 2 ? l.b : channel == 3 ? l.a : -1;
}

/**
 * The shuffle that builds 16 destination bytes, whose first pixel is `outFirst`, from 16 source
 * bytes loaded at pixel `loadFirst`. Bytes whose source lies outside the load (or is missing)
 * come out as 0, so the results of several loads can be OR-ed together.
 */
constexpr Mask shuffleMask(Layout s, Layout d, int loadFirst, int outFirst) {
    Mask out{};
    for (int o = 0; o < 16; ++o) {
        const int pixel = outFirst + o / d.bytes;
        const int from = positionOf(s, channelAt(d, o % d.bytes));
        const int index = (pixel - loadFirst) * s.bytes + from;
        out.m[o] = (from < 0 || index < 0 || index >= 16) ? 0x80 : uint8(index);
    }
    return out;
}

/// Opaque alpha for destinations whose source has none.
constexpr Mask fillMask(Layout s, Layout d) {
    Mask out{};
    for (int o = 0; o < 16; ++o) out.m[o] = (channelAt(d, o % d.bytes) == 3 && s.a < 0) ? 0xFF : 0;
    return out;
}

#define ZORV_SSSE3 __attribute__((target("ssse3")))

ZORV_SSSE3 inline __m128i load(const uint8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ZORV_SSSE3 inline __m128i load(const Mask& m) { return load(m.m); }
ZORV_SSSE3 inline void store(uint8* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

/**
 * One layout to another, 16 bytes at a time, by the shape of the pair:
 * - 3 or 4 bytes to 3 or 4 bytes: four pixels per shuffle. A 3-byte side uses 12 of the 16
 *   bytes loaded or stored; the surplus stored bytes are rewritten by the next step. The loop
 *   stops while every load and store still ends inside the row, and the portable loop does the
 *   rest.
 * - 1 byte to 4 bytes: one load feeds four shuffles and stores.
 * - 2 or 4 bytes to 1 byte: two or four loads are shuffled into one store.
 */
template <int SBytes, int SR, int SG, int SB, int SA, int DBytes, int DR, int DG, int DB, int DA>
ZORV_SSSE3 void simdShuffleRow(const uint8* src, uint8* dst, size_t count) {
    constexpr Layout s{SBytes, SR, SG, SB, SA}, d{DBytes, DR, DG, DB, DA};
    size_t i = 0;
    if constexpr (SBytes >= 3 && DBytes >= 3) {
        static constexpr Mask kShuffle = shuffleMask(s, d, 0, 0);
        static constexpr Mask kFill = fillMask(s, d);
        const __m128i shuffle = load(kShuffle), fill = load(kFill);
        // Two pixels of slack cover the 4 bytes a 3-byte side reaches past its 12.
        constexpr size_t slack = (SBytes == 3 || DBytes == 3) ? 2 : 0;
        for (; i + 4 + slack <= count; i += 4)
            store(dst + i * DBytes, _mm_or_si128(_mm_shuffle_epi8(load(src + i * SBytes), shuffle), fill));
    } else if constexpr (SBytes == 1) {
        static_assert(DBytes == 4, "a 1-byte source widens to 4 bytes");
        static constexpr Mask kShuffle[4] = {shuffleMask(s, d, 0, 0), shuffleMask(s, d, 0, 4),
                                             shuffleMask(s, d, 0, 8), shuffleMask(s, d, 0, 12)};
        static constexpr Mask kFill = fillMask(s, d);
        const __m128i fill = load(kFill);
        const __m128i s0 = load(kShuffle[0]), s1 = load(kShuffle[1]), s2 = load(kShuffle[2]), s3 = load(kShuffle[3]);
        for (; i + 16 <= count; i += 16) {
            const __m128i v = load(src + i);
            uint8* out = dst + i * 4;
            store(out, _mm_or_si128(_mm_shuffle_epi8(v, s0), fill));
            store(out + 16, _mm_or_si128(_mm_shuffle_epi8(v, s1), fill));
            store(out + 32, _mm_or_si128(_mm_shuffle_epi8(v, s2), fill));
            store(out + 48, _mm_or_si128(_mm_shuffle_epi8(v, s3), fill));
        }
    } else {
        static_assert(DBytes == 1 && (SBytes == 2 || SBytes == 4), "narrowing to one byte");
        constexpr int perLoad = 16 / SBytes;
        static constexpr Mask kShuffle[4] = {shuffleMask(s, d, 0, 0), shuffleMask(s, d, perLoad, 0),
                                             shuffleMask(s, d, 2 * perLoad, 0), shuffleMask(s, d, 3 * perLoad, 0)};
        for (; i + 16 <= count; i += 16) {
            const uint8* in = src + i * SBytes;
            __m128i acc = _mm_shuffle_epi8(load(in), load(kShuffle[0]));
            for (int k = 1; k < SBytes; ++k)
                acc = _mm_or_si128(acc, _mm_shuffle_epi8(load(in + 16 * k), load(kShuffle[k])));
            store(dst + i, acc);
        }
    }
    pickShuffle<SBytes, SR, SG, SB, SA, DBytes, DR, DG, DB, DA>()(src + i * SBytes, dst + i * DBytes, count - i);
}

ZORV_SSSE3 void simdL8ToL16Row(const uint8* src, uint8* dst, size_t count) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i v = load(src + i);
        store(dst + 2 * i, _mm_unpacklo_epi8(v, v));
        store(dst + 2 * i + 16, _mm_unpackhi_epi8(v, v));
    }
    l8ToL16Row(src + i, dst + 2 * i, count - i);
}

struct DirectConversion {
    PixelFormat src;
    PixelFormat dst;
    RowConverter convert;
};

#define ZORV_SIMD_PAIR(S, SL, D, DL) {PF_##S, PF_##D, &simdShuffleRow<ZORV_LAYOUT_##SL, ZORV_LAYOUT_##DL>},

const DirectConversion kSimd[] = {
    {PF_L8, PF_L16, &simdL8ToL16Row},
    ZORV_SHUFFLE_PAIRS(ZORV_SIMD_PAIR)
};

#undef ZORV_SIMD_PAIR

bool processorHasSsse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

} // namespace

RowConverter findSimdShuffle(PixelFormat src, PixelFormat dst) {
    static const bool available = processorHasSsse3();
    if (!available) return nullptr;
    for (const DirectConversion& d : kSimd)
        if (d.src == src && d.dst == dst) return d.convert;
    return nullptr;
}

#else

RowConverter findSimdShuffle(PixelFormat, PixelFormat) { return nullptr; }

#endif

} // namespace PixelDetail
} // namespace Zorv
