// Byte rearrangements between the 8-bit-per-channel formats: the layouts, the portable row
// loops, and the lookup of the fastest loop for a pair; private to the library.
#ifndef ZORV_PIXELSHUFFLE_H
#define ZORV_PIXELSHUFFLE_H

#include "ZorvPixelFormat.h"

#include <cstring>

namespace Zorv {
namespace PixelDetail {

/// Converts `count` consecutive pixels; source and destination never overlap.
typedef void (*RowConverter)(const uint8* src, uint8* dst, size_t count);

// Byte positions of red, green, blue and alpha inside one element, as stored in memory
// (little-endian), after the element size; -1 where the format has no such channel. Luminance
// sources give the same position for red, green and blue.
#define ZORV_LAYOUT_L8 1, 0, 0, 0, -1
#define ZORV_LAYOUT_L16_HIGH 2, 1, 1, 1, -1
#define ZORV_LAYOUT_L8_DEST 1, 0, -1, -1, -1
#define ZORV_LAYOUT_R8G8B8 3, 2, 1, 0, -1
#define ZORV_LAYOUT_B8G8R8 3, 0, 1, 2, -1
#define ZORV_LAYOUT_A8R8G8B8 4, 2, 1, 0, 3
#define ZORV_LAYOUT_A8B8G8R8 4, 0, 1, 2, 3
#define ZORV_LAYOUT_B8G8R8A8 4, 1, 2, 3, 0
#define ZORV_LAYOUT_R8G8B8A8 4, 3, 2, 1, 0
#define ZORV_LAYOUT_X8R8G8B8 4, 2, 1, 0, -1
#define ZORV_LAYOUT_X8B8G8R8 4, 0, 1, 2, -1

/**
 * Every pair with a direct loop except PF_L8 -> PF_L16, as X(source format, source layout,
 * destination format, destination layout). The layouts of the luminance pairs differ from the
 * format names: PF_L16 is read through its high byte, and PF_L8 is written from red alone.
 */
#define ZORV_SHUFFLE_PAIRS(X)                                                                                     \
    X(L8, L8, A8R8G8B8, A8R8G8B8)                                                                                 \
    X(L8, L8, A8B8G8R8, A8B8G8R8)                                                                                 \
    X(L8, L8, B8G8R8A8, B8G8R8A8)                                                                                 \
    X(L16, L16_HIGH, L8, L8_DEST)                                                                                 \
    X(R8G8B8, R8G8B8, B8G8R8, B8G8R8)                                                                             \
    X(R8G8B8, R8G8B8, A8R8G8B8, A8R8G8B8)                                                                         \
    X(R8G8B8, R8G8B8, A8B8G8R8, A8B8G8R8)                                                                         \
    X(R8G8B8, R8G8B8, B8G8R8A8, B8G8R8A8)                                                                         \
    X(B8G8R8, B8G8R8, R8G8B8, R8G8B8)                                                                             \
    X(B8G8R8, B8G8R8, A8R8G8B8, A8R8G8B8)                                                                         \
    X(B8G8R8, B8G8R8, A8B8G8R8, A8B8G8R8)                                                                         \
    X(B8G8R8, B8G8R8, B8G8R8A8, B8G8R8A8)                                                                         \
    X(A8R8G8B8, A8R8G8B8, L8, L8_DEST)                                                                            \
    X(A8R8G8B8, A8R8G8B8, R8G8B8, R8G8B8)                                                                         \
    X(A8R8G8B8, A8R8G8B8, B8G8R8, B8G8R8)                                                                         \
    X(A8R8G8B8, A8R8G8B8, A8B8G8R8, A8B8G8R8)                                                                     \
    X(A8R8G8B8, A8R8G8B8, B8G8R8A8, B8G8R8A8)                                                                     \
    X(A8R8G8B8, A8R8G8B8, R8G8B8A8, R8G8B8A8)                                                                     \
    X(A8B8G8R8, A8B8G8R8, L8, L8_DEST)                                                                            \
    X(A8B8G8R8, A8B8G8R8, A8R8G8B8, A8R8G8B8)                                                                     \
    X(A8B8G8R8, A8B8G8R8, B8G8R8A8, B8G8R8A8)                                                                     \
    X(A8B8G8R8, A8B8G8R8, R8G8B8A8, R8G8B8A8)                                                                     \
    X(B8G8R8A8, B8G8R8A8, L8, L8_DEST)                                                                            \
    X(B8G8R8A8, B8G8R8A8, A8R8G8B8, A8R8G8B8)                                                                     \
    X(B8G8R8A8, B8G8R8A8, A8B8G8R8, A8B8G8R8)                                                                     \
    X(B8G8R8A8, B8G8R8A8, R8G8B8A8, R8G8B8A8)                                                                     \
    X(X8R8G8B8, X8R8G8B8, A8R8G8B8, A8R8G8B8)                                                                     \
    X(X8R8G8B8, X8R8G8B8, A8B8G8R8, A8B8G8R8)                                                                     \
    X(X8R8G8B8, X8R8G8B8, B8G8R8A8, B8G8R8A8)                                                                     \
    X(X8R8G8B8, X8R8G8B8, R8G8B8A8, R8G8B8A8)                                                                     \
    X(X8B8G8R8, X8B8G8R8, A8R8G8B8, A8R8G8B8)                                                                     \
    X(X8B8G8R8, X8B8G8R8, A8B8G8R8, A8B8G8R8)                                                                     \
    X(X8B8G8R8, X8B8G8R8, B8G8R8A8, B8G8R8A8)                                                                     \
    X(X8B8G8R8, X8B8G8R8, R8G8B8A8, R8G8B8A8)                                                                     \
    X(R8G8B8A8, R8G8B8A8, A8R8G8B8, A8R8G8B8)                                                                     \
    X(R8G8B8A8, R8G8B8A8, A8B8G8R8, A8B8G8R8)                                                                     \
    X(R8G8B8A8, R8G8B8A8, B8G8R8A8, B8G8R8A8)

/// Moves bytes from one 8-bit layout to another; a missing source alpha reads as 255.
template <int SBytes, int SR, int SG, int SB, int SA, int DBytes, int DR, int DG, int DB, int DA>
void shuffleRow(const uint8* src, uint8* dst, size_t count) {
    for (size_t i = 0; i < count; ++i, src += SBytes, dst += DBytes) {
        const uint8 r = src[SR];
        const uint8 g = src[SG];
        const uint8 b = src[SB];
        uint8 a = 255;
        if constexpr (SA >= 0) a = src[SA];
        if constexpr (DR >= 0) dst[DR] = r;
        if constexpr (DG >= 0) dst[DG] = g;
        if constexpr (DB >= 0) dst[DB] = b;
        if constexpr (DA >= 0) dst[DA] = a;
    }
}

/// A 4-byte element as the little-endian integer the layouts describe.
inline uint32 loadLittleEndian32(const uint8* p) {
    uint32 v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline void storeLittleEndian32(uint32 v, uint8* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, sizeof v);
}

/// Moves one pixel held as a little-endian integer from one layout to another.
template <int SR, int SG, int SB, int SA, int DR, int DG, int DB, int DA>
inline uint32 shuffleWord(uint32 v) {
    uint32 out = ((v >> (8 * SR)) & 0xFFu) << (8 * DR) | ((v >> (8 * SG)) & 0xFFu) << (8 * DG) |
                 ((v >> (8 * SB)) & 0xFFu) << (8 * DB);
    if constexpr (DA >= 0) out |= (SA >= 0 ? (v >> (8 * (SA >= 0 ? SA : 0))) & 0xFFu : 0xFFu) << (8 * DA);
    return out;
}

/// 4-byte to 4-byte layouts, one integer per pixel.
template <int SR, int SG, int SB, int SA, int DR, int DG, int DB, int DA>
void shuffleRow32(const uint8* src, uint8* dst, size_t count) {
    for (size_t i = 0; i < count; ++i)
        storeLittleEndian32(shuffleWord<SR, SG, SB, SA, DR, DG, DB, DA>(loadLittleEndian32(src + 4 * i)), dst + 4 * i);
}

/**
 * Layouts with a 3-byte side, still one integer per pixel: every pixel but the last loads or
 * stores four bytes, the fourth belonging to the next pixel (read and ignored, or written and
 * then overwritten by that pixel). The last pixel goes byte by byte so that nothing past the
 * row is touched.
 */
template <int SBytes, int SR, int SG, int SB, int SA, int DBytes, int DR, int DG, int DB, int DA>
void shuffleRow24(const uint8* src, uint8* dst, size_t count) {
    if (count == 0) return;
    for (size_t i = 0; i + 1 < count; ++i, src += SBytes, dst += DBytes)
        storeLittleEndian32(shuffleWord<SR, SG, SB, SA, DR, DG, DB, DA>(loadLittleEndian32(src)), dst);
    shuffleRow<SBytes, SR, SG, SB, SA, DBytes, DR, DG, DB, DA>(src, dst, 1);
}

/// The fastest portable loop for a pair of layouts.
template <int SBytes, int SR, int SG, int SB, int SA, int DBytes, int DR, int DG, int DB, int DA>
constexpr RowConverter pickShuffle() {
    constexpr bool wordSized = (SBytes == 3 || SBytes == 4) && (DBytes == 3 || DBytes == 4) && DR >= 0 &&
                               DG >= 0 && DB >= 0;
    if constexpr (SBytes == 4 && DBytes == 4 && wordSized)
        return &shuffleRow32<SR, SG, SB, SA, DR, DG, DB, DA>;
    else if constexpr (wordSized)
        return &shuffleRow24<SBytes, SR, SG, SB, SA, DBytes, DR, DG, DB, DA>;
    else
        return &shuffleRow<SBytes, SR, SG, SB, SA, DBytes, DR, DG, DB, DA>;
}

/// PF_L8 -> PF_L16: value * 257 puts the byte in both halves of the little-endian 16-bit value.
inline void l8ToL16Row(const uint8* src, uint8* dst, size_t count) {
    for (size_t i = 0; i < count; ++i, dst += 2) dst[0] = dst[1] = src[i];
}

// Exported so that the tests can check each loop on its own.

/// The portable loop for a direct pair, or null when the pair has none.
ZORV_EXPORT RowConverter findScalarShuffle(PixelFormat src, PixelFormat dst);

/// The vector loop for a direct pair, or null when the pair has none or the processor lacks the
/// instructions (checked once, at run time).
ZORV_EXPORT RowConverter findSimdShuffle(PixelFormat src, PixelFormat dst);

/// The loop bulk conversion uses for a direct pair: the vector loop where there is one.
inline RowConverter findDirectConversion(PixelFormat src, PixelFormat dst) {
    if (RowConverter simd = findSimdShuffle(src, dst)) return simd;
    return findScalarShuffle(src, dst);
}

} // namespace PixelDetail
} // namespace Zorv

#endif
