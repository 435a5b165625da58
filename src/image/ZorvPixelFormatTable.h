// The pixel format description table and the per-pixel codecs built on it; private to the library.
#ifndef ZORV_PIXELFORMATTABLE_H
#define ZORV_PIXELFORMATTABLE_H

#include "ZorvPixelFormat.h"

namespace Zorv {
namespace PixelDetail {

/// One row of the format table.
struct FormatDescription {
    const char* name;
    uint8 elemBytes;
    uint32 flags;
    PixelComponentType componentType;
    uint8 componentCount;
    uint8 rbits, gbits, bbits, abits;
    uint32 rmask, gmask, bmask, amask;
    uint8 rshift, gshift, bshift, ashift;
};

/// The row of `format`; values outside the enumeration get the `PF_UNKNOWN` row.
const FormatDescription& describe(PixelFormat format);

/// Whether `format` names a row of the table.
inline bool isInTable(PixelFormat format) { return format >= PF_UNKNOWN && format < PF_COUNT; }

/// Packs one float colour; throws UnimplementedException for formats without a per-pixel layout.
void packFloat(float r, float g, float b, float a, PixelFormat format, const FormatDescription& des,
               uint8* dest);
/// Unpacks one float colour; throws UnimplementedException for formats without a per-pixel layout.
void unpackFloat(float* r, float* g, float* b, float* a, PixelFormat format, const FormatDescription& des,
                 const uint8* src);

/// Converts `count` consecutive pixels with one float unpack and one pack each.
void convertRowThroughFloat(const uint8* src, PixelFormat srcFormat, uint8* dst, PixelFormat dstFormat,
                            size_t count);

} // namespace PixelDetail
} // namespace Zorv

#endif
