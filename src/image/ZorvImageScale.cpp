// Image::scale: nearest and (tri)linear resampling between pixel boxes.
#include "ZorvImage.h"

#include <cstring>
#include <memory>
#include <vector>

#include "ZorvException.h"

namespace Zorv {

namespace {

// Positions are fixed point with 48 fraction bits; 128 bits keep extents up to 2^32 exact.
__extension__ typedef __int128 Fixed;
const int kFracBits = 48;

// Source pixels per destination pixel, rounded down: 4 to 2 gives 2.0, 2 to 4 gives 0.5. dstSize
// must not be zero.
Fixed stepOf(uint32 srcSize, uint32 dstSize) { return (Fixed(srcSize) << kFracBits) / dstSize; }

/// One destination coordinate along an axis: the two source neighbours and the weight of the second.
struct Tap {
    size_t i0, i1;
    uint32 frac; ///< in units of 1 << fracBits
};

// Works out one axis ahead of the pixel loops, so rows and slices reuse it. Enlarging 2 to 4 with
// 12 fraction bits visits positions -0.25, 0.25, 0.75 and 1.25: pixels 0 and 1 with weights 0,
// 1024 and 3072 for the second, then pixel 1 as both neighbours.
std::vector<Tap> linearTaps(uint32 srcSize, uint32 dstSize, int fracBits) {
    std::vector<Tap> taps(dstSize);
    const Fixed step = stepOf(srcSize, dstSize);
    // (d + 0.5) * src / dst - 0.5, clamped below at 0.
    Fixed pos = (step >> 1) - (Fixed(1) << (kFracBits - 1));
    for (uint32 d = 0; d < dstSize; ++d, pos += step) {
        // A negative position would shift to -1 and become a huge size_t, which the next clamp
        // would turn into the last pixel instead of the first.
        const Fixed p = pos < 0 ? Fixed(0) : pos;
        Tap tap;
        tap.i0 = size_t(p >> kFracBits);
        if (tap.i0 > srcSize - 1) tap.i0 = srcSize - 1;
        // At the far edge both neighbours are the same pixel, so the weight in frac no longer
        // matters. srcSize must be at least 1, or srcSize - 1 wraps.
        tap.i1 = tap.i0 + 1 > srcSize - 1 ? srcSize - 1 : tap.i0 + 1;
        tap.frac = uint32((p >> (kFracBits - fracBits)) & ((Fixed(1) << fracBits) - 1));
        taps[d] = tap;
    }
    return taps;
}

std::vector<size_t> nearestTaps(uint32 srcSize, uint32 dstSize) {
    std::vector<size_t> taps(dstSize);
    const Fixed step = stepOf(srcSize, dstSize);
    // Starts at the first destination pixel's centre less one fixed-point unit, so a centre
    // exactly between two source pixels takes the lower one. Shrinking 4 to 2 puts the centres at
    // 1.0 and 3.0 and picks pixels 0 and 2; without the unit it would pick 1 and 3.
    Fixed pos = (step >> 1) - 1;
    for (uint32 d = 0; d < dstSize; ++d, pos += step) {
        size_t index = size_t(pos >> kFracBits);
        taps[d] = index > srcSize - 1 ? srcSize - 1 : index;
    }
    return taps;
}

/// Byte address of pixel (x, y, z) of a box, counted from its top-left-front corner.
struct Addresser {
    uchar* base;
    size_t elem, rowPitch, slicePitch;
    explicit Addresser(const PixelBox& box)
        : base(static_cast<uchar*>(box.getTopLeftFrontPixelPtr())), elem(PixelUtil::getNumElemBytes(box.format)),
          rowPitch(box.rowPitch), slicePitch(box.slicePitch) {}
    uchar* at(size_t x, size_t y, size_t z) const { return base + (z * slicePitch + y * rowPitch + x) * elem; }
};

// Formats scaleBytes can blend byte by byte without knowing the channel order, because no channel
// shares a byte with another or spans two.
bool isByteFormat(PixelFormat format) {
    switch (format) {
    case PF_L8: case PF_A8: case PF_BYTE_LA: case PF_R8G8B8: case PF_B8G8R8: case PF_A8R8G8B8:
    case PF_A8B8G8R8: case PF_B8G8R8A8: case PF_X8R8G8B8: case PF_X8B8G8R8: case PF_R8G8B8A8:
        return true;
    default:
        return false;
    }
}

// Copies whole elements undecoded, with the source element size for both sides, so the formats
// must match. dst is written while src is still being read, so their memory must not overlap.
void scaleNearest(const PixelBox& src, const PixelBox& dst) {
    const Addresser s(src), d(dst);
    const auto xs = nearestTaps(src.getWidth(), dst.getWidth());
    const auto ys = nearestTaps(src.getHeight(), dst.getHeight());
    const auto zs = nearestTaps(src.getDepth(), dst.getDepth());
    for (size_t z = 0; z < zs.size(); ++z)
        for (size_t y = 0; y < ys.size(); ++y)
            for (size_t x = 0; x < xs.size(); ++x) std::memcpy(d.at(x, y, z), s.at(xs[x], ys[y], zs[z]), s.elem);
}

// Blends the eight neighbours in integers; both boxes must have the same format. The two weights
// of an axis add up to 4096, so the eight products add up to 2^36 and a sum reaches at most 255 *
// 2^36, which needs 64 bits.
void scaleBytes(const PixelBox& src, const PixelBox& dst) {
    const Addresser s(src), d(dst);
    const size_t channels = s.elem;
    const auto xs = linearTaps(src.getWidth(), dst.getWidth(), 12);
    const auto ys = linearTaps(src.getHeight(), dst.getHeight(), 12);
    const auto zs = linearTaps(src.getDepth(), dst.getDepth(), 12);
    for (size_t z = 0; z < zs.size(); ++z) {
        const uint64 wz1 = zs[z].frac, wz0 = 4096 - wz1;
        for (size_t y = 0; y < ys.size(); ++y) {
            const uint64 wy1 = ys[y].frac, wy0 = 4096 - wy1;
            for (size_t x = 0; x < xs.size(); ++x) {
                const uint64 wx1 = xs[x].frac, wx0 = 4096 - wx1;
                // The digits pick the x, y and z neighbour in that order. With a source depth of 1
                // both z neighbours are slice 0, which leaves a bilinear blend.
                const uchar* c000 = s.at(xs[x].i0, ys[y].i0, zs[z].i0);
                const uchar* c100 = s.at(xs[x].i1, ys[y].i0, zs[z].i0);
                const uchar* c010 = s.at(xs[x].i0, ys[y].i1, zs[z].i0);
                const uchar* c110 = s.at(xs[x].i1, ys[y].i1, zs[z].i0);
                const uchar* c001 = s.at(xs[x].i0, ys[y].i0, zs[z].i1);
                const uchar* c101 = s.at(xs[x].i1, ys[y].i0, zs[z].i1);
                const uchar* c011 = s.at(xs[x].i0, ys[y].i1, zs[z].i1);
                const uchar* c111 = s.at(xs[x].i1, ys[y].i1, zs[z].i1);
                uchar* out = d.at(x, y, z);
                for (size_t c = 0; c < channels; ++c) {
                    const uint64 sum = wz0 * (wy0 * (wx0 * c000[c] + wx1 * c100[c]) +
                                              wy1 * (wx0 * c010[c] + wx1 * c110[c])) +
                                       wz1 * (wy0 * (wx0 * c001[c] + wx1 * c101[c]) +
                                              wy1 * (wx0 * c011[c] + wx1 * c111[c]));
                    // Adding half of 2^36 rounds to nearest: midway between 10 and 21 the sum
                    // stands for 15.5 and gives 16, where the shift alone would give 15.
                    out[c] = uchar((sum + (uint64(1) << 35)) >> 36);
                }
            }
        }
    }
}

// Blends in float: fetch decodes a source element into a row of c and store encodes the result, so
// the two formats may differ. channels must cover what store reads and can be at most 4, the width
// of c and out.
template <typename Fetch, typename Store>
void scaleLinearGeneric(const PixelBox& src, const PixelBox& dst, size_t channels, Fetch fetch, Store store) {
    const Addresser s(src), d(dst);
    const auto xs = linearTaps(src.getWidth(), dst.getWidth(), 16);
    const auto ys = linearTaps(src.getHeight(), dst.getHeight(), 16);
    const auto zs = linearTaps(src.getDepth(), dst.getDepth(), 16);
    float c[8][4];
    for (size_t z = 0; z < zs.size(); ++z) {
        // A 16-bit fraction over 65536 is exact in a float, and so is 1 minus it, so the two
        // weights add up to exactly 1.
        const float wz1 = float(zs[z].frac) / 65536.0f, wz0 = 1.0f - wz1;
        for (size_t y = 0; y < ys.size(); ++y) {
            const float wy1 = float(ys[y].frac) / 65536.0f, wy0 = 1.0f - wy1;
            for (size_t x = 0; x < xs.size(); ++x) {
                const float wx1 = float(xs[x].frac) / 65536.0f, wx0 = 1.0f - wx1;
                fetch(s.at(xs[x].i0, ys[y].i0, zs[z].i0), c[0]);
                fetch(s.at(xs[x].i1, ys[y].i0, zs[z].i0), c[1]);
                fetch(s.at(xs[x].i0, ys[y].i1, zs[z].i0), c[2]);
                fetch(s.at(xs[x].i1, ys[y].i1, zs[z].i0), c[3]);
                fetch(s.at(xs[x].i0, ys[y].i0, zs[z].i1), c[4]);
                fetch(s.at(xs[x].i1, ys[y].i0, zs[z].i1), c[5]);
                fetch(s.at(xs[x].i0, ys[y].i1, zs[z].i1), c[6]);
                fetch(s.at(xs[x].i1, ys[y].i1, zs[z].i1), c[7]);
                float out[4];
                for (size_t k = 0; k < channels; ++k) {
                    out[k] = wz0 * (wy0 * (wx0 * c[0][k] + wx1 * c[1][k]) + wy1 * (wx0 * c[2][k] + wx1 * c[3][k])) +
                             wz1 * (wy0 * (wx0 * c[4][k] + wx1 * c[5][k]) + wy1 * (wx0 * c[6][k] + wx1 * c[7][k]));
                }
                store(out, d.at(x, y, z));
            }
        }
    }
}

} // namespace

// Picks a resampling path by filter and formats. Compressed boxes are refused even when empty,
// because that test comes first.
void Image::scale(const PixelBox& src, const PixelBox& dst, Filter filter) {
    if (PixelUtil::isCompressed(src.format) || PixelUtil::isCompressed(dst.format)) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Image::scale: compressed formats (" + PixelUtil::getFormatName(src.format) + " to " +
                        PixelUtil::getFormatName(dst.format) + ") cannot be resampled",
                    "Image::scale");
    }
    // Also keeps zero extents away from the tap builders, which divide by the destination size and
    // subtract 1 from the source size.
    if (src.getWidth() == 0 || src.getHeight() == 0 || src.getDepth() == 0 || dst.getWidth() == 0 ||
        dst.getHeight() == 0 || dst.getDepth() == 0) {
        return; // nothing to sample from or into
    }
    const bool linear = filter == FILTER_LINEAR || filter == FILTER_BILINEAR;
    const bool floatPath = (src.format == PF_FLOAT32_RGB || src.format == PF_FLOAT32_RGBA) &&
                           (dst.format == PF_FLOAT32_RGB || dst.format == PF_FLOAT32_RGBA);
    if (linear && floatPath) {
        const size_t srcChannels = src.format == PF_FLOAT32_RGBA ? 4 : 3;
        const size_t dstChannels = dst.format == PF_FLOAT32_RGBA ? 4 : 3;
        // A missing source alpha is fetched as 1, so RGB to RGBA comes out opaque; an RGB
        // destination stores only the first three floats.
        scaleLinearGeneric(
            src, dst, 4,
            [srcChannels](const uchar* p, float* out) {
                std::memcpy(out, p, srcChannels * sizeof(float));
                if (srcChannels == 3) out[3] = 1.0f;
            },
            [dstChannels](const float* in, uchar* p) { std::memcpy(p, in, dstChannels * sizeof(float)); });
        return;
    }
    // Other sources are decoded to float for blending and encoded straight into dst's format, so
    // this path needs no temporary.
    if (linear && !isByteFormat(src.format)) {
        const PixelFormat srcFormat = src.format, dstFormat = dst.format;
        scaleLinearGeneric(
            src, dst, 4,
            [srcFormat](const uchar* p, float* out) {
                PixelUtil::unpackColour(&out[0], &out[1], &out[2], &out[3], srcFormat, p);
            },
            [dstFormat](const float* in, uchar* p) { PixelUtil::packColour(in[0], in[1], in[2], in[3], dstFormat, p); });
        return;
    }
    // The byte and nearest paths sample in the source format, through a temporary when dst differs.
    PixelBox target = dst;
    std::unique_ptr<uchar[]> temp;
    if (src.format != dst.format) {
        // Destination extents but source format: it holds pixels already resampled and not yet
        // converted.
        temp.reset(new uchar[PixelUtil::getMemorySize(dst.getWidth(), dst.getHeight(), dst.getDepth(), src.format)]);
        target = PixelBox(dst.getWidth(), dst.getHeight(), dst.getDepth(), src.format, temp.get());
    }
    if (linear) {
        scaleBytes(src, target);
    } else {
        scaleNearest(src, target);
    }
    if (temp) {
        PixelUtil::bulkPixelConversion(target, dst);
    }
}

} // namespace Zorv
