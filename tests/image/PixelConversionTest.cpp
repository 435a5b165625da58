#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZorvException.h"
#include "ZorvPixelBox.h"
#include "ZorvPixelFormat.h"
#include "image/ZorvPixelShuffle.h"

using namespace Zorv;

namespace {

PixelFormat fmt(int i) { return static_cast<PixelFormat>(i); }

std::vector<uint8> noise(size_t bytes, uint32 seed) {
    std::vector<uint8> out(bytes);
    for (uint8& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8(seed >> 24);
    }
    return out;
}

/// One pixel converted the slow way: equal formats copy, otherwise a float unpack and pack; an X8
/// destination receives alpha in its unused byte, as bulk conversion writes it.
void convertOne(const uint8* src, PixelFormat srcFormat, uint8* dst, PixelFormat dstFormat) {
    if (srcFormat == dstFormat) {
        std::memcpy(dst, src, PixelUtil::getNumElemBytes(srcFormat));
        return;
    }
    const PixelFormat packed = dstFormat == PF_X8R8G8B8   ? PF_A8R8G8B8
                               : dstFormat == PF_X8B8G8R8 ? PF_A8B8G8R8
                                                          : dstFormat;
    float r, g, b, a;
    PixelUtil::unpackColour(&r, &g, &b, &a, srcFormat, src);
    PixelUtil::packColour(r, g, b, a, packed, dst);
}

std::vector<uint8> convertSlowly(const std::vector<uint8>& src, PixelFormat srcFormat, PixelFormat dstFormat,
                                 size_t count) {
    const size_t sb = PixelUtil::getNumElemBytes(srcFormat), db = PixelUtil::getNumElemBytes(dstFormat);
    std::vector<uint8> out(count * db);
    for (size_t i = 0; i < count; ++i) convertOne(&src[i * sb], srcFormat, &out[i * db], dstFormat);
    return out;
}

template <typename F>
void expectThrowText(F f, const String& description, const String& source) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << description;
    } catch (const Exception& e) {
        EXPECT_EQ(e.getDescription(), description);
        EXPECT_EQ(e.getSource(), source);
    }
}

/// `count` pixels whose first 256 give every byte position every value (byte k of pixel i is
/// i + 67k), so each table entry and each shuffle lane is checked, followed by noise.
std::vector<uint8> sweepThenNoise(PixelFormat format, size_t count, uint32 seed) {
    const size_t bytes = PixelUtil::getNumElemBytes(format);
    std::vector<uint8> out = noise(count * bytes, seed);
    for (size_t i = 0; i < 256 && i < count; ++i)
        for (size_t k = 0; k < bytes; ++k) out[i * bytes + k] = uint8(i + 67 * k);
    return out;
}

} // namespace

