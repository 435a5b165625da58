// Whole-box pixel conversion: copies, direct loops for the 8-bit-per-channel formats, tables
// for the other conversions from whole-byte channels, and the float path for everything else.
#include "ZorvPixelFormat.h"

#include <cstring>

#include "ZorvException.h"
#include "ZorvPixelBox.h"
#include "image/ZorvPixelByteChannels.h"
#include "image/ZorvPixelFormatTable.h"
#include "image/ZorvPixelShuffle.h"

namespace Zorv {

using PixelDetail::ByteChannelConverter;
using PixelDetail::RowConverter;

namespace {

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
    if (RowConverter direct = PixelDetail::findDirectConversion(srcFormat, dstFormat)) {
        forEachRow(src, srcBytes, dst, dstBytes, direct);
        return;
    }
    ByteChannelConverter byteChannels;
    if (byteChannels.prepare(srcFormat, dstFormat)) {
        forEachRow(src, srcBytes, dst, dstBytes, [&byteChannels](const uint8* from, uint8* to, size_t n) {
            byteChannels.convertRow(from, to, n);
        });
        return;
    }

    forEachRow(src, srcBytes, dst, dstBytes, [srcFormat, dstFormat](const uint8* from, uint8* to, size_t n) {
        PixelDetail::convertRowThroughFloat(from, srcFormat, to, dstFormat, n);
    });
}

} // namespace Zorv
