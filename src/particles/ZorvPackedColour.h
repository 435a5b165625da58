// Colour packing for the particle and billboard vertex loops.
#ifndef ZORV_PACKEDCOLOUR_H
#define ZORV_PACKEDCOLOUR_H

#include "ZorvColourValue.h"
#include "ZorvVertexDeclaration.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorv {

/// The render system's packed colour layout, or ABGR without one; asked once per fill.
VertexElementType currentColourVertexType();

inline uint32 packedColourChannel(Real v) {
    // Out of range clamps, and NaN ends up as 0 (the first test fails for it).
    v = v > Real(0) ? v : Real(0);
    v = v < Real(1) ? v : Real(1);
    return static_cast<uint32>(v * Real(255));
}

/// The colour in `type`'s layout (ARGB or ABGR), without a call into the render system.
inline uint32 packColour(const ColourValue& c, VertexElementType type) {
#if defined(__SSE2__)
    // All four channels at once: clamp (max first, so NaN becomes 0), scale, truncate, narrow.
    __m128 v = _mm_set_ps(c.a, c.b, c.g, c.r);
    if (type == VET_COLOUR_ARGB) v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128i i32 = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
    const __m128i i16 = _mm_packs_epi32(i32, i32);
    return static_cast<uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(i16, i16)));
#else
    const uint32 r = packedColourChannel(c.r), g = packedColourChannel(c.g), b = packedColourChannel(c.b),
                 a = packedColourChannel(c.a);
    const uint32 rb = type == VET_COLOUR_ARGB ? (r << 16) | b : (b << 16) | r;
    return (a << 24) | (g << 8) | rb;
#endif
}

} // namespace Zorv

#endif