// Direct loops, byte tables, copies and the float path must all produce exactly what converting
// each pixel through packColour/unpackColour produces; every accessible pair.
TEST(PixelConversionTest, EveryPairMatchesPerPixelConversion) {
    const size_t count = 256 + 257;
    int pairs = 0;
    for (int s = 0; s < PF_COUNT; ++s) {
        if (!PixelUtil::isAccessible(fmt(s))) continue;
        const std::vector<uint8> src = sweepThenNoise(fmt(s), count, uint32(s) * 7919u);
        for (int d = 0; d < PF_COUNT; ++d) {
            if (!PixelUtil::isAccessible(fmt(d))) continue;
            std::vector<uint8> bulk(count * PixelUtil::getNumElemBytes(fmt(d)), 0xEE);
            std::vector<uint8> input = src;
            PixelUtil::bulkPixelConversion(input.data(), fmt(s), bulk.data(), fmt(d), unsigned(count));
            const std::vector<uint8> expected = convertSlowly(src, fmt(s), fmt(d), count);
            ASSERT_EQ(bulk, expected) << PixelUtil::getFormatName(fmt(s)) << " -> "
                                      << PixelUtil::getFormatName(fmt(d));
            ASSERT_EQ(input, src) << "source modified";
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 31 * 31);
}

// The vector and the portable loop of every direct pair, on rows of every length up to past two
// vector steps and on pointers at every offset within 16 bytes. Each row ends exactly at the end
// of its allocation, so a vector load or store past the row trips the address sanitizer, and
// the bytes before the destination row must keep their marker.
TEST(PixelConversionTest, DirectLoopsMatchPerPixelConversionAtEveryLengthAndAlignment) {
    const bool simd = __builtin_cpu_supports("ssse3");
    int pairs = 0;
    for (int s = 0; s < PF_COUNT; ++s) {
        for (int d = 0; d < PF_COUNT; ++d) {
            const PixelDetail::RowConverter scalar = PixelDetail::findScalarShuffle(fmt(s), fmt(d));
            const PixelDetail::RowConverter vector = PixelDetail::findSimdShuffle(fmt(s), fmt(d));
            if (!scalar) {
                EXPECT_FALSE(vector);
                continue;
            }
            ++pairs;
            if (simd) {
                EXPECT_TRUE(vector) << "no vector loop for " << s << " -> " << d;
            }
            const size_t sb = PixelUtil::getNumElemBytes(fmt(s)), db = PixelUtil::getNumElemBytes(fmt(d));
            for (PixelDetail::RowConverter loop : {scalar, vector}) {
                if (!loop) continue;
                for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5), size_t(6), size_t(7),
                                     size_t(15), size_t(16), size_t(17), size_t(33), size_t(47), size_t(300)}) {
                    const std::vector<uint8> pixels = sweepThenNoise(fmt(s), count, uint32(count + 31 * s));
                    const std::vector<uint8> expected = convertSlowly(pixels, fmt(s), fmt(d), count);
                    for (size_t offset = 0; offset < 16; offset += (count < 20 ? 1 : 5)) {
                        std::vector<uint8> in(offset + count * sb);
                        std::copy(pixels.begin(), pixels.end(), in.begin() + std::ptrdiff_t(offset));
                        const size_t dstOffset = (offset * 7) % 16;
                        std::vector<uint8> out(dstOffset + count * db, 0xEE);
                        loop(in.data() + offset, out.data() + dstOffset, count);
                        ASSERT_EQ(std::vector<uint8>(out.begin() + std::ptrdiff_t(dstOffset), out.end()), expected)
                            << PixelUtil::getFormatName(fmt(s)) << " -> " << PixelUtil::getFormatName(fmt(d))
                            << (loop == vector ? " vector" : " portable") << ", " << count << " pixels, offsets "
                            << offset << "/" << dstOffset;
                        for (size_t k = 0; k < dstOffset; ++k) ASSERT_EQ(out[k], 0xEE) << "written before the row";
                    }
                }
            }
        }
    }
    EXPECT_EQ(pairs, 38);
}

