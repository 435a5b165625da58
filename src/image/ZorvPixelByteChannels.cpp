#include "image/ZorvPixelByteChannels.h"

#include <cstring>

#include "image/ZorvFixedPoint.h"
#include "image/ZorvHalfFloat.h"
#include "image/ZorvPixelFormatTable.h"

namespace Zorv {
namespace PixelDetail {

namespace {

const unsigned kMaxFieldBits = 16;

/// Encodings of every byte value v, read as v / 255 the way unpacking reads an 8-bit channel.
struct ByteTables {
    uint32 fixed[kMaxFieldBits + 1][256]; // n-bit fixed point, n = 0 ... 16
    uint32 half[256];
    uint32 single[256]; // bit patterns of the floats

    ByteTables() {
        for (uint32 v = 0; v < 256; ++v) {
            const float f = fixedToFloat(v, 8);
            for (unsigned n = 0; n <= kMaxFieldBits; ++n) fixed[n][v] = floatToFixed(f, n);
            half[v] = floatToHalf(f);
            std::memcpy(&single[v], &f, sizeof f);
        }
    }
};

const ByteTables& tables() {
    static const ByteTables t;
    return t;
}

/// Where a source channel is: a byte of the element, or absent and read as a constant byte.
struct SourceChannel {
    bool present;
    uint32 offset;
    uint32 constant;
};

/// One channel of a native-endian source, when it is a whole byte or absent.
bool byteField(uint8 bits, uint8 shift, uint32 absentValue, SourceChannel& out) {
    if (bits == 0) {
        out = {false, 0, absentValue};
        return true;
    }
    if (bits != 8 || shift % 8 != 0) return false;
    out = {true, uint32(shift / 8), 0}; // elements are little-endian: the field's byte is shift / 8
    return true;
}

/// Red, green, blue and alpha of `format` as whole bytes, with the values unpacking gives the
/// missing ones (0 for colour, 1 = 255 / 255 for alpha).
bool describeSource(PixelFormat format, SourceChannel out[4]) {
    if (format == PF_BYTE_LA) {
        out[0] = out[1] = out[2] = {true, 0, 0};
        out[3] = {true, 1, 0};
        return true;
    }
    const FormatDescription& des = describe(format);
    if (!(des.flags & PFF_NATIVEENDIAN)) return false;
    if (des.flags & PFF_LUMINANCE) {
        if (!byteField(des.rbits, des.rshift, 0, out[0])) return false;
        out[1] = out[2] = out[0];
    } else if (!byteField(des.rbits, des.rshift, 0, out[0]) || !byteField(des.gbits, des.gshift, 0, out[1]) ||
               !byteField(des.bbits, des.bshift, 0, out[2])) {
        return false;
    }
    if (des.flags & PFF_HASALPHA) return des.abits != 0 && byteField(des.abits, des.ashift, 0, out[3]);
    out[3] = {false, 0, 255};
    return true;
}

typedef ByteChannelConverter::Channel Channel;

inline uint32 lookup(const Channel& c, const uint8* src) { return c.table[(src[c.offset] & c.keep) | c.constant]; }

/// Native-endian destinations: the four fields OR-ed and stored little-endian.
template <unsigned DstBytes>
void nativeRow(const ByteChannelConverter& conv, const uint8* src, uint8* dst, size_t count) {
    // Local copies: the byte stores could alias the converter, forcing reloads every pixel.
    const Channel r = conv.mChannels[0], g = conv.mChannels[1], b = conv.mChannels[2], a = conv.mChannels[3];
    const size_t stride = conv.mSrcBytes;
    for (size_t i = 0; i < count; ++i, src += stride, dst += DstBytes) {
        const uint32 v = ((lookup(r, src) << r.shift) & r.mask) | ((lookup(g, src) << g.shift) & g.mask) |
                         ((lookup(b, src) << b.shift) & b.mask) | ((lookup(a, src) << a.shift) & a.mask);
        for (unsigned k = 0; k < DstBytes; ++k) dst[k] = uint8(v >> (8 * k));
    }
}

/// Other destinations: `N` channels of `Size` bytes each, stored in host order as packing does.
template <int N, int Size>
void channelRow(const ByteChannelConverter& conv, const uint8* src, uint8* dst, size_t count) {
    Channel c[N];
    for (int k = 0; k < N; ++k) c[k] = conv.mChannels[k];
    const size_t stride = conv.mSrcBytes;
    for (size_t i = 0; i < count; ++i, src += stride, dst += N * Size) {
        for (int k = 0; k < N; ++k) {
            const uint32 v = lookup(c[k], src);
            if constexpr (Size == 1) {
                dst[k] = uint8(v);
            } else if constexpr (Size == 2) {
                const uint16 h = uint16(v);
                std::memcpy(dst + 2 * k, &h, 2);
            } else {
                std::memcpy(dst + 4 * k, &v, 4);
            }
        }
    }
}

/// The channels a non-native destination stores, in memory order (0 red ... 3 alpha).
struct ChannelLayout {
    PixelFormat format;
    int count;
    int size;
    int channels[4];
};

const ChannelLayout kLayouts[] = {
    {PF_BYTE_LA, 2, 1, {0, 3}},          {PF_FLOAT16_RGB, 3, 2, {0, 1, 2}}, {PF_FLOAT16_RGBA, 4, 2, {0, 1, 2, 3}},
    {PF_FLOAT16_R, 1, 2, {0}},           {PF_FLOAT16_GR, 2, 2, {1, 0}},     {PF_FLOAT32_RGB, 3, 4, {0, 1, 2}},
    {PF_FLOAT32_RGBA, 4, 4, {0, 1, 2, 3}}, {PF_FLOAT32_R, 1, 4, {0}},        {PF_FLOAT32_GR, 2, 4, {1, 0}},
    {PF_SHORT_RGBA, 4, 2, {0, 1, 2, 3}}, {PF_SHORT_RGB, 3, 2, {0, 1, 2}},
};

template <int Size>
ByteChannelConverter::Row channelRowFor(int count) {
    switch (count) {
    case 1: return &channelRow<1, Size>;
    case 2: return &channelRow<2, Size>;
    case 3: return &channelRow<3, Size>;
    default: return &channelRow<4, Size>;
    }
}

Channel channelFrom(const SourceChannel& s, const uint32* table) {
    return {table, s.offset, s.present ? 0xFFu : 0u, s.constant, 0, 0};
}

} // namespace

bool ByteChannelConverter::prepare(PixelFormat src, PixelFormat dst) {
    SourceChannel from[4];
    if (!isInTable(src) || !describeSource(src, from)) return false;
    if (!isInTable(dst)) return false;
    const FormatDescription& d = describe(dst);
    const ByteTables& t = tables();
    mSrcBytes = describe(src).elemBytes;

    if (d.flags & PFF_NATIVEENDIAN) {
        const uint8 bits[4] = {d.rbits, d.gbits, d.bbits, d.abits};
        const uint8 shifts[4] = {d.rshift, d.gshift, d.bshift, d.ashift};
        const uint32 masks[4] = {d.rmask, d.gmask, d.bmask, d.amask};
        for (int k = 0; k < 4; ++k) {
            if (bits[k] > kMaxFieldBits) return false;
            mChannels[k] = channelFrom(from[k], t.fixed[bits[k]]);
            mChannels[k].shift = shifts[k];
            mChannels[k].mask = masks[k];
        }
        switch (d.elemBytes) {
        case 1: mRow = &nativeRow<1>; return true;
        case 2: mRow = &nativeRow<2>; return true;
        case 3: mRow = &nativeRow<3>; return true;
        case 4: mRow = &nativeRow<4>; return true;
        default: return false;
        }
    }

    for (const ChannelLayout& layout : kLayouts) {
        if (layout.format != dst) continue;
        const uint32* table = layout.size == 1                      ? t.fixed[8]
                              : d.componentType == PCT_SHORT        ? t.fixed[16]
                              : d.componentType == PCT_FLOAT16      ? t.half
                                                                    : t.single;
        for (int k = 0; k < layout.count; ++k) mChannels[k] = channelFrom(from[layout.channels[k]], table);
        mRow = layout.size == 1 ? channelRowFor<1>(layout.count)
               : layout.size == 2 ? channelRowFor<2>(layout.count)
                                  : channelRowFor<4>(layout.count);
        return true;
    }
    return false;
}

} // namespace PixelDetail
} // namespace Zorv
