/*
 * Checks how codecs are registered and looked up, and how the FreeImage-backed codec encodes,
 * decodes and refuses image data. The codec registry is static state shared by the whole program,
 * so a test or suite that fills it empties it again before it ends. The two plain tests register
 * codecs themselves, while the FreeImage fixture starts both codec families once per suite. Most
 * image tests fill an Image with a byte pattern, encode it to memory or a temporary file, decode
 * that and compare the result with the original.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ZorvArchiveManager.h"
#include "ZorvCodec.h"
#include "ZorvDDSCodec.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"
#include "ZorvFreeImageCodec.h"
#include "ZorvImage.h"
#include "ZorvLogManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvTestSupport.h"

using namespace Zorv;

namespace {

// A codec that only answers magic-number questions.
class FakeCodec : public ImageCodec {
public:
    // The answer is kept apart from the type so that a fake can recognise bytes and still name
    // another codec's extension.
    FakeCodec(const String& type, const String& magic, const String& answer)
        : mType(type), mMagic(magic), mAnswer(answer) {}
    DataStreamPtr code(MemoryDataStreamPtr&, CodecDataPtr&) const override { return DataStreamPtr(); }
    void codeToFile(MemoryDataStreamPtr&, const String&, CodecDataPtr&) const override {}
    DecodeResult decode(DataStreamPtr&) const override { return DecodeResult(); }
    String getType() const override { return mType; }
    String magicNumberToFileExt(const char* magic, size_t length) const override {
        // The length test comes first so that memcmp cannot read past the caller's buffer. With
        // magic "BB" and the four bytes "BBxx", 4 >= 2 holds and two bytes are compared.
        return length >= mMagic.size() && std::memcmp(magic, mMagic.data(), mMagic.size()) == 0 ? mAnswer : "";
    }

private:
    String mType, mMagic, mAnswer;
};

// Returns the description of the error a failed lookup throws, after checking its number and
// source. A lookup that succeeds gives "(no exception)", which then fails the caller's text
// comparison.
String notFoundText(const Codec* codec, const String& ext) {
    (void)codec;
    try {
        Codec::getCodec(ext);
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getNumber(), Exception::ERR_ITEM_NOT_FOUND);
        EXPECT_EQ(e.getSource(), "Codec::getCodec");
        return e.getDescription();
    }
    return "(no exception)";
}

} // namespace

// Runs with no codec families started, so the registry holds only what the test adds.
TEST(CodecRegistryTest, LookupByExtensionAndMagicWithExactErrors) {
    // The exact lists and texts below hold only on an empty registry, so a codec left behind by an
    // earlier test stops this one here.
    ASSERT_TRUE(Codec::getExtensions().empty());
    EXPECT_EQ(notFoundText(nullptr, "png"),
              "Can not find codec for 'png' image format.\nThere are no formats supported (no codecs registered).");

    FakeCodec bbb("bbb", "BB", "bbb");
    FakeCodec aaa("aaa", "AA", "bbb"); // recognises its bytes as the other type
    // Registered with bbb first, so the order aaa, bbb expected next cannot come from the order of
    // insertion.
    Codec::registerCodec(&bbb);
    Codec::registerCodec(&aaa);
    EXPECT_EQ(Codec::getExtensions(), (StringVector{"aaa", "bbb"}));
    // Lookup ignores case, yet the error below repeats 'Zzz' exactly as the caller spelled it.
    EXPECT_EQ(Codec::getCodec("BBB"), &bbb);
    EXPECT_EQ(notFoundText(nullptr, "Zzz"),
              "Can not find codec for 'Zzz' image format.\nSupported formats are: aaa bbb.");
    try {
        Codec::registerCodec(&aaa);
        ADD_FAILURE() << "duplicate accepted";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getNumber(), Exception::ERR_DUPLICATE_ITEM);
        EXPECT_EQ(e.getDescription(), "aaa already has a registered codec. ");
    }

    EXPECT_EQ(Codec::getCodec("BBxx", 4), &bbb);
    EXPECT_EQ(Codec::getCodec("AAxx", 4), &bbb); // aaa answers first, its answer picks bbb
    EXPECT_EQ(Codec::getCodec("CCxx", 4), nullptr);

    // No codec recognises the bytes: loading without a type fails with the unknown-format error.
    DataStreamPtr unknown(new MemoryDataStream(const_cast<char*>("CCxx"), 4));
    Image image;
    try {
        image.load(unknown);
        ADD_FAILURE() << "unknown format accepted";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Unable to load image: Image format is unknown. Unable to identify codec. "
                                      "Check it or specify format explicitly.");
    }

    // Lookups return the very addresses that were registered, so these stack objects must leave
    // the registry before they go out of scope.
    Codec::unRegisterCodec(&aaa);
    Codec::unRegisterCodec(&bbb);
    EXPECT_FALSE(Codec::isCodecRegistered("aaa"));
    EXPECT_TRUE(Codec::getExtensions().empty());
}

TEST(CodecStartupTest, LogsRegistrationAndFreeImageErrors) {
    ZorvTest::TempDir dir("codeclog");
    // Logging has to be up, with the listener attached, before the codecs start, because startup
    // itself writes the messages checked below.
    LogManager manager;
    Log* log = manager.createLog(dir.file("codec.log"), true, true, true);
    ZorvTest::CapturingLogListener listener;
    log->addListener(&listener);
    DDSCodec::startup();
    DDSCodec::startup(); // registers once
    FreeImageCodec::startup();
    EXPECT_TRUE(listener.contains("DDS codec registering"));
    EXPECT_TRUE(listener.contains("FreeImage version: "));
    EXPECT_TRUE(listener.contains("Supported formats: "));

    // A PNG cut short makes the decoder report through FreeImage's message handler.
    std::vector<uchar> pixels(16 * 16 * 3, 7);
    Image image;
    image.loadDynamicImage(pixels.data(), 16, 16, PF_R8G8B8);
    MemoryDataStream whole(image.encode("png"));
    // A PNG ends with a 12-byte IEND chunk, so dropping 20 bytes also cuts 8 bytes off the chunk
    // before it.
    DataStreamPtr stream(new MemoryDataStream(whole.getPtr(), whole.size() - 20));
    EXPECT_THROW(image.load(stream, "png"), InternalErrorException);
    bool logged = false;
    for (const auto& entry : listener.entries) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (entry.message.rfind("FreeImage error: '", 0) == 0 &&
            entry.message.find("' when loading format PNG") != String::npos) {
            logged = true;
        }
    }
    EXPECT_TRUE(logged) << (listener.entries.empty() ? String() : listener.entries.back().message);

    FreeImageCodec::shutdown();
    DDSCodec::shutdown();
    EXPECT_TRUE(Codec::getExtensions().empty());
}

class FreeImageCodecTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        DDSCodec::startup();
        FreeImageCodec::startup();
    }
    static void TearDownTestSuite() {
        FreeImageCodec::shutdown();
        DDSCodec::shutdown();
    }

    static Image makeImage(uint32 width, uint32 height, PixelFormat format) {
        const size_t size = PixelUtil::getMemorySize(width, height, 1, format);
        uchar* buffer = new uchar[size];
        // 37 is odd, so the values (11, 48, 85, ...) repeat only after 256 bytes. In the small
        // images used here swapped channels, rows or columns therefore change the bytes.
        for (size_t i = 0; i < size; ++i) buffer[i] = uchar(i * 37 + 11);
        Image image;
        // The final true hands the new[] buffer over to the image, which is why nothing here
        // deletes it.
        image.loadDynamicImage(buffer, width, height, 1, format, true);
        return image;
    }

    static std::vector<uchar> bytesOf(const Image& image) {
        return std::vector<uchar>(image.getData(), image.getData() + image.getSize());
    }
};

TEST_F(FreeImageCodecTest, StartupRegistersPerExtensionButLeavesDDSToTheEngine) {
    EXPECT_TRUE(Codec::isCodecRegistered("png"));
    EXPECT_TRUE(Codec::isCodecRegistered("tga"));
    EXPECT_TRUE(Codec::isCodecRegistered("jpg"));
    EXPECT_TRUE(Codec::isCodecRegistered("jpeg"));
    // FreeImage has DDS support of its own, so being registered proves little; the casts show
    // which class answers for each extension.
    EXPECT_NE(dynamic_cast<DDSCodec*>(Codec::getCodec("dds")), nullptr);
    EXPECT_NE(dynamic_cast<FreeImageCodec*>(Codec::getCodec("PNG")), nullptr);
}

struct RoundTrip {
    const char* ext;
    PixelFormat format;
    PixelFormat decoded;
    // When true, the load is given no extension and has to find the codec from the data itself.
    bool byMagic;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.ext << " " << PixelUtil::getFormatName(c.format) << (c.byMagic ? " by magic" : ""); }

// The inherited suite setup and teardown run for this suite too, so both codec families are
// started and shut down once more around it.
class FreeImageRoundTripTest : public FreeImageCodecTest, public testing::WithParamInterface<RoundTrip> {};

TEST_P(FreeImageRoundTripTest, EncodesAndDecodesExactPixels) {
    const RoundTrip& c = GetParam();
    // Odd extents catch row padding and row order mistakes.
    Image original = makeImage(5, 3, c.format);
    DataStreamPtr encoded = original.encode(c.ext);
    ASSERT_GT(encoded->size(), 0u);
    Image decoded;
    decoded.load(encoded, c.byMagic ? "" : c.ext);
    EXPECT_EQ(decoded.getWidth(), 5u);
    EXPECT_EQ(decoded.getHeight(), 3u);
    EXPECT_EQ(decoded.getDepth(), 1u);
    EXPECT_EQ(decoded.getNumMipmaps(), 0u);
    // Stops here on a mismatch, since comparing bytes means something only when both images share
    // one layout.
    ASSERT_EQ(decoded.getFormat(), c.decoded);
    EXPECT_EQ(bytesOf(decoded), bytesOf(original));
}

// The comparison is byte for byte, so only lossless formats fit in this table; JPEG would fail it.
// TGA has no signature in its leading bytes, so its cases name the extension.
INSTANTIATE_TEST_SUITE_P(
    Formats, FreeImageRoundTripTest,
    testing::Values(RoundTrip{"png", PF_R8G8B8, PF_R8G8B8, true}, RoundTrip{"png", PF_A8R8G8B8, PF_A8R8G8B8, false},
                    RoundTrip{"png", PF_L8, PF_L8, true}, RoundTrip{"tga", PF_R8G8B8, PF_R8G8B8, false},
                    RoundTrip{"tga", PF_A8R8G8B8, PF_A8R8G8B8, false}, RoundTrip{"bmp", PF_R8G8B8, PF_R8G8B8, true}),
    [](const testing::TestParamInfo<RoundTrip>& info) {
        // substr(3) drops the "PF_" prefix, giving names such as png_R8G8B8_ByMagic. Names must be
        // unique within the suite.
        return String(info.param.ext) + "_" + PixelUtil::getFormatName(info.param.format).substr(3) +
               (info.param.byMagic ? "_ByMagic" : "");
    });

TEST_F(FreeImageCodecTest, OtherByteFormatsAreConvertedOnEncode) {
    Image original = makeImage(4, 2, PF_A8B8G8R8);
    DataStreamPtr encoded = original.encode("png");
    Image decoded;
    decoded.load(encoded, "png");
    // The channels come back in another order than they went in, so the comparison goes through
    // colours and not raw bytes.
    ASSERT_EQ(decoded.getFormat(), PF_A8R8G8B8);
    for (uint32 y = 0; y < 2; ++y)
        for (uint32 x = 0; x < 4; ++x) EXPECT_EQ(decoded.getColourAt(x, y, 0), original.getColourAt(x, y, 0));
}

TEST_F(FreeImageCodecTest, SaveWritesTheFileAndErrorsAreClear) {
    ZorvTest::TempDir dir("images");
    Image original = makeImage(3, 3, PF_R8G8B8);
    const String path = dir.file("out.png");
    original.save(path);
    const String content = ZorvTest::readFile(path);
    ASSERT_FALSE(content.empty());
    DataStreamPtr stream(new MemoryDataStream(const_cast<char*>(content.data()), content.size()));
    EXPECT_EQ(Image::getFileExtFromMagic(stream), "png");
    Image decoded;
    // Uses the stream that detection has just read, so detection must leave it positioned at the
    // start.
    decoded.load(stream);
    EXPECT_EQ(bytesOf(decoded), bytesOf(original));

    Image empty;
    try {
        empty.save(path);
        ADD_FAILURE();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "No image data loaded");
    }
    // A name without a dot and a name with an unregistered extension must end in the same error.
    for (const String& name : {String("noextension"), String("file.nosuchformat")}) {
        try {
            original.save(dir.file(name));
            ADD_FAILURE() << name;
        } catch (const InvalidParametersException& e) {
            EXPECT_EQ(e.getDescription(), "Unable to save image file '" + dir.file(name) + "' - invalid extension.");
        }
    }
    try {
        original.encode("nosuchformat");
        ADD_FAILURE();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Unable to encode image data as 'nosuchformat' - invalid extension.");
    }
}

// Detection answers an extension with a codec even where FreeImage's format name ("JPEG-XR") is none.
TEST_F(FreeImageCodecTest, DetectionAnswersRegisteredExtensions) {
    String jxr("II\xBC\x01", 4);
    // Only the signature matters, because nothing decodes these bytes; the zeros just give the
    // detector 32 bytes to look at.
    jxr.resize(32, '\0');
    DataStreamPtr stream(new MemoryDataStream(&jxr[0], jxr.size()));
    EXPECT_EQ(Image::getFileExtFromMagic(stream), "jxr");
    EXPECT_EQ(Codec::getCodec(jxr.data(), jxr.size()), Codec::getCodec("jxr"));

    String pgm = "P5\n2 1\n255\n";
    // The first pixel value, 10, is also the newline character. A reader that skipped more than
    // one whitespace character after the 255 would lose it.
    pgm += char(10);
    pgm += char(20);
    stream = DataStreamPtr(new MemoryDataStream(&pgm[0], pgm.size()));
    Image image;
    image.load(stream);
    ASSERT_EQ(image.getFormat(), PF_L8);
    EXPECT_EQ(bytesOf(image), (std::vector<uchar>{10, 20}));
}

TEST_F(FreeImageCodecTest, GarbageIsRejected) {
    std::vector<uchar> garbage(64, 0x5A);
    DataStreamPtr stream(new MemoryDataStream(garbage.data(), garbage.size()));
    Image image;
    // Naming the type skips detection, so the decoder itself has to refuse the bytes.
    EXPECT_THROW(image.load(stream, "png"), InternalErrorException);
    EXPECT_EQ(image.getData(), nullptr);

    // A truncated PNG is rejected the same way.
    Image original = makeImage(8, 8, PF_R8G8B8);
    MemoryDataStream whole(original.encode("png"));
    DataStreamPtr cut(new MemoryDataStream(whole.getPtr(), whole.size() / 2));
    EXPECT_THROW(image.load(cut, "png"), InternalErrorException);
}

TEST_F(FreeImageCodecTest, LoadsByNameThroughResourceGroups) {
    // Locals are destroyed in reverse order, so the directory and the log manager, declared first,
    // outlive the managers that use them.
    ZorvTest::TempDir dir("imagegroups");
    LogManager logs;
    logs.createLog(dir.file("groups.log"), true, false, true);
    // Declared so that they go in the order the engine tears them down: archives, groups, factory.
    FileSystemArchiveFactory fsFactory;
    ResourceGroupManager groups;
    ArchiveManager archives;
    archives.addArchiveFactory(&fsFactory);

    // Colour from one file, alpha from the grey level of another.
    Image colour = makeImage(2, 2, PF_R8G8B8);
    uchar greys[4] = {0, 85, 170, 255};
    Image grey;
    grey.loadDynamicImage(greys, 2, 2, PF_L8);
    dir.write("media/placeholder", "");
    colour.save(dir.file("media/colour.png"));
    grey.save(dir.file("media/alpha.tga"));
    groups.addResourceLocation(dir.file("media"), "FileSystem", "G");

    Image loaded;
    // With a file name as first argument, the second one is the resource group and not the image
    // type.
    loaded.load("colour.png", "G");
    EXPECT_EQ(bytesOf(loaded), bytesOf(colour));

    Image combined;
    combined.loadTwoImagesAsRGBA("colour.png", "alpha.tga", "G", PF_A8R8G8B8);
    ASSERT_EQ(combined.getFormat(), PF_A8R8G8B8);
    for (uint32 i = 0; i < 4; ++i) {
        // Index i runs row by row: i = 2 is x = 0, y = 1, where the alpha should be 170 / 255, two
        // thirds.
        ColourValue expected = colour.getColourAt(i % 2, i / 2, 0);
        expected.a = greys[i] / 255.0f;
        EXPECT_EQ(combined.getColourAt(i % 2, i / 2, 0), expected) << i;
    }
}

// A header that describes far more pixels than its file can hold is rejected before FreeImage
// allocates the bitmap; a large image whose file can expand to it still loads.
TEST_F(FreeImageCodecTest, AHeaderLargerThanItsFileCanHoldIsRejectedBeforeAllocation) {
    // Builds an 18-byte TGA header followed by pixelBytes filler bytes. Width and height are
    // stored low byte first: 60000 is 0xEA60, so bytes 12 and 13 become 0x60 and 0xEA.
    auto tga = [](uint16 width, uint16 height, size_t pixelBytes) {
        std::string t(18, '\0');
        t[2] = 2; // uncompressed true colour
        t[12] = char(width & 0xFF);
        t[13] = char(width >> 8);
        t[14] = char(height & 0xFF);
        t[15] = char(height >> 8);
        t[16] = 32;
        t.append(pixelBytes, '\x40');
        return t;
    };
    // The file is 18 + 16 = 34 bytes, while the header asks for 60000 * 60000 * 4 = 14400000000.
    // The exception type matters as well: data that FreeImage fails to decode gives
    // InternalErrorException in the tests above.
    std::string huge = tga(60000, 60000, 16);
    DataStreamPtr s(new MemoryDataStream(&huge[0], huge.size()));
    Image image;
    try {
        image.load(s, "tga");
        ADD_FAILURE() << "a 34-byte file decoded as a 60000 x 60000 image";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "FreeImageCodec::decode: the header describes a 60000 x 60000 image of "
                                      "14400000000 bytes, more than a file of 34 bytes can hold");
    }
    // Carries all 2048 * 1100 * 4 = 9011200 pixel bytes its header promises, so the size check
    // must let it through.
    std::string real = tga(2048, 1100, size_t(2048) * 1100 * 4);
    DataStreamPtr r(new MemoryDataStream(&real[0], real.size()));
    image.load(r, "tga");
    EXPECT_EQ(image.getWidth(), 2048u);
    EXPECT_EQ(image.getHeight(), 1100u);
}
