/*
 * Encodes and decodes single pixels and whole rows, with red, green, blue and alpha as the common
 * form between formats. Native-endian formats are driven by the masks, shifts and widths of their
 * FormatDescription; the others have a case each in a switch, and a format with neither throws.
 * The PixelUtil functions look up the description and hand over to the shared codecs, or stay in
 * integers when the caller works in bytes. Row conversion applies the same rules, with a faster
 * loop when both formats are native-endian.
 */
#include "ZorvPixelFormat.h"

#include <cstring>

#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "image/ZorvFixedPoint.h"
#include "image/ZorvHalfFloat.h"
#include "image/ZorvPixelFormatTable.h"

namespace Zorv {
namespace PixelDetail {

namespace {

// Builds the value byte by byte, so the result does not depend on host byte order or alignment,
// and a 3-byte pixel is read without touching a fourth byte. Bytes 0x34 0x12 give 0x1234. bytes
// can be at most 4, the width of the result.
inline uint32 readLittleEndian(const uint8* src, unsigned bytes) {
    uint32 value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= uint32(src[i]) << (8 * i);
    return value;
}

// Writes exactly `bytes` bytes, so a 3-byte pixel leaves the first byte of its neighbour alone.
inline void writeLittleEndian(uint32 value, uint8* dest, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) dest[i] = uint8(value >> (8 * i));
}

// memcpy lets dest be unaligned; the value is stored in host byte order, unlike the native-endian
// fields above.
inline void storeFloat(float value, uint8* dest) { std::memcpy(dest, &value, sizeof value); }

inline float loadFloat(const uint8* src) {
    float value;
    std::memcpy(&value, src, sizeof value);
    return value;
}

inline void storeHalf(float value, uint8* dest) {
    const uint16 half = floatToHalf(value);
    std::memcpy(dest, &half, sizeof half);
}

inline float loadHalf(const uint8* src) {
    uint16 half;
    std::memcpy(&half, src, sizeof half);
    return halfToFloat(half);
}

inline void storeShort(float value, uint8* dest) {
    const uint16 s = uint16(floatToFixed(value, 16));
    std::memcpy(dest, &s, sizeof s);
}

// Dividing by 65535 rather than 65536 makes the largest stored value exactly 1.0.
inline float loadShort(const uint8* src) {
    uint16 s;
    std::memcpy(&s, src, sizeof s);
    return float(s) / 65535.0f;
}

inline float byteToFloat(uint8 value) { return float(value) / 255.0f; }

} // namespace

namespace {

// The codecs proper; inlined into the per-pixel entry points and the conversion row loop.
inline void packFloatImpl(float r, float g, float b, float a, PixelFormat format, const FormatDescription& des,
                          uint8* dest) {
    if (des.flags & PFF_NATIVEENDIAN) {
        // Masking after the shift keeps each field inside its own bits, so the four can be OR-ed
        // together.
        const uint32 value = ((floatToFixed(r, des.rbits) << des.rshift) & des.rmask) |
                             ((floatToFixed(g, des.gbits) << des.gshift) & des.gmask) |
                             ((floatToFixed(b, des.bbits) << des.bshift) & des.bmask) |
                             ((floatToFixed(a, des.abits) << des.ashift) & des.amask);
        writeLittleEndian(value, dest, des.elemBytes);
        return;
    }
    switch (format) {
    // The luminance is taken from red alone; green and blue are dropped, not averaged in.
    case PF_BYTE_LA:
        dest[0] = uint8(floatToFixed(r, 8));
        dest[1] = uint8(floatToFixed(a, 8));
        break;
    case PF_FLOAT16_RGB:
        storeHalf(r, dest);
        storeHalf(g, dest + 2);
        storeHalf(b, dest + 4);
        break;
    case PF_FLOAT16_RGBA:
        storeHalf(r, dest);
        storeHalf(g, dest + 2);
        storeHalf(b, dest + 4);
        storeHalf(a, dest + 6);
        break;
    case PF_FLOAT32_RGB:
        storeFloat(r, dest);
        storeFloat(g, dest + 4);
        storeFloat(b, dest + 8);
        break;
    case PF_FLOAT32_RGBA:
        storeFloat(r, dest);
        storeFloat(g, dest + 4);
        storeFloat(b, dest + 8);
        storeFloat(a, dest + 12);
        break;
    case PF_FLOAT16_R:
        storeHalf(r, dest);
        break;
    case PF_FLOAT32_R:
        storeFloat(r, dest);
        break;
    // Green comes first in memory here, so red goes to the second half; unpacking has to mirror
    // this order.
    case PF_FLOAT16_GR:
        storeHalf(g, dest);
        storeHalf(r, dest + 2);
        break;
    case PF_FLOAT32_GR:
        storeFloat(g, dest);
        storeFloat(r, dest + 4);
        break;
    case PF_SHORT_RGBA:
        storeShort(r, dest);
        storeShort(g, dest + 2);
        storeShort(b, dest + 4);
        storeShort(a, dest + 6);
        break;
    case PF_SHORT_RGB:
        storeShort(r, dest);
        storeShort(g, dest + 2);
        storeShort(b, dest + 4);
        break;
    default:
        ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "pack to " + PixelUtil::getFormatName(format) + " not implemented",
                    "PixelUtil::packColour");
    }
}

inline void unpackFloatImpl(float* r, float* g, float* b, float* a, PixelFormat format,
                            const FormatDescription& des, const uint8* src) {
    if (des.flags & PFF_NATIVEENDIAN) {
        const uint32 value = readLittleEndian(src, des.elemBytes);
        // A luminance format keeps its value in the red field, which is copied to all three
        // colours. Without PFF_HASALPHA the alpha reads as 1.0, whatever any spare bits of the
        // element hold.
        if (des.flags & PFF_LUMINANCE) {
            *r = *g = *b = fixedToFloat((value & des.rmask) >> des.rshift, des.rbits);
        } else {
            *r = fixedToFloat((value & des.rmask) >> des.rshift, des.rbits);
            *g = fixedToFloat((value & des.gmask) >> des.gshift, des.gbits);
            *b = fixedToFloat((value & des.bmask) >> des.bshift, des.bbits);
        }
        *a = (des.flags & PFF_HASALPHA) ? fixedToFloat((value & des.amask) >> des.ashift, des.abits) : 1.0f;
        return;
    }
    switch (format) {
    case PF_BYTE_LA:
        *r = *g = *b = byteToFloat(src[0]);
        *a = byteToFloat(src[1]);
        break;
    case PF_FLOAT16_RGB:
        *r = loadHalf(src);
        *g = loadHalf(src + 2);
        *b = loadHalf(src + 4);
        *a = 1.0f;
        break;
    case PF_FLOAT16_RGBA:
        *r = loadHalf(src);
        *g = loadHalf(src + 2);
        *b = loadHalf(src + 4);
        *a = loadHalf(src + 6);
        break;
    case PF_FLOAT32_RGB:
        *r = loadFloat(src);
        *g = loadFloat(src + 4);
        *b = loadFloat(src + 8);
        *a = 1.0f;
        break;
    case PF_FLOAT32_RGBA:
        *r = loadFloat(src);
        *g = loadFloat(src + 4);
        *b = loadFloat(src + 8);
        *a = loadFloat(src + 12);
        break;
    // A single channel is spread to grey. Packing to this format takes red alone, so the value
    // finds its way back.
    case PF_FLOAT16_R:
        *r = *g = *b = loadHalf(src);
        *a = 1.0f;
        break;
    case PF_FLOAT32_R:
        *r = *g = *b = loadFloat(src);
        *a = 1.0f;
        break;
    // Blue has no storage in this format and is given red's value, not zero.
    case PF_FLOAT16_GR:
        *g = loadHalf(src);
        *r = *b = loadHalf(src + 2);
        *a = 1.0f;
        break;
    case PF_FLOAT32_GR:
        *g = loadFloat(src);
        *r = *b = loadFloat(src + 4);
        *a = 1.0f;
        break;
    case PF_SHORT_RGBA:
        *r = loadShort(src);
        *g = loadShort(src + 2);
        *b = loadShort(src + 4);
        *a = loadShort(src + 6);
        break;
    case PF_SHORT_RGB:
        *r = loadShort(src);
        *g = loadShort(src + 2);
        *b = loadShort(src + 4);
        *a = 1.0f;
        break;
    default:
        ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED,
                    "unpack from " + PixelUtil::getFormatName(format) + " not implemented",
                    "PixelUtil::unpackColour");
    }
}

} // namespace

