/*
 * Checks how Image lays out, owns, transforms and rescales pixel memory, mostly by comparing raw
 * bytes with values worked out by hand. Images get their pixels either from a heap buffer they
 * take over or from a vector the test keeps, and that difference decides who frees the memory and
 * whether copies share it. Small helpers build an owning image, read its whole buffer back, and
 * check both the type and the description text of an exception. The filter cases run as one
 * parameterized test, while the other tests stand alone and share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZorvException.h"
#include "ZorvImage.h"

using namespace Zorv;

namespace {

// An image that owns a copy of `bytes`.
Image ownedImage(const std::vector<uchar>& bytes, uint32 width, uint32 height, PixelFormat format) {
    // The final true below hands this new[] buffer to the image, so the helper must not delete it.
    uchar* buffer = new uchar[bytes.size()];
    std::memcpy(buffer, bytes.data(), bytes.size());
    Image image;
    image.loadDynamicImage(buffer, width, height, 1, format, true);
    return image;
}

// Copies getSize() bytes, so any further faces and mipmaps would be compared along with level
// zero.
std::vector<uchar> bytesOf(const Image& image) {
    return std::vector<uchar>(image.getData(), image.getData() + image.getSize());
}

// Ex is caught by reference, so classes derived from it match too; any other exception type
// escapes and fails the test in gtest. FAIL() returns only from this helper, so the calling test
// carries on with its next check.
template <typename Ex, typename F> void expectThrow(F f, const String& description) {
    try {
        f();
        FAIL() << "expected: " << description;
    } catch (const Ex& e) {
        EXPECT_EQ(e.getDescription(), description);
    }
}

} // namespace

TEST(ImageTest, CubeMapWithMipmapsLaysOutFacesThenLevels) {
    // One face with its three mipmaps takes (64 + 16 + 4 + 1) * 4 = 340 bytes, and six faces take
    // 2040.
    const size_t size = Image::calculateSize(3, 6, 8, 8, 1, PF_A8R8G8B8);
    EXPECT_EQ(size, 2040u);
    std::vector<uchar> storage(size);
    Image image;
    image.loadDynamicImage(storage.data(), 8, 8, 1, PF_A8R8G8B8, false, 6, 3);
    EXPECT_EQ(image.getSize(), 2040u);
    EXPECT_EQ(image.getNumFaces(), 6u);
    EXPECT_TRUE(image.hasFlag(IF_CUBEMAP));
    EXPECT_FALSE(image.hasFlag(IF_3D_TEXTURE));
    // Each face is stored with its full mipmap chain before the next face starts: two faces of 340
    // bytes plus the 256 bytes of level 0 give offset 936.
    const PixelBox box = image.getPixelBox(2, 1);
    EXPECT_EQ(static_cast<uchar*>(box.data) - storage.data(), 936);
    EXPECT_EQ(box.getWidth(), 4u);
    EXPECT_EQ(box.getHeight(), 4u);
    EXPECT_EQ(box.getDepth(), 1u);
    // The last level of the last face is a single 4-byte pixel that must end exactly at the end of
    // the buffer: 5 * 340 + 336 + 4 = 2040.
    const PixelBox last = image.getPixelBox(5, 3);
    EXPECT_EQ(static_cast<uchar*>(last.data) + 4 - storage.data(), 2040);

    // Three mipmaps come on top of level 0, so 3 is the last valid index and 4 the first bad one.
    // The two index errors use different exception types.
    expectThrow<UnimplementedException>([&] { image.getPixelBox(0, 4); }, "Mipmap index out of range");
    expectThrow<InvalidParametersException>([&] { image.getPixelBox(6, 0); }, "Face index out of range");
    expectThrow<InvalidParametersException>(
        [&] { image.loadDynamicImage(storage.data(), 8, 8, 1, PF_A8R8G8B8, false, 2, 0); },
        "Number of faces currently must be 6 or 1.");
}

TEST(ImageTest, LoadRawDataNeedsTheExactSize) {
    std::vector<uchar> bytes(2 * 2 * 3, 7);
    DataStreamPtr good(new MemoryDataStream(bytes.data(), bytes.size()));
    Image image;
    image.loadRawData(good, 2, 2, PF_R8G8B8);
    EXPECT_EQ(bytesOf(image), bytes);
    // A different address shows the image holds its own copy and does not point into the stream's
    // memory.
    EXPECT_NE(image.getData(), bytes.data());

    DataStreamPtr shortStream(new MemoryDataStream(bytes.data(), bytes.size() - 1));
    expectThrow<InvalidParametersException>([&] { image.loadRawData(shortStream, 2, 2, PF_R8G8B8); },
                                            "Stream size does not match calculated image size");
}

TEST(ImageTest, CopiesOwnOwnedBuffersAndShareBorrowedOnes) {
    Image owned = ownedImage({1, 2, 3, 4}, 2, 2, PF_L8);
    Image copy(owned);
    EXPECT_NE(copy.getData(), owned.getData());
    EXPECT_EQ(bytesOf(copy), bytesOf(owned));

    // The storage is declared before both images, so it outlives them; neither image may free it.
    std::vector<uchar> storage = {9, 8, 7, 6};
    Image borrowed;
    borrowed.loadDynamicImage(storage.data(), 2, 2, PF_L8);
    Image shared;
    shared = borrowed;
    EXPECT_EQ(shared.getData(), storage.data());
}

TEST(ImageTest, FlipsReverseRowsAndPixels) {
    // 3 x 2 L8:  1 2 3 / 4 5 6
    Image image = ownedImage({1, 2, 3, 4, 5, 6}, 3, 2, PF_L8);
    image.flipAroundX();
    EXPECT_EQ(bytesOf(image), (std::vector<uchar>{4, 5, 6, 1, 2, 3}));
    // Works on the result of the previous flip: rows 4 5 6 / 1 2 3 become 6 5 4 / 3 2 1.
    image.flipAroundY();
    EXPECT_EQ(bytesOf(image), (std::vector<uchar>{6, 5, 4, 3, 2, 1}));

    // Pixels move as whole elements.
    Image rgb = ownedImage({1, 2, 3, 4, 5, 6}, 2, 1, PF_R8G8B8);
    rgb.flipAroundY();
    EXPECT_EQ(bytesOf(rgb), (std::vector<uchar>{4, 5, 6, 1, 2, 3}));

    // Two pixels of 12 bytes each, an element size that flipAroundY rejects.
    Image floats = ownedImage(std::vector<uchar>(24), 2, 1, PF_FLOAT32_RGB);
    expectThrow<InternalErrorException>([&] { floats.flipAroundY(); }, "Unknown pixel depth");
    Image empty;
    expectThrow<InternalErrorException>([&] { empty.flipAroundX(); }, "Can not flip an unitialized texture");
    expectThrow<InternalErrorException>([&] { empty.flipAroundY(); }, "Can not flip an unitialized texture");
}

TEST(ImageTest, ColourAtAddressesLevelZero) {
    Image image = ownedImage(std::vector<uchar>(2 * 2 * 4), 2, 2, PF_A8R8G8B8);
    image.setColourAt(ColourValue(1.0f, 0.0f, 0.0f, 1.0f), 1, 1, 0);
    // Pixel (1,1) of a 2-wide image has index 1 * 2 + 1 = 3, at 4 bytes per pixel.
    const uchar* pixel = image.getData() + 3 * 4;
    // A8R8G8B8 is a native 32-bit word 0xAARRGGBB.
    uint32 word;
    std::memcpy(&word, pixel, 4);
    EXPECT_EQ(word, 0xFFFF0000u);
    EXPECT_EQ(image.getColourAt(1, 1, 0), ColourValue(1.0f, 0.0f, 0.0f, 1.0f));
    // The buffer started as zeros, so this neighbour shows that only the addressed pixel was
    // written.
    EXPECT_EQ(image.getColourAt(0, 1, 0), ColourValue(0.0f, 0.0f, 0.0f, 0.0f));
}

struct ScaleCase {
    const char* name;
    Image::Filter filter;
    std::vector<uchar> expected;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ImageScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ImageScaleTest, TwoPixelsToFour) {
    std::vector<uchar> src = {0, 255};
    // Prefilled with 1, a value no case expects, so a pixel left unwritten is noticed.
    std::vector<uchar> dst(4, 1);
    // Pixel centres map to source positions -0.25, 0.25, 0.75 and 1.25. Clamped to the edge
    // pixels, linear filtering gives 0, 63.75, 191.25 and 255, which round to 0, 64, 191 and 255.
    Image::scale(PixelBox(2, 1, 1, PF_L8, src.data()), PixelBox(4, 1, 1, PF_L8, dst.data()), GetParam().filter);
    EXPECT_EQ(dst, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Filters, ImageScaleTest,
                         testing::Values(ScaleCase{"Bilinear", Image::FILTER_BILINEAR, {0, 64, 191, 255}},
                                         ScaleCase{"Linear", Image::FILTER_LINEAR, {0, 64, 191, 255}},
                                         ScaleCase{"Nearest", Image::FILTER_NEAREST, {0, 0, 255, 255}},
                                         ScaleCase{"UnknownIsNearest", Image::Filter(7), {0, 0, 255, 255}}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return String(info.param.name); });

TEST(ImageTest, ScaleOtherPathsAndFormats) {
    // Two-dimensional bilinear on RGB bytes: the centre of a 2 x 2 checker upscaled is its mean.
    std::vector<uchar> checker = {0, 0, 0, 200, 200, 200, 200, 200, 200, 0, 0, 0};
    std::vector<uchar> big(4 * 4 * 3);
    Image::scale(PixelBox(2, 2, 1, PF_R8G8B8, checker.data()), PixelBox(4, 4, 1, PF_R8G8B8, big.data()));
    // (1,1) samples source (0.25, 0.25): weights 9/16, 3/16, 3/16, 1/16 of 0, 200, 200, 0 = 75.
    EXPECT_EQ(big[(1 * 4 + 1) * 3], 75);
    // Corner pixels sample beyond the outer source centres and clamp, so they keep the source
    // corner values unblended.
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[(0 * 4 + 3) * 3], 200);

    // The generic colour path (16-bit luminance is not a byte format).
    std::vector<uint16> wide = {0, 65535};
    std::vector<uint16> wideOut(4);
    Image::scale(PixelBox(2, 1, 1, PF_L16, wide.data()), PixelBox(4, 1, 1, PF_L16, wideOut.data()));
    EXPECT_EQ(wideOut[0], 0);
    // A quarter of 65535 is 16383.75 and three quarters is 49151.25; the tolerance of 1 leaves
    // room for float rounding.
    EXPECT_NEAR(wideOut[1], 16384, 1);
    EXPECT_NEAR(wideOut[2], 49151, 1);
    EXPECT_EQ(wideOut[3], 65535);

    // Float RGB into float RGBA: alpha the source lacks is 1.
    std::vector<float> rgb = {0.0f, 1.0f, 2.0f, 4.0f, 5.0f, 6.0f};
    // The -1 fill makes a skipped alpha channel visible.
    std::vector<float> rgba(4 * 4, -1.0f);
    Image::scale(PixelBox(2, 1, 1, PF_FLOAT32_RGB, rgb.data()), PixelBox(4, 1, 1, PF_FLOAT32_RGBA, rgba.data()));
    // Pixel 1 lies a quarter of the way between the sources: red 0 + 0.25 * 4 = 1, blue 2 + 0.25 *
    // 4 = 3.
    EXPECT_FLOAT_EQ(rgba[4 + 0], 1.0f);
    EXPECT_FLOAT_EQ(rgba[4 + 2], 3.0f);
    EXPECT_FLOAT_EQ(rgba[4 + 3], 1.0f);

    // Nearest into another format converts after sampling.
    std::vector<uchar> grey = {10, 250};
    std::vector<uchar> bgra(4 * 4);
    Image::scale(PixelBox(2, 1, 1, PF_L8, grey.data()), PixelBox(4, 1, 1, PF_A8R8G8B8, bgra.data()),
                 Image::FILTER_NEAREST);
    EXPECT_EQ(bgra[1 * 4 + 0], 10);
    EXPECT_EQ(bgra[2 * 4 + 1], 250);
    EXPECT_EQ(bgra[2 * 4 + 3], 255);

    std::vector<uchar> blocks(8);
    EXPECT_THROW(Image::scale(PixelBox(4, 4, 1, PF_DXT1, blocks.data()), PixelBox(4, 4, 1, PF_L8, big.data())),
                 InvalidParametersException);
}

TEST(ImageTest, ResizeReplacesLevelZeroAndDropsMipmaps) {
    // Four bytes of level 0 followed by the one-byte mipmap, 9, which must not survive the resize.
    uchar* buffer = new uchar[Image::calculateSize(1, 1, 2, 2, 1, PF_L8)]{1, 2, 3, 4, 9};
    Image image;
    image.loadDynamicImage(buffer, 2, 2, 1, PF_L8, true, 1, 1);
    image.resize(4, 2, Image::FILTER_NEAREST);
    EXPECT_EQ(image.getWidth(), 4u);
    EXPECT_EQ(image.getHeight(), 2u);
    EXPECT_EQ(image.getNumMipmaps(), 0u);
    EXPECT_EQ(bytesOf(image), (std::vector<uchar>{1, 1, 2, 2, 3, 3, 4, 4}));

    // A cube map keeps only its first face: the image must no longer claim six.
    uchar* cube = new uchar[6 * 4]();
    image.loadDynamicImage(cube, 2, 2, 1, PF_L8, true, 6);
    image.resize(3, 3);
    EXPECT_EQ(image.getNumFaces(), 1u);
    EXPECT_EQ(image.getSize(), 9u);
    // Size and metadata must agree: with six faces still recorded, this would compute 54 instead
    // of 9.
    EXPECT_EQ(Image::calculateSize(image.getNumMipmaps(), image.getNumFaces(), image.getWidth(),
                                   image.getHeight(), image.getDepth(), image.getFormat()),
              image.getSize());

    // Compressed pictures are refused before anything changes.
    std::vector<uchar> blocks(8);
    image.loadDynamicImage(blocks.data(), 4, 4, 1, PF_DXT1);
    EXPECT_THROW(image.resize(8, 8), InvalidParametersException);
    // The same pointer shows that the refused resize left the borrowed buffer in place.
    EXPECT_EQ(image.getData(), blocks.data());
}

TEST(ImageTest, GammaScalesBrightnessAndKeepsHue) {
    uchar pixel[4] = {100, 200, 50, 77};
    Image::applyGamma(pixel, 2.0f, 4, 32);
    // Doubling gives 200, 400, 100. The largest exceeds 255, so all three are scaled by 255/400,
    // giving 127.5, 255 and 63.75, truncated. Clamping each channel separately would shift the
    // hue. The fourth byte is left alone.
    EXPECT_EQ(pixel[0], 127);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 63);
    EXPECT_EQ(pixel[3], 77);

    uchar dim[6] = {10, 20, 30, 40, 50, 60};
    Image::applyGamma(dim, 1.5f, 6, 24);
    // The largest product is 60 * 1.5 = 90, so nothing overflows and no scaling down takes place.
    EXPECT_EQ(dim[0], 15);
    EXPECT_EQ(dim[5], 90);

    // A depth of 16 bits leaves the buffer unchanged.
    uchar untouched[2] = {100, 100};
    Image::applyGamma(untouched, 2.0f, 2, 16);
    EXPECT_EQ(untouched[0], 100);
}

TEST(ImageTest, CombineTakesAlphaFromTheMeanOfTheSecondImage) {
    Image rgb = ownedImage({10, 20, 30, 40, 50, 60}, 2, 1, PF_B8G8R8);
    // The means become the alpha values: (0 + 0 + 0) / 3 = 0 and (30 + 60 + 90) / 3 = 60.
    Image alpha = ownedImage({0, 0, 0, 30, 60, 90}, 2, 1, PF_B8G8R8);
    Image combined;
    combined.combineTwoImagesAsRGBA(rgb, alpha, PF_A8B8G8R8);
    // PF_B8G8R8 holds bytes r, g, b; PF_A8B8G8R8 bytes r, g, b, a.
    EXPECT_EQ(bytesOf(combined), (std::vector<uchar>{10, 20, 30, 0, 40, 50, 60, 60}));

    Image narrow = ownedImage({1, 2, 3}, 1, 1, PF_B8G8R8);
    expectThrow<InvalidParametersException>([&] { combined.combineTwoImagesAsRGBA(rgb, narrow); },
                                            "Images must be the same dimensions");
    expectThrow<InvalidParametersException>([&] { combined.combineTwoImagesAsRGBA(rgb, alpha, PF_R8G8B8); },
                                            "Target format must have 4 components");
}
