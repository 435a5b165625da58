// Whole-box pixel conversion: copies, direct loops for the 8-bit-per-channel formats, and the
// float path for everything else.
#include "ZorvPixelFormat.h"

#include <cstring>

#include "ZorvException.h"
#include "ZorvPixelBox.h"
#include "image/ZorvPixelFormatTable.h"

namespace Zorv {

namespace {

typedef void (*RowConverter)(const uint8* src, uint8* dst, size_t count);

// Byte positions of red, green, blue and alpha inside one element, as stored in memory
// (little-endian); -1 where the format has no such channel. Luminance sources give the same
// position for red, green and blue.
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

/// 4-byte to 4-byte layouts, one integer per pixel, which the compiler vectorises into shuffles.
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

/// Helper so the layout macros, which expand to five arguments, can be passed as two.
template <int SBytes, int SR, int SG, int SB, int SA>
struct From {
    template <int DBytes, int DR, int DG, int DB, int DA>
    static constexpr RowConverter to() {
        return pickShuffle<SBytes, SR, SG, SB, SA, DBytes, DR, DG, DB, DA>();
    }
};

void l8ToL16Row(const uint8* src, uint8* dst, size_t count) {
    // value * 257 puts the byte in both halves of the little-endian 16-bit value.
    for (size_t i = 0; i < count; ++i, dst += 2) dst[0] = dst[1] = src[i];
}

struct DirectConversion {
    PixelFormat src;
    PixelFormat dst;
    RowConverter convert;
};

#define ZORV_DIRECT(S, D) {PF_##S, PF_##D, From<ZORV_LAYOUT_##S>::to<ZORV_LAYOUT_##D>()}

const DirectConversion kDirect[] = {
    {PF_L8, PF_L16, &l8ToL16Row},
    ZORV_DIRECT(L8, A8R8G8B8),
    ZORV_DIRECT(L8, A8B8G8R8),
    ZORV_DIRECT(L8, B8G8R8A8),
    {PF_L16, PF_L8, From<ZORV_LAYOUT_L16_HIGH>::to<ZORV_LAYOUT_L8_DEST>()},
    ZORV_DIRECT(R8G8B8, B8G8R8),
    ZORV_DIRECT(R8G8B8, A8R8G8B8),
    ZORV_DIRECT(R8G8B8, A8B8G8R8),
    ZORV_DIRECT(R8G8B8, B8G8R8A8),
    ZORV_DIRECT(B8G8R8, R8G8B8),
    ZORV_DIRECT(B8G8R8, A8R8G8B8),
    ZORV_DIRECT(B8G8R8, A8B8G8R8),
    ZORV_DIRECT(B8G8R8, B8G8R8A8),
    {PF_A8R8G8B8, PF_L8, From<ZORV_LAYOUT_A8R8G8B8>::to<ZORV_LAYOUT_L8_DEST>()},
    ZORV_DIRECT(A8R8G8B8, R8G8B8),
    ZORV_DIRECT(A8R8G8B8, B8G8R8),
    ZORV_DIRECT(A8R8G8B8, A8B8G8R8),
    ZORV_DIRECT(A8R8G8B8, B8G8R8A8),
    ZORV_DIRECT(A8R8G8B8, R8G8B8A8),
    {PF_A8B8G8R8, PF_L8, From<ZORV_LAYOUT_A8B8G8R8>::to<ZORV_LAYOUT_L8_DEST>()},
    ZORV_DIRECT(A8B8G8R8, A8R8G8B8),
    ZORV_DIRECT(A8B8G8R8, B8G8R8A8),
    ZORV_DIRECT(A8B8G8R8, R8G8B8A8),
    {PF_B8G8R8A8, PF_L8, From<ZORV_LAYOUT_B8G8R8A8>::to<ZORV_LAYOUT_L8_DEST>()},
    ZORV_DIRECT(B8G8R8A8, A8R8G8B8),
    ZORV_DIRECT(B8G8R8A8, A8B8G8R8),
    ZORV_DIRECT(B8G8R8A8, R8G8B8A8),
    ZORV_DIRECT(X8R8G8B8, A8R8G8B8),
    ZORV_DIRECT(X8R8G8B8, A8B8G8R8),
    ZORV_DIRECT(X8R8G8B8, B8G8R8A8),
    ZORV_DIRECT(X8R8G8B8, R8G8B8A8),
    ZORV_DIRECT(X8B8G8R8, A8R8G8B8),
    ZORV_DIRECT(X8B8G8R8, A8B8G8R8),
    ZORV_DIRECT(X8B8G8R8, B8G8R8A8),
    ZORV_DIRECT(X8B8G8R8, R8G8B8A8),
    ZORV_DIRECT(R8G8B8A8, A8R8G8B8),
    ZORV_DIRECT(R8G8B8A8, A8B8G8R8),
    ZORV_DIRECT(R8G8B8A8, B8G8R8A8),
};

#undef ZORV_DIRECT

RowConverter findDirect(PixelFormat src, PixelFormat dst) {
    for (const DirectConversion& d : kDirect)
        if (d.src == src && d.dst == dst) return d.convert;
    return nullptr;
}

String describeExtents(const Box& box) {
    return std::to_string(box.getWidth()) + "x" + std::to_string(box.getHeight()) + "x" +
           std::to_string(box.getDepth());
}

/// Address of pixel (x, y, z) of the box, in the box's coordinates.
inline uint8* pixelAt(const PixelBox& box, size_t elemBytes, size_t x, size_t y, size_t z) {
    return static_cast<uint8*>(box.data) + (x + y * box.rowPitch + z * box.slicePitch) * elemBytes;
}

/// Calls `rowFn(srcRow, dstRow, pixels)` for every row of the two boxes, or once when both are gapless.
template <typename RowFn>
void forEachRow(const PixelBox& src, size_t srcBytes, const PixelBox& dst, size_t dstBytes, RowFn rowFn) {
    const size_t width = src.getWidth(), height = src.getHeight(), depth = src.getDepth();
    if (src.isConsecutive() && dst.isConsecutive()) {
        rowFn(pixelAt(src, srcBytes, src.left, src.top, src.front), pixelAt(dst, dstBytes, dst.left, dst.top, dst.front),
              width * height * depth);
        return;
    }
    for (size_t z = 0; z < depth; ++z) {
        for (size_t y = 0; y < height; ++y) {
            rowFn(pixelAt(src, srcBytes, src.left, src.top + y, src.front + z),
                  pixelAt(dst, dstBytes, dst.left, dst.top + y, dst.front + z), width);
        }
    }
}

void validateBoxes(const PixelBox& src, const PixelBox& dst) {
    const char* const where = "PixelUtil::bulkPixelConversion";
    if (!src.isValid() || !dst.isValid())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(where) + ": a box has an edge before its opposite edge", where);
    if (src.getWidth() != dst.getWidth() || src.getHeight() != dst.getHeight() || src.getDepth() != dst.getDepth())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(where) + ": source extents " + describeExtents(src) + " differ from destination extents " +
                        describeExtents(dst),
                    where);
    const bool empty = src.getWidth() == 0 || src.getHeight() == 0 || src.getDepth() == 0;
    if (!empty && (!src.data || !dst.data))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(where) + ": the " + (src.data ? "destination" : "source") + " box has no data", where);
}

} // namespace

