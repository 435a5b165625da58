/*
 * Checks the answers PixelUtil gives about pixel formats. Loops over 0 to PF_COUNT - 1 demand that
 * the answers agree with each other, so a newly added format is picked up without a new case.
 * Fixed tables and single checks pin chosen results: memory sizes, valid extents, name lookup, the
 * generated grammar text and the switch to another bit depth. The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "ZorvException.h"
#include "ZorvPixelFormat.h"

using namespace Zorv;

namespace {
// Lets the loops turn an index into a format, and lets the range checks build values that name no
// format, such as -1 or PF_COUNT.
PixelFormat fmt(int i) { return static_cast<PixelFormat>(i); }
} // namespace

// Typos in the description table show up as masks that disagree with their bit counts and shifts.
TEST(PixelFormatTest, NativeEndianMasksMatchBitsAndShifts) {
    for (int i = 0; i < PF_COUNT; ++i) {
        const PixelFormat f = fmt(i);
        SCOPED_TRACE(PixelUtil::getFormatName(f));
        int bits[4];
        uint32 masks[4];
        unsigned char shifts[4];
        PixelUtil::getBitDepths(f, bits);
        PixelUtil::getBitMasks(f, masks);
        PixelUtil::getBitShifts(f, shifts);
        // The three getters have already run by here, so they are called for each format, but only
        // native endian formats have their values compared.
        if (!PixelUtil::isNativeEndian(f)) continue;
        uint32 all = 0;
        for (int c = 0; c < 4; ++c) {
            if (bits[c] == 0) continue;
            // A channel of 5 bits at shift 11 must have the mask ((1 << 5) - 1) << 11 = 0xF800.
            // The formula needs channels narrower than 32 bits, because shifting a 32-bit value by
            // 32 is undefined.
            EXPECT_EQ(masks[c], ((1u << bits[c]) - 1) << shifts[c]) << "channel " << c;
            EXPECT_EQ(all & masks[c], 0u) << "channel " << c << " overlaps another";
            all |= masks[c];
        }
        // The sum may be smaller than the element, which leaves room for bits that belong to no
        // channel. Index 3 holds alpha, as the next check relies on.
        EXPECT_LE(bits[0] + bits[1] + bits[2] + bits[3], int(PixelUtil::getNumElemBits(f)));
        EXPECT_EQ(PixelUtil::hasAlpha(f), bits[3] > 0);
    }
}

TEST(PixelFormatTest, AccessibilityAndOutOfRangeValues) {
    EXPECT_FALSE(PixelUtil::isAccessible(PF_UNKNOWN));
    EXPECT_FALSE(PixelUtil::isAccessible(PF_DXT3));
    EXPECT_FALSE(PixelUtil::isAccessible(PF_PVRTC_RGB2));
    EXPECT_FALSE(PixelUtil::isAccessible(PF_DEPTH));
    EXPECT_TRUE(PixelUtil::isAccessible(PF_SHORT_RGB));
    EXPECT_TRUE(PixelUtil::isAccessible(PF_A4L4));
    int accessible = 0;
    for (int i = 0; i < PF_COUNT; ++i) accessible += PixelUtil::isAccessible(fmt(i));
    // The sum is 31 out of 42 formats. The BNF test expects the same 42, so both places change
    // when a format is added.
    EXPECT_EQ(accessible, 42 - 1 - 5 - 4 - 1);

    // Values outside the table read as PF_UNKNOWN instead of indexing past it.
    EXPECT_EQ(PixelUtil::getNumElemBytes(fmt(PF_COUNT)), 0u);
    EXPECT_EQ(PixelUtil::getFlags(fmt(-1)), 0u);
    EXPECT_EQ(PixelUtil::getFormatName(fmt(1000)), "");
    EXPECT_FALSE(PixelUtil::isAccessible(fmt(PF_COUNT)));
}

TEST(PixelFormatTest, MemorySize) {
    struct Case {
        uint32 w, h, d;
        PixelFormat format;
        size_t bytes;
    };
    // DXT sizes count whole 4x4 blocks: 5x5 needs 2 * 2 blocks of 8 bytes, which is 32, and 1x1 in
    // PF_DXT5 still takes one block of 16. PVRTC sizes have a floor: 9x3 in PF_PVRTC_RGB4 counts
    // as 9x8 at 4 bits, which is 36 bytes, and a depth of 3 does not multiply the 128. Other
    // formats multiply plainly: 3 * 5 * 2 pixels of 3 bytes give 90.
    const Case cases[] = {
        {5, 5, 1, PF_DXT1, 32},         {4, 4, 1, PF_DXT1, 8},         {1, 1, 1, PF_DXT5, 16},
        {9, 4, 2, PF_DXT3, 3 * 16 * 2}, {0, 4, 1, PF_DXT2, 0},         {4, 4, 1, PF_PVRTC_RGB2, 32},
        {32, 16, 3, PF_PVRTC_RGBA2, 128}, {4, 4, 1, PF_PVRTC_RGBA4, 32}, {9, 3, 1, PF_PVRTC_RGB4, 36},
        {3, 5, 2, PF_R8G8B8, 90},       {7, 1, 1, PF_FLOAT32_RGBA, 112}, {2, 2, 2, PF_SHORT_RGB, 48},
        {4, 4, 1, PF_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelUtil::getMemorySize(c.w, c.h, c.d, c.format), c.bytes)
            << PixelUtil::getFormatName(c.format) << " " << c.w << "x" << c.h << "x" << c.d;
    }
}

TEST(PixelFormatTest, ValidExtent) {
    EXPECT_FALSE(PixelUtil::isValidExtent(6, 8, 1, PF_DXT3));
    // Depth 2 is rejected here although getMemorySize returns a size for a DXT format of depth 2.
    // A width of 6 fails above because it is no multiple of 4.
    EXPECT_FALSE(PixelUtil::isValidExtent(8, 8, 2, PF_DXT1));
    EXPECT_TRUE(PixelUtil::isValidExtent(8, 12, 1, PF_DXT5));
    EXPECT_TRUE(PixelUtil::isValidExtent(6, 8, 1, PF_PVRTC_RGB4));
    EXPECT_TRUE(PixelUtil::isValidExtent(3, 3, 3, PF_A8R8G8B8));
}

TEST(PixelFormatTest, NamesRoundTripAndLookupRules) {
    for (int i = 0; i < PF_COUNT; ++i) {
        const String name = PixelUtil::getFormatName(fmt(i));
        EXPECT_EQ(name.compare(0, 3, "PF_"), 0) << name;
        // Two formats with the same name would fail here, since a lookup can return only one of
        // them.
        EXPECT_EQ(PixelUtil::getFormatFromName(name, false, true), fmt(i)) << name;
    }
    EXPECT_EQ(PixelUtil::getFormatName(PF_A2B10G10R10), "PF_A2B10G10R10");
    // The second argument limits the search to accessible formats and the third makes it case
    // sensitive. A name must match as a whole, so PF_A8R8G8 finds nothing.
    EXPECT_EQ(PixelUtil::getFormatFromName("pf_a8r8g8b8", false, false), PF_A8R8G8B8);
    EXPECT_EQ(PixelUtil::getFormatFromName("pf_a8r8g8b8", false, true), PF_UNKNOWN);
    EXPECT_EQ(PixelUtil::getFormatFromName("PF_DXT1", false, false), PF_DXT1);
    EXPECT_EQ(PixelUtil::getFormatFromName("PF_DXT1", true, false), PF_UNKNOWN);
    EXPECT_EQ(PixelUtil::getFormatFromName("PF_DEPTH", true, false), PF_UNKNOWN);
    EXPECT_EQ(PixelUtil::getFormatFromName("PF_A8R8G8", false, false), PF_UNKNOWN);
    EXPECT_EQ(PixelUtil::getFormatFromName("", false, false), PF_UNKNOWN);
}

// Order matters to a parser that takes the first alternative that fits: PF_A8 is a prefix of
// PF_A8R8G8B8 and would win too early if it came first.
TEST(PixelFormatTest, BnfExpressionPutsLongerNamesFirst) {
    const String all = PixelUtil::getBNFExpressionOfPixelFormats(false);
    const String accessible = PixelUtil::getBNFExpressionOfPixelFormats(true);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(accessible.rfind("'PF_FLOAT32_RGBA' | 'PF_FLOAT16_RGBA' | ", 0), 0u) << accessible;
    EXPECT_EQ(accessible.find("PF_DXT"), String::npos);
    EXPECT_EQ(accessible.find("PF_UNKNOWN"), String::npos);
    EXPECT_EQ(accessible.find("PF_DEPTH"), String::npos);
    EXPECT_NE(all.find("'PF_DXT1'"), String::npos);
    // The shortest names come last; of the two five-letter names the higher value comes first.
    const String tail = "'PF_L16' | 'PF_A8' | 'PF_L8'";
    ASSERT_GE(accessible.size(), tail.size());
    EXPECT_EQ(accessible.substr(accessible.size() - tail.size()), tail);

    // Every alternative is quoted, separated by " | ", and no name precedes a longer one.
    size_t count = 0, previousLength = 100, pos = 0;
    while (pos < all.size()) {
        ASSERT_EQ(all[pos], '\'');
        const size_t close = all.find('\'', pos + 1);
        ASSERT_NE(close, String::npos);
        const size_t length = close - pos - 1;
        EXPECT_LE(length, previousLength);
        previousLength = length;
        ++count;
        pos = close + 1;
        if (pos < all.size()) {
            ASSERT_EQ(all.compare(pos, 3, " | "), 0);
            pos += 3;
        }
    }
    EXPECT_EQ(count, 42u);
}

TEST(PixelFormatTest, FormatForBitDepths) {
    struct Case {
        PixelFormat in;
        ushort integerBits, floatBits;
        PixelFormat out;
    };
    // Integer formats look at the first depth and float formats at the second, so PF_A1R5G5B5 with
    // 32/16 becomes PF_A2R10G10B10. A depth of 0, an unsupported depth such as 24, or a format
    // without a counterpart such as PF_L8 returns the input. Channel order is kept: PF_X8B8G8R8
    // goes to PF_B5G6R5.
    const Case cases[] = {
        {PF_X8R8G8B8, 16, 0, PF_R5G6B5},       {PF_X8B8G8R8, 16, 0, PF_B5G6R5},
        {PF_R8G8B8A8, 16, 0, PF_A4R4G4B4},     {PF_A2B10G10R10, 16, 0, PF_A1R5G5B5},
        {PF_B5G6R5, 32, 0, PF_X8B8G8R8},       {PF_A1R5G5B5, 32, 16, PF_A2R10G10B10},
        {PF_FLOAT32_RGBA, 16, 16, PF_FLOAT16_RGBA}, {PF_FLOAT16_R, 0, 32, PF_FLOAT32_R},
        {PF_FLOAT32_RGB, 0, 32, PF_FLOAT32_RGB}, {PF_L8, 16, 16, PF_L8},
        {PF_A8R8G8B8, 0, 0, PF_A8R8G8B8},      {PF_A8R8G8B8, 24, 0, PF_A8R8G8B8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PixelUtil::getFormatForBitDepths(c.in, c.integerBits, c.floatBits), c.out)
            << PixelUtil::getFormatName(c.in) << " " << c.integerBits << "/" << c.floatBits;
    }
}