// Callable form of the inlined codec. des must be the description of format: the flags and field
// layout come from des, while the switch goes by format.
void packFloat(float r, float g, float b, float a, PixelFormat format, const FormatDescription& des,
               uint8* dest) {
    packFloatImpl(r, g, b, a, format, des, dest);
}

void unpackFloat(float* r, float* g, float* b, float* a, PixelFormat format, const FormatDescription& des,
                 const uint8* src) {
    unpackFloatImpl(r, g, b, a, format, des, src);
}

namespace {

/// One channel of a native-endian format with its fixed-point constants worked out once.
struct NativeChannel {
    // Covers the field where it sits in the element, so unpacking masks before shifting down and
    // packing masks after shifting up.
    uint32 mask;
    uint32 shift;
    uint32 max;     // 2^bits - 1
    float scale;    // 2^bits, for packing
    float divisor;  // 2^bits - 1, for unpacking

    // bits must stay below 32 for the shifts to be defined. An absent channel with 0 bits gets max
    // 0 and divisor 0, and unpack tests max so that it returns 0 instead of dividing by zero.
    NativeChannel(uint32 m, uint8 s, uint8 bits)
        : mask(m), shift(s), max((1u << bits) - 1), scale(float(1u << bits)), divisor(float((1u << bits) - 1)) {}