TEST(PixelConversionTest, LuminanceWideningAndNarrowingAreExactForAllValues) {
    std::vector<uint8> l8(256);
    for (int i = 0; i < 256; ++i) l8[i] = uint8(i);
    std::vector<uint16> l16(256);
    PixelUtil::bulkPixelConversion(l8.data(), PF_L8, l16.data(), PF_L16, 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(l16[i], i * 257) << i;
    EXPECT_EQ(l16[0x80], 0x8080);

    std::vector<uint16> all(65536);
    for (uint32 i = 0; i < 65536; ++i) all[i] = uint16(i);
    std::vector<uint8> narrowed(65536);
    PixelUtil::bulkPixelConversion(all.data(), PF_L16, narrowed.data(), PF_L8, 65536);
    for (uint32 i = 0; i < 65536; ++i) ASSERT_EQ(narrowed[i], i >> 8) << i;
}

TEST(PixelConversionTest, X8FormatsAndEqualFormatCopies) {
    // An equal format is copied verbatim, the unused byte included.
    const std::vector<uint8> x8 = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8> out(8);
    std::vector<uint8> in = x8;
    PixelUtil::bulkPixelConversion(in.data(), PF_X8R8G8B8, out.data(), PF_X8R8G8B8, 2);
    EXPECT_EQ(out, x8);
    // Read as having alpha 255 when the destination keeps alpha.
    PixelUtil::bulkPixelConversion(in.data(), PF_X8R8G8B8, out.data(), PF_R8G8B8A8, 2);
    EXPECT_EQ(out, std::vector<uint8>({255, 1, 2, 3, 255, 5, 6, 7}));
    // Three-byte source into an X8 destination: the unused byte is written as opaque alpha.
    std::vector<uint8> rgb = {10, 20, 30, 40, 50, 60};
    PixelUtil::bulkPixelConversion(rgb.data(), PF_R8G8B8, out.data(), PF_X8R8G8B8, 2);
    EXPECT_EQ(out, std::vector<uint8>({10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(PixelConversionTest, CompressedFormatsOnlyCopyToThemselves) {
    const size_t size = PixelUtil::getMemorySize(5, 5, 1, PF_DXT1);
    ASSERT_EQ(size, 32u);
    std::vector<uint8> src = noise(size, 3), dst(size, 0);
    PixelUtil::bulkPixelConversion(PixelBox(5, 5, 1, PF_DXT1, src.data()), PixelBox(5, 5, 1, PF_DXT1, dst.data()));
    EXPECT_EQ(dst, src);

    std::vector<uint8> rgba(5 * 5 * 4);
    const String text = "This method can not be used to compress or decompress images";
    expectThrowText([&] {
        PixelUtil::bulkPixelConversion(PixelBox(5, 5, 1, PF_DXT1, src.data()),
                                       PixelBox(5, 5, 1, PF_A8R8G8B8, rgba.data()));
    }, text, "PixelUtil::bulkPixelConversion");
    EXPECT_THROW(PixelUtil::bulkPixelConversion(PixelBox(5, 5, 1, PF_A8R8G8B8, rgba.data()),
                                                PixelBox(5, 5, 1, PF_DXT5, dst.data())),
                 UnimplementedException);
    EXPECT_THROW(PixelUtil::bulkPixelConversion(PixelBox(4, 4, 1, PF_DXT1, src.data()),
                                                PixelBox(4, 4, 1, PF_DXT3, dst.data())),
                 UnimplementedException);
}

TEST(PixelConversionTest, BoxesMustAgreeAndHaveData) {
    std::vector<uint8> a(64), b(64);
    EXPECT_THROW(PixelUtil::bulkPixelConversion(PixelBox(4, 4, 1, PF_L8, a.data()), PixelBox(4, 2, 1, PF_L8, b.data())),
                 InvalidParametersException);
    EXPECT_THROW(PixelUtil::bulkPixelConversion(PixelBox(2, 2, 1, PF_DXT1, a.data()),
                                                PixelBox(4, 4, 1, PF_DXT1, b.data())),
                 InvalidParametersException);
    EXPECT_THROW(PixelUtil::bulkPixelConversion(PixelBox(4, 4, 1, PF_L8, a.data()), PixelBox(4, 4, 1, PF_L16, nullptr)),
                 InvalidParametersException);
    PixelBox inverted(4, 4, 1, PF_L8, a.data());
    inverted.left = 5;
    EXPECT_THROW(PixelUtil::bulkPixelConversion(inverted, PixelBox(4, 4, 1, PF_L8, b.data())),
                 InvalidParametersException);
    // Nothing to convert: no data needed.
    EXPECT_NO_THROW(PixelUtil::bulkPixelConversion(PixelBox(0, 4, 1, PF_L8), PixelBox(0, 4, 1, PF_R8G8B8)));
}

TEST(PixelConversionTest, SubVolume) {
    // 7 x 5 x 2 pixels, each holding its own index.
    const uint32 w = 7, h = 5, d = 2;
    std::vector<uint32> pixels(w * h * d);
    for (uint32 i = 0; i < pixels.size(); ++i) pixels[i] = i;
    const PixelBox whole(w, h, d, PF_A8R8G8B8, pixels.data());
    EXPECT_TRUE(whole.isConsecutive());
    EXPECT_EQ(whole.getConsecutiveSize(), size_t(w * h * d * 4));

    const PixelBox sub = whole.getSubVolume(Box(2, 1, 1, 6, 4, 2));
    EXPECT_EQ(std::vector<uint32>({sub.left, sub.top, sub.front, sub.right, sub.bottom, sub.back}),
              std::vector<uint32>({0, 0, 0, 4, 3, 1}));
    EXPECT_EQ(sub.rowPitch, size_t(w));
    EXPECT_EQ(sub.slicePitch, size_t(w * h));
    EXPECT_FALSE(sub.isConsecutive());
    EXPECT_EQ(sub.getConsecutiveSize(), size_t(4 * 3 * 4));
    EXPECT_EQ(*static_cast<uint32*>(sub.data), 2 + 1 * w + 1 * w * h);

    // A sub-volume of a box that does not start at the origin starts at the requested pixel.
    PixelBox offset = whole;
    offset.left = 1;
    offset.top = 2;
    const PixelBox inner = offset.getSubVolume(Box(3, 3, 5, 5));
    EXPECT_EQ(*static_cast<uint32*>(inner.data), 3 + 3 * w);
    EXPECT_EQ(static_cast<uint32*>(offset.getTopLeftFrontPixelPtr()), &pixels[1 + 2 * w]);

    expectThrowText([&] { whole.getSubVolume(Box(2, 1, 0, 8, 4, 1)); }, "Bounds out of range",
                    "PixelBox::getSubVolume");
    expectThrowText([&] { offset.getSubVolume(Box(0, 2, 3, 3)); }, "Bounds out of range", "PixelBox::getSubVolume");

    std::vector<uint8> dxt(PixelUtil::getMemorySize(8, 8, 1, PF_DXT5));
    const PixelBox compressed(8, 8, 1, PF_DXT5, dxt.data());
    const PixelBox same = compressed.getSubVolume(Box(0, 0, 8, 8));
    EXPECT_EQ(same.data, compressed.data);
    EXPECT_EQ(same.getWidth(), 8u);
    expectThrowText([&] { compressed.getSubVolume(Box(0, 0, 4, 4)); },
                    "Cannot return subvolume of compressed PixelBuffer", "PixelBox::getSubVolume");
}

// Conversions between boxes with gaps read and write only the boxes' pixels: the buffers are
// exactly as large as the boxes reach (so an overrun trips the address sanitizer) and every byte
// outside the destination box keeps its marker. Rows of 37 pixels starting at odd offsets run the
// vector loops and their tails on every row, for each shape of direct loop, the byte tables, the
// float path and row-by-row copies.
TEST(PixelConversionTest, NonConsecutiveBoxesStayInsideTheirPixels) {
    const uint32 sw = 41, sh = 5, sd = 2;
    const Box region(4, 2, 0, 41, 5, 2); // 37 x 3 x 2, reaching the last source pixel
    const size_t dstRowPitch = 43, dstSlicePitch = 200;
    const Box dstRegion(3, 1, 0, 40, 4, 2);
    const size_t dstPixels = (dstRegion.right - 1) + (dstRegion.bottom - 1) * dstRowPitch +
                             (dstRegion.back - 1) * dstSlicePitch + 1;

    for (PixelFormat srcFormat : {PF_L8, PF_R8G8B8, PF_A8R8G8B8, PF_FLOAT32_RGB}) {
        const size_t sb = PixelUtil::getNumElemBytes(srcFormat);
        std::vector<uint8> srcBytes = noise(sw * sh * sd * sb, 11);
        if (srcFormat == PF_FLOAT32_RGB) {
            for (size_t i = 0; i < srcBytes.size() / 4; ++i) {
                const float v = float(i % 17) / 16.0f;
                std::memcpy(&srcBytes[i * 4], &v, 4);
            }
        }
        // The source box is a sub-volume: its rows are 41 pixels apart, its slices 205.
        const PixelBox src = PixelBox(sw, sh, sd, srcFormat, srcBytes.data()).getSubVolume(region);

        for (PixelFormat dstFormat : {srcFormat, PF_L8, PF_B8G8R8, PF_B8G8R8A8, PF_A4R4G4B4, PF_FLOAT16_RGBA}) {
            SCOPED_TRACE(PixelUtil::getFormatName(srcFormat) + " -> " + PixelUtil::getFormatName(dstFormat));
            const size_t db = PixelUtil::getNumElemBytes(dstFormat);
            std::vector<uint8> dstBytes(dstPixels * db, 0xEE);
            PixelBox dst(dstRegion, dstFormat, dstBytes.data());
            dst.rowPitch = dstRowPitch;
            dst.slicePitch = dstSlicePitch;

            PixelUtil::bulkPixelConversion(src, dst);

            std::vector<bool> inside(dstPixels, false);
            for (uint32 z = 0; z < 2; ++z) {
                for (uint32 y = 0; y < 3; ++y) {
                    for (uint32 x = 0; x < 37; ++x) {
                        const size_t si = (region.left + x) + (region.top + y) * sw + (region.front + z) * sw * sh;
                        const size_t di = (dstRegion.left + x) + (dstRegion.top + y) * dstRowPitch +
                                          (dstRegion.front + z) * dstSlicePitch;
                        inside[di] = true;
                        std::vector<uint8> expected(db);
                        convertOne(&srcBytes[si * sb], srcFormat, expected.data(), dstFormat);
                        ASSERT_EQ(std::vector<uint8>(dstBytes.begin() + di * db, dstBytes.begin() + (di + 1) * db),
                                  expected)
                            << "pixel " << x << "," << y << "," << z;
                    }
                }
            }
            for (size_t i = 0; i < dstPixels; ++i) {
                if (inside[i]) continue;
                for (size_t k = 0; k < db; ++k) ASSERT_EQ(dstBytes[i * db + k], 0xEE) << "pixel " << i << " written";
            }
        }
    }
}