void PixelUtil::bulkPixelConversion(void* src, PixelFormat srcFormat, void* dest, PixelFormat dstFormat,
                                    unsigned int count) {
    bulkPixelConversion(PixelBox(count, 1, 1, srcFormat, src), PixelBox(count, 1, 1, dstFormat, dest));
}

void PixelUtil::bulkPixelConversion(const PixelBox& src, const PixelBox& dst) {
    validateBoxes(src, dst);
    if (src.getWidth() == 0 || src.getHeight() == 0 || src.getDepth() == 0) return;

    if (isCompressed(src.format) || isCompressed(dst.format)) {
        if (src.format != dst.format)
            ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                        "This method can not be used to compress or decompress images",
                        "PixelUtil::bulkPixelConversion");
        // Compressed data cannot be addressed by pixel; the box is the whole surface.
        std::memmove(dst.data, src.data, getMemorySize(src.getWidth(), src.getHeight(), src.getDepth(), src.format));
        return;
    }

    PixelFormat srcFormat = src.format;
    PixelFormat dstFormat = dst.format;
    const auto copy = [](const PixelBox& s, const PixelBox& d, size_t elemBytes) {
        forEachRow(s, elemBytes, d, elemBytes,
                   [elemBytes](const uint8* from, uint8* to, size_t n) { std::memmove(to, from, n * elemBytes); });
    };
    if (srcFormat == dstFormat) {
        copy(src, dst, getNumElemBytes(srcFormat));
        return;
    }

    // The unused byte of the X8 formats may as well carry alpha; reading it as alpha is harmless
    // when the destination drops alpha anyway. Both let more pairs take a direct loop.
    if (dstFormat == PF_X8R8G8B8) dstFormat = PF_A8R8G8B8;
    else if (dstFormat == PF_X8B8G8R8) dstFormat = PF_A8B8G8R8;
    if (!hasAlpha(dstFormat)) {
        if (srcFormat == PF_X8R8G8B8) srcFormat = PF_A8R8G8B8;
        else if (srcFormat == PF_X8B8G8R8) srcFormat = PF_A8B8G8R8;
    }

    const size_t srcBytes = getNumElemBytes(srcFormat);
    const size_t dstBytes = getNumElemBytes(dstFormat);
    if (srcFormat == dstFormat) {
        copy(src, dst, srcBytes);
        return;
    }
    if (RowConverter direct = findDirect(srcFormat, dstFormat)) {
        forEachRow(src, srcBytes, dst, dstBytes, direct);
        return;
    }

    forEachRow(src, srcBytes, dst, dstBytes, [srcFormat, dstFormat](const uint8* from, uint8* to, size_t n) {
        PixelDetail::convertRowThroughFloat(from, srcFormat, to, dstFormat, n);
    });
}

} // namespace Zorv