    // Same rules as fixedToFloat / floatToFixed, without recomputing the constants per pixel.
    float unpack(uint32 value) const { return max ? float((value & mask) >> shift) / divisor : 0.0f; }
    // Scales by 2^bits and truncates, which splits 0 to 1 into equal steps: with 5 bits, 0.5 gives
    // 16. A value of 1.0 would give 32 and overflow the field, so it is set to 31. Unpacking
    // divides by 31, so a stored 10 becomes 10 / 31, scales to 10.3 and packs to 10 again.
    uint32 pack(float value) const {
        uint32 q;
        // Written as a negated test so that NaN also ends up as 0; converting NaN to an integer is
        // undefined.
        if (!(value > 0.0f)) q = 0;
        else if (value >= 1.0f) q = max;
        else q = uint32(value * scale);
        return (q << shift) & mask;
    }
};

// Both formats must be native-endian. The eight channels are set up once per row, leaving only
// masks, shifts and float arithmetic for each pixel.
void convertNativeRow(const uint8* src, const FormatDescription& s, uint8* dst, const FormatDescription& d,
                      size_t count) {
    const NativeChannel sr(s.rmask, s.rshift, s.rbits), sg(s.gmask, s.gshift, s.gbits),
        sb(s.bmask, s.bshift, s.bbits), sa(s.amask, s.ashift, s.abits);
    const NativeChannel dr(d.rmask, d.rshift, d.rbits), dg(d.gmask, d.gshift, d.gbits),
        db(d.bmask, d.bshift, d.bbits), da(d.amask, d.ashift, d.abits);
    const unsigned srcBytes = s.elemBytes, dstBytes = d.elemBytes;
    const bool luminance = (s.flags & PFF_LUMINANCE) != 0;
    const bool alpha = (s.flags & PFF_HASALPHA) != 0;
    for (size_t i = 0; i < count; ++i, src += srcBytes, dst += dstBytes) {
        const uint32 value = readLittleEndian(src, srcBytes);
        const float r = sr.unpack(value);
        // A luminance source has its value in red only, so the green and blue fields are not
        // consulted.
        const float g = luminance ? r : sg.unpack(value);
        const float b = luminance ? r : sb.unpack(value);
        const float a = alpha ? sa.unpack(value) : 1.0f;
        // A destination channel of 0 bits packs to 0, so it adds nothing to the element.
        writeLittleEndian(dr.pack(r) | dg.pack(g) | db.pack(b) | da.pack(a), dst, dstBytes);
    }
}

} // namespace

