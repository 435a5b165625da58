/*
 * Pins down how single pixels are packed into and unpacked from the pixel formats, through floats,
 * 8-bit values and ColourValue objects. One test sends colours through every accessible format and
 * derives the expected result from the format's flags and bit depths; the others compare exact
 * bytes, half-float patterns and exceptions. The float packing tests share bytesOf, whose marked
 * buffer exposes unwritten bytes, while packHalf and unpackHalf reach the half-float conversion
 * through a one-channel format. Expected bytes of multi-byte values are written low byte first, so
 * they hold on little-endian machines.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "ZorvPixelBox.h"
#include "ZorvPixelFormat.h"

using namespace Zorv;

namespace {

// No range check: callers have to keep i below PF_COUNT.
PixelFormat fmt(int i) { return static_cast<PixelFormat>(i); }

/// Largest error of a pack/unpack round trip through a channel of `bits` bits of this component type.
float tolerance(PixelFormat f, int bits) {
    switch (PixelUtil::getComponentType(f)) {
    case PCT_FLOAT32:
        return 0.0f;
    case PCT_FLOAT16:
        return 1.0f / 1024.0f; // truncated 10-bit mantissa, values below 1
    default:
        // One whole step of the channel plus a little float noise: 5 bits allow 1/31, about 0.032,
        // and 8 bits 1/255. Must not be called with 0 bits, as the divisor would be zero.
        return 1.0f / float((1u << bits) - 1) + 1e-6f;
    }
}

std::vector<uint8> bytesOf(PixelFormat f, float r, float g, float b, float a) {
    // The buffer holds exactly one pixel and starts as 0xCD, so a byte that packColour leaves out
    // does not pass for a written 0.
    std::vector<uint8> out(PixelUtil::getNumElemBytes(f), 0xCD);
    PixelUtil::packColour(r, g, b, a, f, out.data());
    return out;
}

uint16 packHalf(float v) {
    uint16 h;
    // The format stores red alone, so the other three arguments have no effect on the result.
    PixelUtil::packColour(v, 0.0f, 0.0f, 0.0f, PF_FLOAT16_R, &h);
    return h;
}

float unpackHalf(uint16 h) {
    float r, g, b, a;
    // unpackColour fills four channels, so it needs four targets, though only red carries the
    // half.
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_FLOAT16_R, &h);
    return r;
}

} // namespace

// Every accessible format keeps every colour within what its bit counts can hold; channels the
// format lacks read back as the rules give them (luminance copies red, missing alpha is 1).
TEST(PixelColourTest, RoundTripEveryAccessibleFormat) {
    // Both ends of the range, values that are exact in binary, and values that most bit depths can
    // only approximate. They stay within 0 to 1, so clamping plays no part in this test.
    const float colours[][4] = {{0, 0, 0, 0},         {1, 1, 1, 1},        {0.25f, 0.5f, 0.75f, 1},
                                {0.1f, 0.9f, 0.3f, 0.6f}, {0.999f, 0.001f, 0.5f, 0.2f}};
    // Counts the formats that really ran; without it, formats that stopped being accessible would
    // drop out of the test unnoticed.
    int tested = 0;
    for (int i = 0; i < PF_COUNT; ++i) {
        const PixelFormat f = fmt(i);
        if (!PixelUtil::isAccessible(f)) continue;
        ++tested;
        int bits[4];
        // The depths arrive in the order red, green, blue, alpha, the same order as the channels
        // of a colour.
        PixelUtil::getBitDepths(f, bits);
        const unsigned flags = PixelUtil::getFlags(f);
        const bool native = flags & PFF_NATIVEENDIAN;
        const size_t count = PixelUtil::getComponentCount(f);
        for (const auto& c : colours) {
            SCOPED_TRACE(PixelUtil::getFormatName(f) + " colour " + std::to_string(c[0]) + "," +
                         std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]));
            const std::vector<uint8> stored = bytesOf(f, c[0], c[1], c[2], c[3]);
            float out[4];
            PixelUtil::unpackColour(&out[0], &out[1], &out[2], &out[3], f, stored.data());

            float expected[4] = {c[0], c[1], c[2], c[3]};
            int channelBits[4] = {bits[0], bits[1], bits[2], bits[3]};
            // Here green and blue repeat red, so they also take over red's bit count. This has to
            // come before the loop that zeroes channels without bits, or a luminance format would
            // be expected to return 0 for green and blue.
            if ((flags & PFF_LUMINANCE) || (!native && count == 1)) {
                expected[1] = expected[2] = c[0];
                channelBits[1] = channelBits[2] = bits[0];
            } else if (!native && count == 2) { // GR formats read red into blue too
                expected[2] = c[0];
                channelBits[2] = bits[0];
            }
            for (int ch = 0; ch < 3; ++ch)
                if (native && channelBits[ch] == 0) expected[ch] = 0;
            // This replaces the alpha that was packed: the format could not store it, so 1 is
            // expected whatever went in.
            if (!(flags & PFF_HASALPHA)) expected[3] = 1;

            for (int ch = 0; ch < 4; ++ch) {
                // Values the format does not store are filled in by rule and must match exactly.
                // This also keeps tolerance from being called with 0 bits.
                const bool exact = (ch == 3 && !(flags & PFF_HASALPHA)) || channelBits[ch] == 0;
                EXPECT_NEAR(out[ch], expected[ch], exact ? 0.0f : tolerance(f, channelBits[ch])) << "channel " << ch;
            }
        }
    }
    // A format that becomes accessible, or stops being so, changes this number.
    EXPECT_EQ(tested, 31);
}

TEST(PixelColourTest, FixedPointRulesAndByteLayouts) {
    // Half lands on 128, not 127, and values outside 0 to 1 clamp to 0 and 255 instead of
    // wrapping.
    EXPECT_EQ(bytesOf(PF_L8, 0.5f, 0, 0, 0), std::vector<uint8>({128}));
    EXPECT_EQ(bytesOf(PF_L8, 1.0f, 0, 0, 0), std::vector<uint8>({255}));
    EXPECT_EQ(bytesOf(PF_L8, 1.5f, 0, 0, 0), std::vector<uint8>({255}));
    EXPECT_EQ(bytesOf(PF_L8, -0.5f, 0, 0, 0), std::vector<uint8>({0}));
    // As a word this is 0xFFFF0000, so in memory blue and green come first, then red and alpha.
    EXPECT_EQ(bytesOf(PF_A8R8G8B8, 1, 0, 0, 1), std::vector<uint8>({0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(bytesOf(PF_R8G8B8A8, 1, 0, 0, 1), std::vector<uint8>({0xFF, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(bytesOf(PF_R8G8B8, 1, 0.5f, 0, 1), std::vector<uint8>({0x00, 0x80, 0xFF}));
    // X8 formats write their unused byte as 0.
    EXPECT_EQ(bytesOf(PF_X8B8G8R8, 1, 0, 1, 1), std::vector<uint8>({0xFF, 0x00, 0xFF, 0x00}));
    // A4L4: luminance in the low nibble, alpha in the high one.
    EXPECT_EQ(bytesOf(PF_A4L4, 1, 0, 0, 0.5f), std::vector<uint8>({0x8F}));
    // Luminance is taken from red; green and blue are ignored, and alpha follows as the second
    // byte.
    EXPECT_EQ(bytesOf(PF_BYTE_LA, 0.25f, 1, 1, 1), std::vector<uint8>({64, 255}));
    // Red is stored before green, as 0xFFFF and 0x8000, each with its low byte first.
    EXPECT_EQ(bytesOf(PF_SHORT_GR, 1, 0.5f, 0, 0), std::vector<uint8>({0xFF, 0xFF, 0x00, 0x80}));
    // Blue fills the low ten bits and alpha the top two, making the word 0xC00003FF.
    EXPECT_EQ(bytesOf(PF_A2R10G10B10, 0, 0, 1, 1), std::vector<uint8>({0xFF, 0x03, 0x00, 0xC0}));

    uint8 v = 128;
    float r, g, b, a;
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_L8, &v);
    // Unpacking divides by 255, so a packed 0.5 comes back as 128 / 255, slightly above one half.
    EXPECT_EQ(r, 128.0f / 255.0f);
    v = 255;
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_L8, &v);
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({1, 1, 1, 1}));
    // An alpha-only format gives black for the colour it does not hold, not the copied value a
    // luminance format gives.
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_A8, &v);
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({0, 0, 0, 1}));
    const uint8 rgb565[2] = {0xFF, 0xFF};
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_R5G6B5, rgb565);
    EXPECT_EQ(std::vector<float>({r, g, b, a}), std::vector<float>({1, 1, 1, 1}));
    // The unused byte is 0 here, yet alpha must read as 1, since that byte is not taken for alpha.
    const uint8 x8[4] = {0x00, 0x00, 0x00, 0x00};
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_X8R8G8B8, x8);
    EXPECT_EQ(a, 1.0f);
}

TEST(PixelColourTest, EightBitForms) {
    struct Case {
        PixelFormat format;
        // The fourth value, alpha, does not reach the result in formats without an alpha channel.
        uint8 rgba[4];
        std::vector<uint8> bytes;
    };
    // Traced for R5G6B5: 255 >> 3 = 31 and 128 >> 2 = 32, so 31 << 11 | 32 << 5 is 0xFC00, stored
    // as 00 FC. In A2R10G10B10 the blue 1 widens to 1 * 1024 / 255 = 4, while red and alpha fill
    // all their bits, giving 0xFFF00004.
    const Case cases[] = {
        {PF_R5G6B5, {255, 128, 0, 7}, {0x00, 0xFC}},     // 8 -> n bits shifts right
        {PF_L16, {128, 0, 0, 0}, {0x80, 0x80}},          // 8 -> 16 bits: 128 * 65536 / 255
        {PF_A2R10G10B10, {255, 0, 1, 255}, {0x04, 0x00, 0xF0, 0xFF}},
        {PF_A8B8G8R8, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {PF_SHORT_RGB, {255, 0, 128, 9}, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}}, // via floats
        {PF_FLOAT16_R, {255, 0, 0, 0}, {0x00, 0x3C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PixelUtil::getFormatName(c.format));
        std::vector<uint8> out(PixelUtil::getNumElemBytes(c.format), 0xCD);
        // The array elements are uint8, which selects the 8-bit overload and not the float one.
        PixelUtil::packColour(c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3], c.format, out.data());
        EXPECT_EQ(out, c.bytes);
    }

    uint8 r, g, b, a;
    const uint8 bgr565[2] = {0x1F, 0xF8}; // B5G6R5: red in the low five bits, blue in the high five
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_B5G6R5, bgr565);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({255, 0, 255, 255}));
    const uint8 a1[2] = {0x10, 0x80}; // A1R5G5B5: alpha 1, blue 16 of 31
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_A1R5G5B5, a1);
    // Blue widens to 4096 / 31 = 132 after integer division, and the single alpha bit becomes 255.
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({0, 0, 16 * 256 / 31, 255}));
    // The word is 0xAB34; narrowing keeps the high byte and drops the low one without rounding.
    const uint8 l16[2] = {0x34, 0xAB};
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_L16, l16);
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({0xAB, 0xAB, 0xAB, 255}));
    const float f32[4] = {0.5f, 2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    PixelUtil::unpackColour(&r, &g, &b, &a, PF_FLOAT32_RGBA, f32);
    // Floats are limited to the byte range: 2.0 gives 255, -1.0 gives 0, and NaN gives 0 as well.
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({128, 255, 0, 0}));
}

// NaN has no integer value; every integer channel stores 0 for it rather than an undefined conversion.
TEST(PixelColourTest, NanPacksToZeroInIntegerFormats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (PixelFormat f : {PF_L8, PF_L16, PF_A8R8G8B8, PF_A2B10G10R10, PF_R3G3B2, PF_SHORT_RGBA, PF_SHORT_GR,
                          PF_BYTE_LA}) {
        const std::vector<uint8> stored = bytesOf(f, nan, nan, nan, nan);
        // The buffer was filled with 0xCD beforehand, so zeros here prove that the bytes were
        // written.
        EXPECT_EQ(stored, std::vector<uint8>(stored.size(), 0)) << PixelUtil::getFormatName(f);
    }
}

TEST(PixelColourTest, InaccessibleFormatsThrow) {
    uint8 buffer[16] = {};
    float r, g, b, a;
    uint8 r8, g8, b8, a8;
    // None of these has a pixel layout that can be read or written by itself: an unknown format,
    // compressed blocks and a depth format.
    for (PixelFormat f : {PF_UNKNOWN, PF_DXT1, PF_DEPTH, PF_PVRTC_RGBA4}) {
        const String name = PixelUtil::getFormatName(f);
        try {
            PixelUtil::packColour(0.5f, 0.5f, 0.5f, 0.5f, f, buffer);
            ADD_FAILURE() << name;
        } catch (const UnimplementedException& e) {
            // The message has to name the format and the source the method, which EXPECT_THROW
            // alone could not check.
            EXPECT_EQ(e.getDescription(), "pack to " + name + " not implemented");
            EXPECT_EQ(e.getSource(), "PixelUtil::packColour");
        }
        try {
            PixelUtil::unpackColour(&r, &g, &b, &a, f, buffer);
            ADD_FAILURE() << name;
        } catch (const UnimplementedException& e) {
            EXPECT_EQ(e.getDescription(), "unpack from " + name + " not implemented");
            EXPECT_EQ(e.getSource(), "PixelUtil::unpackColour");
        }
        // The casts pick the 8-bit overloads, which must refuse the same formats.
        EXPECT_THROW(PixelUtil::packColour(uint8(1), uint8(2), uint8(3), uint8(4), f, buffer), UnimplementedException);
        EXPECT_THROW(PixelUtil::unpackColour(&r8, &g8, &b8, &a8, f, buffer), UnimplementedException);
    }
}

TEST(PixelColourTest, HalfFloatReferenceValues) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        uint16 half;
    };
    // Below 2^-14 a half counts in steps of 2^-24: 2^-15 is 512 steps, hence 0x0200, and 2^-14 -
    // 2^-24 is 1023 steps, hence 0x03FF. A value of half a step, 2^-25, is cut to 0.
    const Case cases[] = {
        {0.0f, 0x0000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},                   // largest finite half
        {70000.0f, 0x7C00},                   // overflow to infinity
        {-70000.0f, 0xFC00},
        {1e-9f, 0x0000},                      // below the smallest denormal
        {std::ldexp(1.0f, -14), 0x0400},      // smallest normal
        {std::ldexp(1.0f, -15), 0x0200},      // denormals
        {std::ldexp(1.0f, -24), 0x0001},
        {-std::ldexp(1.0f, -24), 0x8001},
        {std::ldexp(3.0f, -24), 0x0003},
        {std::ldexp(1.0f, -14) - std::ldexp(1.0f, -24), 0x03FF},
        {std::ldexp(1.0f, -25), 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00}, // mantissa truncated, not rounded
        {1.0f + std::ldexp(1.0f, -10), 0x3C01},
        {inf, 0x7C00},
        {-inf, 0xFC00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packHalf(c.value), c.half) << c.value;
    }
    const uint16 nan = packHalf(std::numeric_limits<float>::quiet_NaN());
    // All exponent bits set with a nonzero mantissa marks a NaN; a zero mantissa would mean
    // infinity.
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x03FF, 0);
    // A NaN whose payload lies only in the bits a half drops must still come out as a NaN.
    uint32 lowPayload = 0x7F800001u;
    float lowNan;
    std::memcpy(&lowNan, &lowPayload, sizeof lowNan);
    // Dropping the 13 low mantissa bits would leave 0x7C00, which is infinity, so the lowest bit
    // is set to keep it a NaN.
    EXPECT_EQ(packHalf(lowNan), 0x7C01);

    EXPECT_EQ(unpackHalf(0x0001), std::ldexp(1.0f, -24));
    // Sign bit plus 0x200 = 512 steps of 2^-24, which is -2^-15.
    EXPECT_EQ(unpackHalf(0x8200), -std::ldexp(1.0f, -15));
    EXPECT_EQ(unpackHalf(0x7BFF), 65504.0f);
    EXPECT_EQ(unpackHalf(0xFC00), -inf);
    EXPECT_TRUE(std::isnan(unpackHalf(0x7E00)));

    // Every half value survives half -> float -> half unchanged, NaN payloads and denormals included.
    // The one exception is -0, which packs as +0.
    for (uint32 h = 0; h <= 0xFFFF; ++h) {
        // The counter is 32 bits wide because a 16-bit one would wrap to 0 after 0xFFFF and the
        // loop would not end.
        const uint16 back = packHalf(unpackHalf(uint16(h)));
        if (back != (h == 0x8000 ? 0 : h)) {
            ADD_FAILURE() << "half 0x" << std::hex << h << " came back as 0x" << back;
            // Stops at the first mismatch, as a broken conversion could otherwise report thousands
            // of them.
            break;
        }
    }
}

TEST(PixelColourTest, ColourValueForms) {
    std::vector<uint8> bytes(4);
    PixelUtil::packColour(ColourValue(1, 0, 0, 1), PF_A8R8G8B8, bytes.data());
    EXPECT_EQ(bytes, std::vector<uint8>({0x00, 0x00, 0xFF, 0xFF}));
    // Starts at 0.5 in all channels, a value not found in the result, so a channel left unset
    // would be noticed.
    ColourValue c(0.5f, 0.5f, 0.5f, 0.5f);
    const uint8 la[2] = {51, 204};
    PixelUtil::unpackColour(&c, PF_BYTE_LA, la);
    // 51 / 255 is 0.2 and is copied to the three colour channels; 204 / 255 is 0.8 and becomes
    // alpha.
    EXPECT_EQ(c, ColourValue(0.2f, 0.2f, 0.2f, 0.8f));
}

TEST(PixelColourTest, PixelBoxColourAccessUsesBoxCoordinates) {
    // 4 x 3 pixels of R8G8B8; the box covers columns 1..3 of rows 1..2.
    std::vector<uint8> bytes(4 * 3 * 3, 0);
    // The data pointer marks pixel (0,0) of the buffer, not the corner of the box, so coordinates
    // are used without subtracting left and top.
    PixelBox box(Box(1, 1, 4, 3), PF_R8G8B8, bytes.data());
    // Pitches count pixels, not bytes, and describe the full 4-pixel rows; the box's own width of
    // 3 would put row 2 in the wrong place.
    box.rowPitch = 4;
    box.slicePitch = 12;
    // Pixel (3,2) is 2 * 4 + 3 = 11, the last of twelve, so its bytes are the final three of the
    // buffer.
    box.setColourAt(ColourValue(1, 0.5f, 0), 3, 2, 0);
    EXPECT_EQ(std::vector<uint8>(bytes.end() - 3, bytes.end()), std::vector<uint8>({0x00, 0x80, 0xFF}));
    const ColourValue back = box.getColourAt(3, 2, 0);
    EXPECT_EQ(back, ColourValue(1, 128.0f / 255.0f, 0, 1));
    // The first pixel of the box was not touched: black, with alpha 1 because the format has none.
    EXPECT_EQ(box.getColourAt(1, 1, 0), ColourValue(0, 0, 0, 1));

    // Left and top belong to the box, while right, bottom and back do not. So x = 0 lies before
    // it, and x = 4, y = 3 and z = 1 are the first positions past its ends.
    EXPECT_THROW(box.getColourAt(0, 1, 0), InvalidParametersException);
    EXPECT_THROW(box.getColourAt(4, 2, 0), InvalidParametersException);
    EXPECT_THROW(box.setColourAt(ColourValue(), 1, 3, 0), InvalidParametersException);
    EXPECT_THROW(box.getColourAt(1, 1, 1), InvalidParametersException);

    std::vector<uint8> dxt(8);
    PixelBox compressed(4, 4, 1, PF_DXT1, dxt.data());
    // The position is inside the box, so it is the compressed format that gets refused, with a
    // different exception type than a bad position.
    EXPECT_THROW(compressed.getColourAt(0, 0, 0), UnimplementedException);
}
