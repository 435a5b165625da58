/*
 * Checks the DDS codec in two ways: images are saved and loaded again, and files assembled by hand
 * in memory are decoded. The hand-made files start from makeDDS, which fills in the common header
 * fields; wrappers add a pixel format, and putWord then changes single header words. Whether DXT
 * data stays compressed is a static setting of the codec, so the fixture resets it after each
 * test. The malformed cases are mostly small changes to one of two valid files, and each must fail
 * with its own message and leave the image empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZorvCodec.h"
#include "ZorvDDSCodec.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvTestSupport.h"

using namespace Zorv;

namespace {

typedef std::vector<uchar> Bytes;

// Word indices into the 124-byte header (after the 4-byte magic).
enum Word {
    // Counted in header order from 0, so W_MIPS is 6 and lies at file offset 4 + 4 * 6 = 28.
    W_SIZE = 0, W_FLAGS, W_HEIGHT, W_WIDTH, W_PITCH, W_DEPTH, W_MIPS,
    // The header reserves words 7 to 17, so counting resumes at 18 and W_CAPS2 ends up as 27.
    W_PF_SIZE = 18, W_PF_FLAGS, W_PF_FOURCC, W_PF_BITS, W_PF_R, W_PF_G, W_PF_B, W_PF_A, W_CAPS1, W_CAPS2
};

// Writes the value low byte first, whatever the host's byte order. Word 3, the width, lands in
// bytes 16 to 19; word -1 gives offset 0 and so overwrites the magic, which one malformed case
// relies on. The file must already be long enough.
void putWord(Bytes& file, int word, uint32 value) {
    for (int i = 0; i < 4; ++i) file[4 + 4 * word + i] = uchar(value >> (8 * i));
}

// A DDS file: header with the given fields and `payload` after it.
Bytes makeDDS(uint32 width, uint32 height, const Bytes& payload) {
    // 4 bytes of magic plus the 124-byte header. Fields that are not set below stay zero, among
    // them depth, mipmap count and pixel format flags.
    Bytes file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    putWord(file, W_SIZE, 124);
    // Marks caps, height, width and pixel format as present. Pitch has its own bit, 0x8, which a
    // test must add before the pitch word counts.
    putWord(file, W_FLAGS, 0x1007);
    putWord(file, W_WIDTH, width);
    putWord(file, W_HEIGHT, height);
    putWord(file, W_PF_SIZE, 32);
    putWord(file, W_CAPS1, 0x1000);
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

Bytes makeRGBA(uint32 width, uint32 height, bool alpha, const Bytes& payload) {
    Bytes file = makeDDS(width, height, payload);
    // 0x40 means RGB masks and 0x1 means that the pixels carry alpha. The alpha mask is written
    // further down in both cases, so this bit is all that tells the two variants apart.
    putWord(file, W_PF_FLAGS, 0x40 | (alpha ? 0x1 : 0));
    putWord(file, W_PF_BITS, 32);
    putWord(file, W_PF_R, 0xFF0000);
    putWord(file, W_PF_G, 0xFF00);
    putWord(file, W_PF_B, 0xFF);
    putWord(file, W_PF_A, 0xFF000000);
    return file;
}

Bytes makeDXT1(uint32 width, uint32 height, const Bytes& blocks) {
    Bytes file = makeDDS(width, height, blocks);
    // 0x4 says that the format is named by the FourCC word, so the bit count and masks can stay
    // zero.
    putWord(file, W_PF_FLAGS, 0x4);
    putWord(file, W_PF_FOURCC, 0x31545844); // "DXT1"
    return file;
}

// Red and blue endpoints; pixel i takes palette index i % 4.
const Bytes kOpaqueBlock = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
// Blue before red: the one-bit-alpha mode.
const Bytes kPunchThroughBlock = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};

// One block covers 4 x 4 pixels, so callers pass one per tile, counting partly covered tiles, and
// multiply by the number of faces.
Bytes repeat(const Bytes& block, size_t count) {
    Bytes out;
    for (size_t i = 0; i < count; ++i) out.insert(out.end(), block.begin(), block.end());
    return out;
}

// Takes a non-const reference so that no temporary can be passed: the caller keeps the bytes in a
// variable for as long as the stream is read.
DataStreamPtr streamOf(Bytes& bytes) { return DataStreamPtr(new MemoryDataStream(bytes.data(), bytes.size())); }

void expectColour(const ColourValue& actual, const ColourValue& expected) {
    // One and a half steps of an 8-bit channel: a value that rounding moved by one step passes,
    // one that is two steps off fails.
    const float tolerance = 1.5f / 255.0f;
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

} // namespace

class DDSCodecTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DDSCodec::startup(); }
    static void TearDownTestSuite() {
        DDSCodec::setKeepCompressedDXT(false);
        DDSCodec::shutdown();
    }
    // The setting is static and would otherwise carry over from a test that turned it on to the
    // next one.
    void TearDown() override { DDSCodec::setKeepCompressedDXT(false); }
};

TEST_F(DDSCodecTest, UncompressedRoundTripThroughAFile) {
    ZorvTest::TempDir dir("dds");
    // Both extents are powers of two because the writer refuses others. Width and height differ,
    // so exchanging them would show.
    const uint32 w = 4, h = 2;
    // Sized for four bytes a pixel, the largest format in the loop; PF_R8G8B8 uses only the first
    // 24 of the 32 bytes.
    Bytes pixels(w * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uchar(i * 13 + 1);
    for (PixelFormat format : {PF_A8R8G8B8, PF_X8R8G8B8, PF_R8G8B8, PF_FLOAT32_R}) {
        SCOPED_TRACE(PixelUtil::getFormatName(format));
        const size_t size = PixelUtil::getMemorySize(w, h, 1, format);
        Image image;
        image.loadDynamicImage(pixels.data(), w, h, 1, format);
        const String path = dir.file("image.dds");
        image.save(path);
        String content = ZorvTest::readFile(path);
        // The file is the 128-byte header and tightly packed rows, nothing more: 128 + 24 = 152
        // bytes for PF_R8G8B8.
        ASSERT_EQ(content.size(), 128 + size);
        DataStreamPtr stream(new MemoryDataStream(&content[0], content.size()));
        Image loaded;
        loaded.load(stream); // picked by the "DDS " signature
        EXPECT_EQ(loaded.getFormat(), format);
        EXPECT_EQ(loaded.getWidth(), w);
        EXPECT_EQ(loaded.getHeight(), h);
        EXPECT_EQ(loaded.getNumFaces(), 1u);
        ASSERT_EQ(loaded.getSize(), size);
        EXPECT_EQ(Bytes(loaded.getData(), loaded.getData() + size), Bytes(pixels.begin(), pixels.begin() + size));
    }
}

TEST_F(DDSCodecTest, CubeMapsAndVolumesRoundTrip) {
    ZorvTest::TempDir dir("dds");
    Bytes cube(6 * 4 * 4 * 4);
    for (size_t i = 0; i < cube.size(); ++i) cube[i] = uchar(i);
    Image image;
    // The last argument asks for six faces of 4 * 4 * 4 = 64 bytes each, stored one after the
    // other in the buffer.
    image.loadDynamicImage(cube.data(), 4, 4, 1, PF_A8R8G8B8, false, 6);
    image.save(dir.file("cube.dds"));
    String content = ZorvTest::readFile(dir.file("cube.dds"));
    DataStreamPtr stream(new MemoryDataStream(&content[0], content.size()));
    Image loaded;
    loaded.load(stream, "DDS");
    EXPECT_TRUE(loaded.hasFlag(IF_CUBEMAP));
    EXPECT_EQ(loaded.getNumFaces(), 6u);
    EXPECT_EQ(Bytes(loaded.getData(), loaded.getData() + loaded.getSize()), cube);

    Bytes volume(2 * 2 * 2 * 3, 9);
    // Both Image objects are reused after the cube map, so the loads must replace face count,
    // depth and flags as well as pixels.
    image.loadDynamicImage(volume.data(), 2, 2, 2, PF_R8G8B8);
    image.save(dir.file("volume.dds"));
    content = ZorvTest::readFile(dir.file("volume.dds"));
    stream = DataStreamPtr(new MemoryDataStream(&content[0], content.size()));
    loaded.load(stream);
    EXPECT_TRUE(loaded.hasFlag(IF_3D_TEXTURE));
    EXPECT_EQ(loaded.getDepth(), 2u);
    EXPECT_EQ(Bytes(loaded.getData(), loaded.getData() + loaded.getSize()), volume);
}

TEST_F(DDSCodecTest, MasksChooseTheFormat) {
    Bytes file = makeRGBA(1, 1, false, Bytes(4, 1));
    Image image;
    DataStreamPtr stream = streamOf(file);
    image.load(stream);
    EXPECT_EQ(image.getFormat(), PF_X8R8G8B8);
    file = makeRGBA(1, 1, true, Bytes(4, 1));
    stream = streamOf(file);
    image.load(stream);
    EXPECT_EQ(image.getFormat(), PF_A8R8G8B8);
}

TEST_F(DDSCodecTest, MipmapsAndRowPitchAreRead) {
    // 4 x 2 L8-like: 8-bit with mask 0xFF, pitch 8 (4 padding bytes per level-0 row), 3 levels.
    Bytes payload = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 0, 0, 0, 0, // level 0, pitch 8
                     9, 10, 0, 0,                                    // level 1: 2 x 1, pitch 4
                     11, 0};                                         // level 2: 1 x 1, pitch 2
    // Stored sizes are 2 * 8, 4 and 2 bytes, 22 in all. Without the padding 8 + 2 + 1 = 11 bytes
    // remain, and a padding byte that got through would show as a 0 among them.
    Bytes file = makeDDS(4, 2, payload);
    putWord(file, W_FLAGS, 0x1007 | 0x8);
    putWord(file, W_PITCH, 8);
    // The header counts the base level, while getNumMipmaps leaves it out: 3 here becomes 2 below.
    putWord(file, W_MIPS, 3);
    // Adds the mipmap bit 0x400000 and the complex-surface bit 0x8 to the plain texture bit.
    putWord(file, W_CAPS1, 0x1000 | 0x400000 | 0x8);
    putWord(file, W_PF_FLAGS, 0x20000); // luminance
    putWord(file, W_PF_BITS, 8);
    putWord(file, W_PF_R, 0xFF);
    DataStreamPtr stream = streamOf(file);
    Image image;
    image.load(stream, "dds");
    EXPECT_EQ(image.getFormat(), PF_L8);
    EXPECT_EQ(image.getNumMipmaps(), 2u);
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getSize()),
              (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(DDSCodecTest, DXT1KeptCompressedIsByteExact) {
    DDSCodec::setKeepCompressedDXT(true);
    // Two different blocks side by side make an 8 x 4 image of 16 bytes, so swapped or altered
    // blocks would be noticed.
    Bytes blocks = kOpaqueBlock;
    blocks.insert(blocks.end(), kPunchThroughBlock.begin(), kPunchThroughBlock.end());
    Bytes file = makeDXT1(8, 4, blocks);
    DataStreamPtr stream = streamOf(file);
    Image image;
    image.load(stream);
    EXPECT_EQ(image.getFormat(), PF_DXT1);
    EXPECT_TRUE(image.hasFlag(IF_COMPRESSED));
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getSize()), blocks);
}

TEST_F(DDSCodecTest, DXT1DecompressesWhenUnsupported) {
    DDSCodec::setKeepCompressedDXT(false);
    const ColourValue red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // 6 x 5 takes 2 x 2 blocks whose outer pixels fall off the image.
    Bytes file = makeDXT1(6, 5, repeat(kOpaqueBlock, 4));
    DataStreamPtr stream = streamOf(file);
    Image image;
    image.load(stream);
    // These blocks hold no transparent pixel, so three bytes a pixel are enough; the punch-through
    // blocks below need a fourth.
    ASSERT_EQ(image.getFormat(), PF_B8G8R8);
    EXPECT_FALSE(image.hasFlag(IF_COMPRESSED));
    EXPECT_EQ(image.getSize(), 6u * 5 * 3);
    // The first endpoint is 0xF800, red, and the larger one, which selects four colours: both
    // endpoints and two blends at thirds. The index byte 0xE4 is 11 10 01 00 in binary and is read
    // from the low bits, so each row runs through entries 0, 1, 2, 3.
    const ColourValue palette[4] = {red, blue, (red * 2 + blue) / 3, (red + blue * 2) / 3};
    for (uint32 y = 0; y < 5; ++y)
        for (uint32 x = 0; x < 6; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The second block starts again at x = 4, so x = 5 takes entry 1, blue.
            expectColour(image.getColourAt(x, y, 0), palette[x % 4]);
        }

    // The one-bit-alpha mode keeps alpha; as a cube map every face decodes.
    file = makeDXT1(4, 4, repeat(kPunchThroughBlock, 6));
    // 0x200 marks a cube map and 0xFC00 holds the six face bits. The payload is six blocks, one
    // for each 4 x 4 face.
    putWord(file, W_CAPS2, 0xFE00);
    stream = streamOf(file);
    image.load(stream);
    ASSERT_EQ(image.getFormat(), PF_A8B8G8R8);
    EXPECT_EQ(image.getNumFaces(), 6u);
    EXPECT_EQ(image.getSize(), 6u * 4 * 4 * 4);
    // With the smaller endpoint first, index 2 is the midpoint of both colours and index 3 is
    // transparent black.
    expectColour(image.getColourAt(0, 0, 0), blue);
    expectColour(image.getColourAt(2, 0, 0), ColourValue(0.5f, 0, 0.5f, 1));
    expectColour(image.getColourAt(3, 0, 0), ColourValue(0, 0, 0, 0));
    const uchar* lastFace = static_cast<uchar*>(image.getPixelBox(5, 0).data);
    EXPECT_EQ(lastFace[3 * 4 + 3], 0);   // pixel 3: transparent
    EXPECT_EQ(lastFace[0 * 4 + 3], 255); // pixel 0: opaque
}

TEST_F(DDSCodecTest, DXT5DecodesInterpolatedAlpha) {
    DDSCodec::setKeepCompressedDXT(false);
    // Alpha endpoints 255 and 0 (eight-value mode); every index 1 selects a1 = 0, except pixel 0 (index 0).
    Bytes block = {0xFF, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // A DXT5 block is 8 bytes of alpha followed by 8 bytes laid out like a DXT1 colour block.
    block.insert(block.end(), kOpaqueBlock.begin(), kOpaqueBlock.end());
    // 3-bit indices: pixel 0 -> 0, all others -> 1: bits = 0b...001001000
    uint64 bits = 0;
    // Index i starts at bit 3 * i, so pixel 1 sets bit 3 and pixel 15 sets bit 45.
    for (int i = 1; i < 16; ++i) bits |= uint64(1) << (3 * i);
    // The 48 index bits go low byte first into bytes 2 to 7, replacing the filler there; bytes 0
    // and 1 keep the endpoints.
    for (int i = 0; i < 6; ++i) block[2 + i] = uchar(bits >> (8 * i));
    Bytes file = makeDDS(4, 4, block);
    putWord(file, W_PF_FLAGS, 0x4);
    putWord(file, W_PF_FOURCC, 0x35545844); // "DXT5"
    DataStreamPtr stream = streamOf(file);
    Image image;
    image.load(stream);
    ASSERT_EQ(image.getFormat(), PF_A8B8G8R8);
    expectColour(image.getColourAt(0, 0, 0), ColourValue(1, 0, 0, 1));
    // The colour must survive although alpha is 0: pixel 1 is still blue.
    expectColour(image.getColourAt(1, 0, 0), ColourValue(0, 0, 1, 0));
}

TEST_F(DDSCodecTest, DXT3DecodesExplicitAlpha) {
    DDSCodec::setKeepCompressedDXT(false);
    // Pixel i has alpha nibble i: 0x10 holds pixels 0 and 1, and so on.
    Bytes block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    block.insert(block.end(), kOpaqueBlock.begin(), kOpaqueBlock.end());
    Bytes file = makeDDS(4, 4, block);
    putWord(file, W_PF_FLAGS, 0x4);
    putWord(file, W_PF_FOURCC, 0x33545844); // "DXT3"
    DataStreamPtr stream = streamOf(file);
    Image image;
    image.load(stream);
    ASSERT_EQ(image.getFormat(), PF_A8B8G8R8);
    for (uint32 i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // Four bits widen to eight by a factor of 17: nibble 5 becomes 85, and 85 / 255 equals 5 /
        // 15.
        EXPECT_NEAR(image.getColourAt(i % 4, i / 4, 0).a, float(i) / 15.0f, 1.0f / 255.0f);
    }
    expectColour(image.getColourAt(1, 0, 0), ColourValue(0, 0, 1, 1.0f / 15.0f));
}

TEST_F(DDSCodecTest, WriterRejectsWhatItCannotStore) {
    ZorvTest::TempDir dir("dds");
    struct Case {
        uint32 w, h, d;
        PixelFormat format;
        // Null means that the writer must accept the image.
        const char* message;
    };
    // 512 x 256 shows that a flat image need not be square, while the 4 x 2 x 2 volume is refused
    // for that reason. The 6 x 2 x 2 case breaks both rules, and its message names both. PF_L8 can
    // be read, as the mipmap test shows, but not written.
    const Case cases[] = {
        {512, 256, 1, PF_A8R8G8B8, nullptr},
        {300, 300, 1, PF_A8R8G8B8, "DDS encoding for non power two textures not supported"},
        {4, 2, 2, PF_A8R8G8B8, "DDS encoding for non square textures not supported"},
        {6, 2, 2, PF_R8G8B8, "DDS encoding for non square textures non power two textures not supported"},
        {4, 4, 1, PF_L8, "DDS encoding for unsupported pixel format not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "accepted");
        Bytes pixels(PixelUtil::getMemorySize(c.w, c.h, c.d, c.format));
        Image image;
        image.loadDynamicImage(pixels.data(), c.w, c.h, c.d, c.format);
        if (!c.message) {
            EXPECT_NO_THROW(image.save(dir.file("ok.dds")));
            continue;
        }
        try {
            image.save(dir.file("bad.dds"));
            ADD_FAILURE() << "accepted";
        } catch (const UnimplementedException& e) {
            EXPECT_EQ(e.getDescription(), c.message);
            EXPECT_EQ(e.getSource(), "DDSCodec::codeToFile");
        }
    }
    Bytes pixels(16);
    Image image;
    image.loadDynamicImage(pixels.data(), 2, 2, 1, PF_A8R8G8B8);
    try {
        // Encoding to memory is refused whatever the image: this one has power-of-two extents and
        // a format that saving to a file accepts.
        image.encode("dds");
        ADD_FAILURE();
    } catch (const UnimplementedException& e) {
        EXPECT_EQ(e.getDescription(), "DDS encoding not supported");
    }
}

struct Malformed {
    // Becomes part of the test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    Bytes file;
    const char* message; ///< the description, or its start when it ends in "..."
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class DDSMalformedTest : public DDSCodecTest, public testing::WithParamInterface<Malformed> {};

TEST_P(DDSMalformedTest, IsRejectedWithAClearError) {
    // A loaded picture first, so that the failed load has something to leave behind.
    Bytes good = makeRGBA(1, 1, true, Bytes(4, 1));
    DataStreamPtr goodStream = streamOf(good);
    Image image;
    image.load(goodStream);
    ASSERT_EQ(image.getSize(), 4u);
    // A copy, because the parameter is const and streamOf needs a modifiable buffer that stays
    // alive during the load.
    Bytes file = GetParam().file;
    DataStreamPtr stream = streamOf(file);
    try {
        image.load(stream, "dds");
        FAIL() << "accepted";
    } catch (const Exception& e) {
        String expected = GetParam().message;
        // A message ending in "..." is cut before the dots and compared with only the start of the
        // description, for texts whose remainder is not pinned down. Others must match in full.
        if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
            expected.resize(expected.size() - 3);
            EXPECT_EQ(e.getDescription().substr(0, expected.size()), expected) << e.getDescription();
        } else {
            EXPECT_EQ(e.getDescription(), expected);
        }
    }
    // The picture loaded first must be gone: a failed load leaves no stale pixels behind.
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getSize(), 0u);
}

namespace {

// Takes the file by value, so the shared valid files stay unchanged and calls can be nested to
// alter several words.
Bytes patched(Bytes file, int word, uint32 value) {
    putWord(file, word, value);
    return file;
}

Bytes sliced(Bytes file, size_t length) {
    file.resize(length);
    return file;
}

// 128 bytes of header and 4 * 4 * 4 = 64 bytes of pixels. Objects in one source file are
// initialised in order of definition, so kOpaqueBlock must stay above the DXT file built from it.
const Bytes kValid = makeRGBA(4, 4, true, Bytes(64, 0x80));
const Bytes kValidDXT = makeDXT1(8, 8, repeat(kOpaqueBlock, 4));

// Most messages carry numbers that follow from the valid files. A 4 x 4 image has at most 3 levels
// (4, 2, 1), and those need 64 + 16 + 4 = 84 bytes. A pitch of 32 puts the third row at 128 + 2 *
// 32 = 192, exactly the end of the file, so 0 bytes remain. Four DXT1 blocks take 32 bytes, and
// cutting 8 leaves 24.
std::vector<Malformed> malformedCases() {
    // The large sizes separate two checks. With both extents at 0xFFFFFFFF the byte count exceeds
    // 64 bits and is refused as too large to address; 65536 x 65536 x 4 is 2^34, which can be
    // addressed but is not in the file. The bit 0x200000 marks a volume and makes the depth word
    // count, which is still 0 in the valid file.
    return {
        {"Empty", {}, "This is not a DDS file!"},
        {"ShortMagic", sliced(kValid, 3), "This is not a DDS file!"},
        {"WrongMagic", patched(kValid, -1, 0x20534444 + 1), "This is not a DDS file!"},
        {"TruncatedHeader", sliced(kValid, 60), "DDSCodec::decode: file too short: the header..."},
        {"HeaderSize123", patched(kValid, W_SIZE, 123), "DDS header size mismatch!"},
        {"PixelFormatSize31", patched(kValid, W_PF_SIZE, 31), "DDS header size mismatch!"},
        {"ZeroWidth", patched(kValid, W_WIDTH, 0), "DDSCodec::decode: invalid extents 0 x 4 x 1"},
        {"ZeroDepthVolume", patched(kValid, W_CAPS2, 0x200000), "DDSCodec::decode: invalid extents 4 x 4 x 0"},
        {"TruncatedPixels", sliced(kValid, kValid.size() - 1),
         "DDSCodec::decode: file too short: the pixel data at offset 128 needs 64 bytes but only 63 remain"},
        {"HugeExtents", patched(patched(kValid, W_WIDTH, 0xFFFFFFFF), W_HEIGHT, 0xFFFFFFFF),
         "DDSCodec::decode: image of 4294967295 x 4294967295 x 1 pixels is too large to address"},
        {"LargeExtentsNoData", patched(patched(kValid, W_WIDTH, 65536), W_HEIGHT, 65536),
         "DDSCodec::decode: file too short: the pixel data..."},
        {"HugeVolume", patched(patched(kValid, W_CAPS2, 0x200000), W_DEPTH, 0xFFFFFFFF),
         "DDSCodec::decode: file too short: the pixel data..."},
        {"TooManyMipmaps", patched(patched(kValid, W_CAPS1, 0x401000), W_MIPS, 40),
         "DDSCodec::decode: 40 mipmap levels for a 4 x 4 x 1 image, at most 3 are possible"},
        {"MipmapsMissing", patched(patched(kValid, W_CAPS1, 0x401000), W_MIPS, 3),
         "DDSCodec::decode: file too short: the pixel data at offset 128 needs 84 bytes but only 64 remain"},
        {"PitchPaddingMissing", patched(patched(kValid, W_FLAGS, 0x1007 | 0x8), W_PITCH, 32),
         "DDSCodec::decode: file too short: a pixel row at offset 192 needs 16 bytes but only 0 remain"},
        {"UnknownFourCC", patched(patched(kValid, W_PF_FLAGS, 0x4), W_PF_FOURCC, 0x44434241),
         "Unsupported FourCC format found in DDS file"},
        {"UnknownMasks", patched(kValid, W_PF_R, 0x00F0F0F0), "Cannot determine pixel format"},
        {"TruncatedDXT", sliced(kValidDXT, kValidDXT.size() - 8),
         "DDSCodec::decode: file too short: the pixel data at offset 128 needs 32 bytes but only 24 remain"},
        {"DXTOnlyHeader", sliced(kValidDXT, 128), "DDSCodec::decode: file too short..."},
    };
}

} // namespace

// Each case runs as a test of its own, such as
// Cases/DDSMalformedTest.IsRejectedWithAClearError/Empty, and can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Cases, DDSMalformedTest, testing::ValuesIn(malformedCases()),
                         [](const testing::TestParamInfo<Malformed>& info) { return String(info.param.name); });