// Converts count pixels lying back to back in both buffers; padding between rows is left to the
// caller, which passes one row at a time.
void convertRowThroughFloat(const uint8* src, PixelFormat srcFormat, uint8* dst, PixelFormat dstFormat,
                            size_t count) {
    // Local copies: byte stores through dst could alias the table, which would force the
    // compiler to reload every field for every pixel.
    const FormatDescription srcDes = describe(srcFormat);
    const FormatDescription dstDes = describe(dstFormat);
    // The bit survives the AND only if both formats have it; a pair with just one native-endian
    // side takes the general loop below.
    if ((srcDes.flags & dstDes.flags & PFF_NATIVEENDIAN) != 0) {
        convertNativeRow(src, srcDes, dst, dstDes, count);
        return;
    }
    const size_t srcBytes = srcDes.elemBytes, dstBytes = dstDes.elemBytes;
    float r, g, b, a;
    for (size_t i = 0; i < count; ++i, src += srcBytes, dst += dstBytes) {
        unpackFloatImpl(&r, &g, &b, &a, srcFormat, srcDes, src);
        packFloatImpl(r, g, b, a, dstFormat, dstDes, dst);
    }
}

} // namespace PixelDetail

using namespace PixelDetail;

void PixelUtil::packColour(float r, float g, float b, float a, PixelFormat format, void* dest) {
    packFloat(r, g, b, a, format, describe(format), static_cast<uint8*>(dest));
}

// Native-endian formats go from 8 bits to the field width in integers, without a trip through
// float. The others are scaled to 0 to 1 first, 255 becoming 1.0, and share the float codec.
void PixelUtil::packColour(uint8 r, uint8 g, uint8 b, uint8 a, PixelFormat format, void* dest) {
    const FormatDescription& des = describe(format);
    if (des.flags & PFF_NATIVEENDIAN) {
        const uint32 value = ((fixed8ToN(r, des.rbits) << des.rshift) & des.rmask) |
                             ((fixed8ToN(g, des.gbits) << des.gshift) & des.gmask) |
                             ((fixed8ToN(b, des.bbits) << des.bshift) & des.bmask) |
                             ((fixed8ToN(a, des.abits) << des.ashift) & des.amask);
        writeLittleEndian(value, static_cast<uint8*>(dest), des.elemBytes);
        return;
    }
    packFloat(byteToFloat(r), byteToFloat(g), byteToFloat(b), byteToFloat(a), format, des,
              static_cast<uint8*>(dest));
}

void PixelUtil::packColour(const ColourValue& colour, PixelFormat format, void* dest) {
    packColour(colour.r, colour.g, colour.b, colour.a, format, dest);
}

void PixelUtil::unpackColour(ColourValue* colour, PixelFormat format, const void* src) {
    unpackColour(&colour->r, &colour->g, &colour->b, &colour->a, format, src);
}

void PixelUtil::unpackColour(float* r, float* g, float* b, float* a, PixelFormat format, const void* src) {
    unpackFloat(r, g, b, a, format, describe(format), static_cast<const uint8*>(src));
}

// Counterpart of the byte packColour: native-endian fields are widened or narrowed to 8 bits in
// integers, and a format without alpha reads as 255.
void PixelUtil::unpackColour(uint8* r, uint8* g, uint8* b, uint8* a, PixelFormat format, const void* src) {
    const FormatDescription& des = describe(format);
    if (des.flags & PFF_NATIVEENDIAN) {
        const uint32 value = readLittleEndian(static_cast<const uint8*>(src), des.elemBytes);
        if (des.flags & PFF_LUMINANCE) {
            *r = *g = *b = uint8(fixedNTo8((value & des.rmask) >> des.rshift, des.rbits));
        } else {
            *r = uint8(fixedNTo8((value & des.rmask) >> des.rshift, des.rbits));
            *g = uint8(fixedNTo8((value & des.gmask) >> des.gshift, des.gbits));
            *b = uint8(fixedNTo8((value & des.bmask) >> des.bshift, des.bbits));
        }
        *a = (des.flags & PFF_HASALPHA) ? uint8(fixedNTo8((value & des.amask) >> des.ashift, des.abits)) : 255;
        return;
    }
    // The other formats are decoded to float and then quantised to 8 bits, so finer source
    // precision is lost here.
    float fr, fg, fb, fa;
    unpackFloat(&fr, &fg, &fb, &fa, format, des, static_cast<const uint8*>(src));
    *r = uint8(floatToFixed(fr, 8));
    *g = uint8(floatToFixed(fg, 8));
    *b = uint8(floatToFixed(fb, 8));
    *a = uint8(floatToFixed(fa, 8));
}

} // namespace Zorv
