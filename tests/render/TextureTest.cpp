// Textures through the null render system's texture manager: the upload rules of _loadImages
// (formats, luminance as alpha, bit depths, mipmaps, faces, gamma) checked by reading the pixels
// back, the manager's creation and loading operations, reloads after a bit-depth change, and
// render-target textures drawn into by a frame.
#include <cstring>

#include "NullRenderSystemFixture.h"
#include "ZorvCamera.h"
#include "ZorvDDSCodec.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvImage.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSceneManager.h"
#include "ZorvTextureManager.h"
#include "ZorvViewport.h"

using namespace Zorv;

namespace {

// An image that owns a copy of `bytes`.
Image makeImage(const std::vector<uchar>& bytes, uint32 w, uint32 h, PixelFormat format, size_t faces = 1,
                size_t mips = 0) {
    // The mipmap count leaves out level 0, and levels that would shrink below 1x1 still count as
    // 1x1. A 4x4 PF_L8 image with 2 mipmaps needs 16 + 4 + 1 = 21 bytes; with 4 it needs 23.
    const size_t size = Image::calculateSize(mips, faces, w, h, 1, format);
    EXPECT_EQ(bytes.size(), size) << "fixture bytes do not match the image layout";
    // The caller must pass exactly `size` bytes, because the copy uses the computed size rather
    // than the vector's own.
    uchar* data = new uchar[size];
    std::memcpy(data, bytes.data(), size);
    Image img;
    // Passing true hands the new[] array to the image, which is why nothing here deletes it.
    img.loadDynamicImage(data, w, h, 1, format, true, faces, mips);
    return img;
}

// One colour repeated over a w x h image of `format`.
Image solidImage(const ColourValue& c, uint32 w, uint32 h, PixelFormat format) {
    const size_t bpp = PixelUtil::getNumElemBytes(format);
    // Widening w first keeps the product out of 32-bit arithmetic.
    std::vector<uchar> bytes(size_t(w) * h * bpp);
    // Pixel i starts at byte i * bpp, so `format` must have a whole number of bytes per pixel;
    // block-compressed formats do not fit this loop.
    for (size_t i = 0; i < size_t(w) * h; ++i) PixelUtil::packColour(c, format, &bytes[i * bpp]);
    return makeImage(bytes, w, h, format);
}

// The pixels of one surface, read back in the surface's own format.
std::vector<uchar> readBack(const TexturePtr& tex, size_t face = 0, size_t level = 0) {
    // The extents come from the buffer, not the texture, so they are already those of the chosen
    // level: level 2 of a 4x4 PF_L8 texture gives one byte.
    HardwarePixelBufferSharedPtr buf = tex->getBuffer(face, level);
    std::vector<uchar> out(PixelUtil::getMemorySize(buf->getWidth(), buf->getHeight(), buf->getDepth(),
                                                    buf->getFormat()));
    // The box wraps the memory of `out`, so the blit writes straight into the vector. Asking for
    // the buffer's own format avoids a conversion, which lets tests compare raw bytes.
    buf->blitToMemory(PixelBox(buf->getWidth(), buf->getHeight(), buf->getDepth(), buf->getFormat(), out.data()));
    return out;
}

// Decodes one pixel to a ColourValue so that tests can compare colours whatever format the device
// chose. It reads the whole surface first and treats it as one slice deep; x and y must lie within
// the extents of the chosen level, not those of level 0.
ColourValue colourAt(const TexturePtr& tex, size_t x, size_t y, size_t face = 0, size_t level = 0) {
    std::vector<uchar> px = readBack(tex, face, level);
    HardwarePixelBufferSharedPtr buf = tex->getBuffer(face, level);
    return PixelBox(buf->getWidth(), buf->getHeight(), 1, buf->getFormat(), px.data()).getColourAt(x, y, 0);
}

// Shared state for the tests below. The members root, rs, control, log, dir and the calls() helper
// are not declared here and come from the base fixture; this class adds the texture manager and
// the group name.
class TextureTest : public ZorvTest::NullRenderSystemTest {
protected:
    void SetUp() override {
        // The base fixture has to run first, since root is used on the next line.
        NullRenderSystemTest::SetUp();
        // False asks for no automatic window; the one test that needs a window creates it itself.
        root->initialise(false);
        // Looked up after initialise, because the manager belongs to the render system. A fatal
        // failure on the next line also keeps the test body from running with a null pointer.
        tm = TextureManager::getSingletonPtr();
        ASSERT_NE(tm, nullptr) << "the null render system made no texture manager";
    }
    // Not owned. The pointer dangles once the render system shuts down or root is reset, so tests
    // that do either must not use it afterwards.
    TextureManager* tm = nullptr;
    const String group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
};

} // namespace

TEST_F(TextureTest, TheRenderSystemsManagerRegistersAsTextureWithItsDefaults) {
    EXPECT_EQ(root->getTextureManager(), tm);
    EXPECT_EQ(tm->getResourceType(), "Texture");
    EXPECT_EQ(tm->getLoadingOrder(), 75.0f);
    EXPECT_EQ(tm->getDefaultNumMipmaps(), size_t(MIP_UNLIMITED));

    // Creating the resource does not load it, so no file named "fresh" is needed and the values
    // checked below are those a texture has before any image reaches it.
    TexturePtr tex = tm->createOrRetrieve("fresh", group).first.staticCast<Texture>();
    EXPECT_EQ(tex->getWidth(), 512u);
    EXPECT_EQ(tex->getHeight(), 512u);
    EXPECT_EQ(tex->getDepth(), 1u);
    EXPECT_EQ(tex->getTextureType(), TEX_TYPE_2D);
    EXPECT_EQ(tex->getFormat(), PF_UNKNOWN);
    EXPECT_EQ(tex->getUsage(), 0x105);
    EXPECT_EQ(tex->getGamma(), 1.0f);
}

TEST_F(TextureTest, LoadImageUploadsThePixelsAndLogsTheLoad) {
    const std::vector<uchar> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TexturePtr tex = tm->loadImage("pixels", group, makeImage(bytes, 2, 2, PF_A8R8G8B8), TEX_TYPE_2D, 0);
    EXPECT_TRUE(tex->isLoaded());
    // The pixels came from memory and there is no loader to ask for them again, so the texture
    // cannot be reloaded. The bit-depth test further down depends on this distinction.
    EXPECT_FALSE(tex->isReloadable());
    EXPECT_EQ(tex->getFormat(), PF_A8R8G8B8);
    // 2 x 2 pixels of 4 bytes.
    EXPECT_EQ(tex->getSize(), 16u);
    EXPECT_EQ(readBack(tex), bytes);
    // Automatic mipmaps (the default usage) that the device generates, with no count to show.
    EXPECT_TRUE(log.contains("Texture: pixels: Loading 1 faces(PF_A8R8G8B8,2x2x1) with  hardware generated "
                             "mipmaps from Image. Internal format is PF_A8R8G8B8,2x2x1."));

    // Already loaded: another image changes nothing.
    tex->loadImage(makeImage(std::vector<uchar>(16, 0), 2, 2, PF_A8R8G8B8));
    // The second image was all zeros, so an upload would show here.
    EXPECT_EQ(readBack(tex), bytes);
}

TEST_F(TextureTest, LuminanceAsAlphaAndSixteenBitDepthChooseTheFormat) {
    const std::vector<uchar> grey = {0x10, 0x80, 0xC0, 0xFF};
    // The final true asks for luminance to be treated as alpha. The PF_L8 source is then taken as
    // PF_A8, both one byte a pixel, so the grey values come back unchanged as alpha.
    TexturePtr alpha = tm->loadImage("alpha", group, makeImage(grey, 2, 2, PF_L8), TEX_TYPE_2D, 0, 1.0f, true);
    EXPECT_EQ(alpha->getSrcFormat(), PF_A8);
    EXPECT_EQ(alpha->getFormat(), PF_A8);
    EXPECT_TRUE(alpha->hasAlpha());
    EXPECT_EQ(readBack(alpha), grey);

    TexturePtr deep = tm->createOrRetrieve("deep", group, true, nullptr, nullptr, TEX_TYPE_2D, 0)
                          .first.staticCast<Texture>();
    // The depth must be set before the image is loaded, because the load is what picks the format:
    // 16 bits turns PF_A8R8G8B8 into PF_A4R4G4B4.
    deep->setDesiredIntegerBitDepth(16);
    // Channels of exactly 0 or 1 survive the cut to four bits (1.0 is stored as 15 and read back
    // as 1.0), so the comparison below needs no tolerance.
    deep->loadImage(solidImage(ColourValue(1.0f, 0.0f, 1.0f, 0.0f), 2, 2, PF_A8R8G8B8));
    EXPECT_EQ(deep->getFormat(), PF_A4R4G4B4);
    EXPECT_EQ(colourAt(deep, 1, 1), ColourValue(1.0f, 0.0f, 1.0f, 0.0f));
}

TEST_F(TextureTest, AnImagesMipmapsReplaceAutomaticOnesAndAreClampedToTheExtents) {
    // A 4 x 4 image with levels 4x4, 2x2, 1x1: each level holds its own grey.
    std::vector<uchar> levels(16, 0x40);
    // Levels are stored one after another: 16 bytes, then 4, then 1. The three greys differ so
    // that a level read from the wrong offset is noticed.
    levels.insert(levels.end(), 4, 0x80);
    levels.insert(levels.end(), 1, 0xC0);
    // No mipmap count is passed, so the default of MIP_UNLIMITED applies and the image's own two
    // levels have to override it.
    TexturePtr tex = tm->loadImage("mips", group, makeImage(levels, 4, 4, PF_L8, 1, 2));
    EXPECT_EQ(tex->getNumMipmaps(), 2u);
    // Had automatic generation stayed on, levels 1 and 2 would be derived from level 0 and hold
    // 0x40 instead of the greys supplied.
    EXPECT_EQ(tex->getUsage() & TU_AUTOMIPMAP, 0);
    EXPECT_EQ(readBack(tex, 0, 1), std::vector<uchar>(4, 0x80));
    EXPECT_EQ(readBack(tex, 0, 2), std::vector<uchar>(1, 0xC0));
    EXPECT_TRUE(log.contains("with 2 custom mipmaps from Image."));

    // An image claiming more levels than its extents allow: the device keeps 2, and only those
    // are uploaded.
    std::vector<uchar> extra = levels;
    // Levels 3 and 4 are one byte each, bringing the data to the 23 bytes that makeImage expects
    // for 4 mipmaps. Their 0xFF differs from the 0xC0 of the last real level, so writing them over
    // it would fail the final check.
    extra.insert(extra.end(), 2, 0xFF);
    TexturePtr clamped = tm->loadImage("clamped", group, makeImage(extra, 4, 4, PF_L8, 1, 4));
    EXPECT_EQ(clamped->getNumMipmaps(), 2u);
    EXPECT_EQ(readBack(clamped, 0, 2), std::vector<uchar>(1, 0xC0));
}

TEST_F(TextureTest, FacesComeFromSeveralImagesOrFromOneCubeImage) {
    // Six different colours, so that swapped or repeated faces cannot go unnoticed.
    const ColourValue colours[6] = {ColourValue::Red,   ColourValue::Green,          ColourValue::Blue,
                                    ColourValue::White, ColourValue(1, 1, 0, 1),      ColourValue(0, 1, 1, 1)};
    std::vector<Image> faces;
    for (const ColourValue& c : colours) faces.push_back(solidImage(c, 2, 2, PF_A8R8G8B8));
    ConstImagePtrList list;
    // The list stores the addresses of the vector's elements, so it is filled after the vector has
    // stopped growing; a later push_back could move the images and leave the pointers dangling.
    for (const Image& img : faces) list.push_back(&img);

    TexturePtr cube = tm->createManual("cube", group, TEX_TYPE_CUBE_MAP, 2, 2, 0, PF_A8R8G8B8, TU_STATIC_WRITE_ONLY);
    cube->_loadImages(list);
    // Image i of the list becomes face i of the cube.
    for (size_t f = 0; f < 6; ++f) EXPECT_EQ(colourAt(cube, 1, 1, f), colours[f]) << "face " << f;
    EXPECT_TRUE(log.contains("Texture: cube: Loading 6 faces"));
    EXPECT_TRUE(log.contains("from multiple Images."));

    // A 2-D texture takes only the first of six images.
    TexturePtr flat = tm->createManual("flat", group, TEX_TYPE_2D, 2, 2, 0, PF_A8R8G8B8, TU_STATIC_WRITE_ONLY);
    flat->_loadImages(list);
    EXPECT_EQ(colourAt(flat, 0, 0), ColourValue::Red);
    EXPECT_TRUE(log.contains("Texture: flat: Loading 1 faces"));

    // One image carrying six faces fills the six faces of a cube map.
    std::vector<uchar> all;
    // The faces are joined in order, 2 x 2 x 4 = 16 bytes each, so face f starts at byte 16 * f
    // and the whole image is 96 bytes.
    for (const Image& img : faces) all.insert(all.end(), img.getData(), img.getData() + img.getSize());
    TexturePtr fromOne = tm->createOrRetrieve("one", group, true, nullptr, nullptr, TEX_TYPE_CUBE_MAP, 0)
                             .first.staticCast<Texture>();
    // Unlike the cube above, this texture was created without extents or format; it takes both
    // from the image.
    fromOne->loadImage(makeImage(all, 2, 2, PF_A8R8G8B8, 6));
    for (size_t f = 0; f < 6; ++f) EXPECT_EQ(colourAt(fromOne, 0, 1, f), colours[f]) << "face " << f;

    // A try block instead of EXPECT_THROW lets the test check the description as well; ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        cube->_loadImages(ConstImagePtrList());
        ADD_FAILURE() << "an empty list was accepted";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Cannot load empty vector of images");
    }
}

TEST_F(TextureTest, EachFaceIsReadInItsOwnImagesFormat) {
    // The first face is 4 bytes a pixel, the others 1: reading them as the first face's format
    // would read four times past their end.
    std::vector<Image> faces;
    faces.push_back(solidImage(ColourValue::Red, 4, 4, PF_A8R8G8B8));
    // The PF_L8 faces are 16 bytes against 64 for the first. Their greys run from 40 to 200, which
    // fits a uchar and gives each face its own value.
    for (int i = 1; i < 6; ++i) faces.push_back(makeImage(std::vector<uchar>(16, uchar(40 * i)), 4, 4, PF_L8));
    ConstImagePtrList list;
    for (const Image& img : faces) list.push_back(&img);
    TexturePtr cube = tm->createManual("mixed", group, TEX_TYPE_CUBE_MAP, 4, 4, 0, PF_A8R8G8B8, TU_STATIC_WRITE_ONLY);
    cube->_loadImages(list);
    // The texture keeps the format it was created with, so the grey faces are converted as they
    // are uploaded.
    EXPECT_EQ(cube->getFormat(), PF_A8R8G8B8);
    EXPECT_EQ(colourAt(cube, 3, 3, 0), ColourValue::Red);
    for (int i = 1; i < 6; ++i) {
        // Converting luminance copies the grey to red, green and blue and makes the pixel opaque:
        // face 5 holds 200, so its channels are 200 / 255.
        const float g = float(40 * i) / 255.0f;
        EXPECT_EQ(colourAt(cube, 3, 3, i), ColourValue(g, g, g, 1.0f)) << "face " << i;
    }
}

TEST_F(TextureTest, GammaScalesEightBitColourOnly) {
    const std::vector<uchar> bgra = {0x10, 0x20, 0x40, 0x80};
    TexturePtr bright = tm->loadImage("bright", group, makeImage(bgra, 1, 1, PF_A8R8G8B8), TEX_TYPE_2D, 0, 2.0f);
    // A gamma of 2 doubles the three colour bytes (0x10 to 0x20, 0x20 to 0x40, 0x40 to 0x80) and
    // leaves the fourth, alpha, at 0x80. The inputs are small enough that no doubled byte exceeds
    // 255.
    EXPECT_EQ(readBack(bright), (std::vector<uchar>{0x20, 0x40, 0x80, 0x80}));

    // Four bytes of one float: scaling its first three as colour would make another number.
    const float value = 0.25f;
    std::vector<uchar> bytes(sizeof(float));
    std::memcpy(bytes.data(), &value, sizeof(float));
    TexturePtr depth = tm->loadImage("float", group, makeImage(bytes, 1, 1, PF_FLOAT32_R), TEX_TYPE_2D, 0, 2.0f);
    // The float must come back bit for bit; the log line checked next tells the user that the
    // gamma setting was skipped for this format.
    EXPECT_EQ(readBack(depth), bytes);
    EXPECT_TRUE(log.contains("Texture: float: gamma 2 not applied to PF_FLOAT32_R pixels"));
}

TEST_F(TextureTest, AFailedLoadKeepsThePreviousStateAndCanBeRetried) {
    // Mapping the format to PF_UNKNOWN makes the null device offer nothing for it, which is how
    // the test forces the load to fail.
    control->setNativeFormat(PF_A8R8G8B8, PF_UNKNOWN);
    TexturePtr tex = tm->createOrRetrieve("retry", group, true, nullptr, nullptr, TEX_TYPE_2D, 0)
                         .first.staticCast<Texture>();
    const Image img = solidImage(ColourValue::Blue, 2, 2, PF_A8R8G8B8);
    EXPECT_THROW(tex->loadImage(img), InvalidParametersException);
    // The state has to fall back to unloaded. An image offered to a texture that counts as loaded
    // is ignored, so a wrong state here would make the retry below do nothing.
    EXPECT_EQ(tex->getLoadingState(), Resource::LS_UNLOADED);

    // With the override gone, the same texture object and the same image must succeed.
    control->clearNativeFormats();
    tex->loadImage(img);
    EXPECT_TRUE(tex->isLoaded());
    EXPECT_EQ(colourAt(tex, 1, 0), ColourValue::Blue);
}

TEST_F(TextureTest, ManagerOperationsApplyTheirSettingsToNewTexturesOnly) {
    TexturePtr first = tm->createOrRetrieve("kept", group, true, nullptr, nullptr, TEX_TYPE_3D, 2, 1.5f, true,
                                            PF_L8, true)
                           .first.staticCast<Texture>();
    EXPECT_EQ(first->getTextureType(), TEX_TYPE_3D);
    EXPECT_EQ(first->getNumMipmaps(), 2u);
    EXPECT_EQ(first->getGamma(), 1.5f);
    EXPECT_TRUE(first->getTreatLuminanceAsAlpha());
    EXPECT_EQ(first->getDesiredFormat(), PF_L8);
    EXPECT_TRUE(first->isHardwareGammaEnabled());

    // The name already exists, so the existing texture is returned with `second` false, and the
    // cube map type and zero mipmaps passed here are dropped.
    ResourceManager::ResourceCreateOrRetrieveResult again =
        tm->createOrRetrieve("kept", group, true, nullptr, nullptr, TEX_TYPE_CUBE_MAP, 0);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(first->getTextureType(), TEX_TYPE_3D);
    EXPECT_EQ(first->getNumMipmaps(), 2u);

    tm->setDefaultNumMipmaps(3);
    // MIP_DEFAULT is replaced by the manager's default at creation, here 3. Below 64 x 32 that
    // gives 32 x 16, 16 x 8 and 8 x 4.
    TexturePtr manual = tm->createManual("manual", group, TEX_TYPE_2D, 64, 32, MIP_DEFAULT, PF_R8G8B8);
    EXPECT_EQ(manual->getNumMipmaps(), 3u);
    // A negative count is treated like MIP_DEFAULT, so -5 also ends up as 3.
    EXPECT_EQ(tm->createManual("negative", group, TEX_TYPE_2D, 64, 32, -5, PF_R8G8B8)->getNumMipmaps(), 3u);
    // Level 3 halves the extents three times: 64 >> 3 is 8 and 32 >> 3 is 4.
    EXPECT_EQ(manual->getBuffer(0, 3)->getWidth(), 8u);
    EXPECT_EQ(manual->getBuffer(0, 3)->getHeight(), 4u);
    // Three mipmaps plus level 0 make levels 0 to 3 valid, and a 2-D texture has face 0 alone, so
    // both requests are out of range.
    EXPECT_THROW(manual->getBuffer(0, 4), InvalidParametersException);
    EXPECT_THROW(manual->getBuffer(1, 0), InvalidParametersException);
    // Default mipmaps beyond the extents are clamped: a 4 x 4 texture has 2 levels below level 0.
    tm->setDefaultNumMipmaps(MIP_UNLIMITED);
    EXPECT_EQ(tm->createManual("small", group, TEX_TYPE_2D, 4, 4, MIP_DEFAULT, PF_R8G8B8)->getNumMipmaps(), 2u);
}

TEST_F(TextureTest, FormatSupportFollowsTheNativeFormat) {
    // Without an override the device takes the requested format as it is.
    EXPECT_TRUE(tm->isFormatSupported(TEX_TYPE_2D, PF_R8G8B8, TU_DEFAULT));
    // From here on the device answers with another format for each of these two, which separates
    // the strict support query from the equivalent one.
    control->setNativeFormat(PF_R8G8B8, PF_X8R8G8B8);
    control->setNativeFormat(PF_A8R8G8B8, PF_A4R4G4B4);
    EXPECT_FALSE(tm->isFormatSupported(TEX_TYPE_2D, PF_R8G8B8, TU_DEFAULT));
    // PF_X8R8G8B8 keeps all eight bits of each colour channel and so counts as equivalent;
    // PF_A4R4G4B4 halves the channels of PF_A8R8G8B8 and does not.
    EXPECT_TRUE(tm->isEquivalentFormatSupported(TEX_TYPE_2D, PF_R8G8B8, TU_DEFAULT));
    EXPECT_FALSE(tm->isEquivalentFormatSupported(TEX_TYPE_2D, PF_A8R8G8B8, TU_DEFAULT));
    // Render targets cannot be compressed.
    EXPECT_EQ(tm->getNativeFormat(TEX_TYPE_2D, PF_DXT1, TU_RENDERTARGET), PF_A8R8G8B8);
    // Without the render-target usage the compressed format is kept. The fallback checked above is
    // PF_A8R8G8B8 itself, although that format is mapped to PF_A4R4G4B4 at this point, so the
    // fallback is not mapped a second time.
    EXPECT_EQ(tm->getNativeFormat(TEX_TYPE_2D, PF_DXT1, TU_DEFAULT), PF_DXT1);

    // The texture takes the device's format and the upload converts into it.
    TexturePtr tex = tm->loadImage("native", group, solidImage(ColourValue::Green, 2, 2, PF_R8G8B8), TEX_TYPE_2D, 0);
    EXPECT_EQ(tex->getFormat(), PF_X8R8G8B8);
    EXPECT_EQ(colourAt(tex, 1, 1), ColourValue::Green);
}

TEST_F(TextureTest, ABitDepthChangeReloadsTexturesReadFromFiles) {
    ZorvTest::TempDir media("texmedia");
    // Full or empty channels again, so that the colour is still exact after the reload at 16 bits.
    solidImage(ColourValue(1.0f, 0.0f, 1.0f, 1.0f), 4, 4, PF_A8R8G8B8).save(media.file("crate.dds"));
    ResourceGroupManager::getSingleton().addResourceLocation(media.path(), "FileSystem", group);

    TexturePtr fromFile = tm->load("crate.dds", group, TEX_TYPE_2D, 0);
    EXPECT_EQ(fromFile->getFormat(), PF_A8R8G8B8);
    EXPECT_TRUE(fromFile->isReloadable());
    // The counterpart to the file texture: loaded, but from an image in memory.
    TexturePtr manual = tm->loadImage("manual", group, solidImage(ColourValue::Red, 2, 2, PF_A8R8G8B8), TEX_TYPE_2D, 0);

    // Called without a reload argument, this also reloads the textures that can be read again, so
    // the new format is visible at once without another load call.
    tm->setPreferredIntegerBitDepth(16);
    EXPECT_EQ(fromFile->getDesiredIntegerBitDepth(), 16);
    EXPECT_TRUE(fromFile->isLoaded());
    EXPECT_EQ(fromFile->getFormat(), PF_A4R4G4B4);
    EXPECT_EQ(colourAt(fromFile, 3, 3), ColourValue(1.0f, 0.0f, 1.0f, 1.0f));
    // A texture without a loader cannot be read again: it only gets the new depth.
    EXPECT_EQ(manual->getDesiredIntegerBitDepth(), 16);
    EXPECT_TRUE(manual->isLoaded());
    // Still the old format: its desired depth changed, but its pixels were never uploaded again.
    EXPECT_EQ(manual->getFormat(), PF_A8R8G8B8);

    // Without reloading only the preference and the desired depths change; textures made later take it.
    tm->setPreferredBitDepths(32, 16, false);
    // The existing texture keeps the depth of 16 from the previous call, together with its reduced
    // format. The new integer preference of 32 shows up on the texture created below.
    EXPECT_EQ(fromFile->getDesiredIntegerBitDepth(), 16);
    EXPECT_EQ(fromFile->getFormat(), PF_A4R4G4B4);
    TexturePtr later = tm->createOrRetrieve("later", group, true, nullptr, nullptr, TEX_TYPE_2D, 0)
                           .first.staticCast<Texture>();
    EXPECT_EQ(later->getDesiredIntegerBitDepth(), 32);
    EXPECT_EQ(later->getDesiredFloatBitDepth(), 16);
}

TEST_F(TextureTest, ARenderTargetTextureIsClearedByItsViewportsFrame) {
    // A window attached first is still updated after the texture.
    SceneManager* sm = root->createSceneManager("DefaultSceneManager", "scene");
    Camera* cam = sm->createCamera("cam");
    root->createRenderWindow("win", 4, 4, false)->addViewport(cam, 0);
    TexturePtr tex = tm->createManual("target", ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME, TEX_TYPE_2D, 8, 4,
                                      0, PF_A8R8G8B8, TU_RENDERTARGET);
    // With no arguments getBuffer gives face 0, level 0. The render target is not owned by the
    // caller and goes away with the texture.
    RenderTexture* rtt = tex->getBuffer()->getRenderTarget();
    ASSERT_NE(rtt, nullptr);
    // The render system registers the target under the texture's name, which is what lets it be
    // looked up or destroyed by name.
    EXPECT_EQ(rs->getRenderTarget("target"), rtt);
    // This priority group comes before that of windows and so fixes the order of updates checked
    // after the frame.
    EXPECT_EQ(rtt->getPriority(), RenderTarget::RENDER_TEXTURE_GROUP);
    EXPECT_EQ(rtt->getWidth(), 8u);
    EXPECT_EQ(rtt->getHeight(), 4u);
    EXPECT_EQ(rtt->getColourDepth(), 32u);
    EXPECT_EQ(rtt->suggestPixelFormat(), PF_A8R8G8B8);

    // Left 0.5 and width 0.5 of 8 pixels cover columns 4 to 7 over the full height, so columns 0
    // to 3 must stay as they were.
    Viewport* vp = rtt->addViewport(cam, 0, 0.5f, 0.0f, 0.5f, 1.0f);
    vp->setBackgroundColour(ColourValue::Red);
    // Recording starts after the setup, so the log holds the frame's own calls.
    control->setRecording(true);
    ASSERT_TRUE(root->renderOneFrame());
    // The texture is updated first although the window was attached before it, so a window's frame
    // can use what was just drawn into the texture.
    EXPECT_EQ(calls("_setViewport"), (std::vector<std::string>{"_setViewport target:0", "_setViewport win:0"}));
    EXPECT_EQ(colourAt(tex, 0, 0), ColourValue(0.0f, 0.0f, 0.0f, 0.0f)); // left half: never cleared
    // Column 4 is the first one inside the viewport and (7, 3) is the last corner, so the two
    // checks pin down its edges.
    EXPECT_EQ(colourAt(tex, 4, 0), ColourValue::Red);
    EXPECT_EQ(colourAt(tex, 7, 3), ColourValue::Red);

    // The render target reads back the same pixels.
    std::vector<uchar> px(8 * 4 * 4);
    // The box wraps `px`, whose 128 bytes are 8 x 4 pixels of 4 bytes.
    PixelBox box(8, 4, 1, PF_A8R8G8B8, px.data());
    rtt->copyContentsToMemory(box);
    EXPECT_EQ(box.getColourAt(5, 2, 0), ColourValue::Red);
    // A texture has no back buffer to read, so asking for one is refused.
    EXPECT_THROW(rtt->copyContentsToMemory(box, RenderTarget::FRAME_BUFFER_BACK), InvalidParametersException);
    rtt->writeContentsToFile(dir.file("target.dds"));
    std::string fileBytes = ZorvTest::readFile(dir.file("target.dds"));
    DataStreamPtr file(new MemoryDataStream(&fileBytes[0], fileBytes.size()));
    Image written;
    // The type is named explicitly because a memory stream has no file extension to derive it
    // from.
    written.load(file, "dds");
    EXPECT_EQ(written.getWidth(), 8u);
    EXPECT_EQ(written.getColourAt(6, 1, 0), ColourValue::Red);

    // Removing the texture takes its render target with it.
    tm->remove(tex->getHandle());
    // remove() drops the manager's reference, but `tex` is a shared pointer that still holds the
    // texture. Its render target goes when this last reference does, and `rtt` dangles from then
    // on.
    tex.setNull();
    EXPECT_EQ(rs->getRenderTarget("target"), nullptr);
}

TEST_F(TextureTest, ARenderTargetDestroyedFirstIsForgottenByItsBuffer) {
    TexturePtr tex = tm->createManual("early", group, TEX_TYPE_2D, 4, 4, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    // Held separately so that the buffer can still be asked for its target after that target is
    // gone.
    HardwarePixelBufferSharedPtr buf = tex->getBuffer();
    rs->destroyRenderTarget("early");
    // The buffer must have dropped its pointer when the target was destroyed; it throws instead of
    // returning a freed object.
    EXPECT_THROW(buf->getRenderTarget(), InvalidParametersException);
    // Freeing the texture has no render target left to destroy a second time.
    tm->remove(tex->getHandle());
    tex.setNull();
    EXPECT_EQ(rs->getRenderTarget("early"), nullptr);
}

TEST_F(TextureTest, TheRenderSystemTellsTheDDSCodecWhetherToKeepDXT) {
    // The null device has no DXT: its texture manager made the codec decompress.
    EXPECT_FALSE(DDSCodec::getKeepCompressedDXT());
    // Set to true by hand so that the false read after the teardown can only come from the
    // teardown itself.
    DDSCodec::setKeepCompressedDXT(true);
    // Destroying root takes the render system and its texture manager with it, so `tm` must not be
    // used after this line.
    root.reset();
    EXPECT_FALSE(DDSCodec::getKeepCompressedDXT());
}

TEST_F(TextureTest, CopyAndConversionToAnImageKeepEveryFaceAndLevel) {
    std::vector<uchar> levels(16, 0x11);
    levels.insert(levels.end(), 4, 0x22);
    levels.insert(levels.end(), 1, 0x33);
    TexturePtr src = tm->loadImage("src", group, makeImage(levels, 4, 4, PF_L8, 1, 2));

    // Same type, extents, format and mipmap count as the source, so each level has a counterpart
    // to be copied to.
    TexturePtr copy = tm->createManual("copy", group, TEX_TYPE_2D, 4, 4, 2, PF_L8, TU_STATIC_WRITE_ONLY);
    src->copyToTexture(copy);
    EXPECT_EQ(readBack(copy, 0, 1), std::vector<uchar>(4, 0x22));
    EXPECT_EQ(readBack(copy, 0, 2), std::vector<uchar>(1, 0x33));

    Image img;
    src->convertToImage(img, true);
    EXPECT_EQ(img.getNumMipmaps(), 2u);
    // With mipmaps included the image holds 16 + 4 + 1 bytes, laid out exactly like the data that
    // was loaded.
    EXPECT_EQ(std::vector<uchar>(img.getData(), img.getData() + img.getSize()), levels);
    // Mipmaps are left out by default. The image is reused, so its earlier 21 bytes must be
    // replaced by the 16 of level 0.
    src->convertToImage(img);
    EXPECT_EQ(img.getSize(), 16u);

    // A cube map's size is six faces of level 0, whatever its mipmaps.
    TexturePtr cube = tm->createOrRetrieve("cube", group, true, nullptr, nullptr, TEX_TYPE_CUBE_MAP)
                          .first.staticCast<Texture>();
    const size_t cubeBytes = Image::calculateSize(1, 6, 256, 256, 1, PF_A8R8G8B8);
    cube->loadImage(makeImage(std::vector<uchar>(cubeBytes, 0x7F), 256, 256, PF_A8R8G8B8, 6, 1));
    EXPECT_EQ(cube->getNumMipmaps(), 1u);
    // 256 x 256 x 4 bytes x 6 faces = 1572864. The image itself is larger, as it also carries a
    // 128 x 128 level for each face.
    EXPECT_EQ(cube->getSize(), 1572864u);
    try {
        src->copyToTexture(cube);
        ADD_FAILURE() << "a 2-D texture was copied into a cube map";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Texture types must match");
    }
}

TEST_F(TextureTest, RawDataFilesAndTheirTypes) {
    const uchar rgb[6] = {10, 20, 30, 40, 50, 60};
    // The cast is there because the stream takes a non-const pointer; the load just reads from it.
    // Two pixels of three bytes make up the six.
    DataStreamPtr stream(new MemoryDataStream(const_cast<uchar*>(rgb), sizeof(rgb)));
    TexturePtr raw = tm->loadRawData("raw", group, stream, 2, 1, PF_B8G8R8, TEX_TYPE_2D, 0);
    EXPECT_EQ(raw->getFormat(), PF_B8G8R8);
    EXPECT_EQ(readBack(raw), std::vector<uchar>(rgb, rgb + 6));

    ZorvTest::TempDir media("texfiles");
    solidImage(ColourValue::Green, 2, 2, PF_A8R8G8B8).save(media.file("grass.dds"));
    // A DDS file under a name without extension: recognised by its first bytes.
    ZorvTest::TempDir other("texcopy");
    solidImage(ColourValue::Green, 2, 2, PF_A8R8G8B8).save(other.file("x.dds"));
    // The file is first saved under a .dds name, since the extension tells save() which codec to
    // use. Its directory is not added as a resource location, so the copy without extension is the
    // one that can be found.
    media.write("noext", ZorvTest::readFile(other.file("x.dds")));
    // One file for each cube face, named by suffix. There is no plain sky.dds, so loading
    // "sky.dds" as a cube map has to find these six.
    for (const char* face : {"_rt", "_lf", "_up", "_dn", "_fr", "_bk"})
        solidImage(ColourValue::Blue, 2, 2, PF_A8R8G8B8).save(media.file(std::string("sky") + face + ".dds"));
    ResourceGroupManager::getSingleton().addResourceLocation(media.path(), "FileSystem", group);

    // Preparing and loading are separate steps here: the texture reports itself as prepared first,
    // and load() then finishes the work.
    TexturePtr prepared = tm->prepare("grass.dds", group, TEX_TYPE_2D, 0);
    EXPECT_TRUE(prepared->isPrepared());
    prepared->load();
    EXPECT_EQ(colourAt(prepared, 1, 1), ColourValue::Green);
    EXPECT_EQ(prepared->getSourceFileType(), "dds");

    TexturePtr sky = tm->load("sky.dds", group, TEX_TYPE_CUBE_MAP, 0);
    for (size_t f = 0; f < 6; ++f) EXPECT_EQ(colourAt(sky, 0, 0, f), ColourValue::Blue) << "face " << f;

    // Neither texture is loaded, so a missing file gives an empty type instead of an exception.
    EXPECT_EQ(tm->createOrRetrieve("missing", group).first.staticCast<Texture>()->getSourceFileType(), "");
    EXPECT_EQ(tm->createOrRetrieve("noext", group).first.staticCast<Texture>()->getSourceFileType(), "dds");
}

TEST_F(TextureTest, TexturesHeldPastTheirManagerLoseTheirSurfacesSafely) {
    TexturePtr kept = tm->createManual("kept", group, TEX_TYPE_2D, 4, 4, 0, PF_A8R8G8B8, TU_RENDERTARGET);
    TexturePtr loaded = tm->loadImage("loaded", group, solidImage(ColourValue::Red, 2, 2, PF_A8R8G8B8));
    rs->shutdown(); // deletes the texture manager
    EXPECT_EQ(TextureManager::getSingletonPtr(), nullptr);
    EXPECT_EQ(rs->getRenderTarget("kept"), nullptr);
    // The caller's pointers keep the texture objects alive, but their surfaces went with the
    // manager, so a texture that was loaded no longer says so.
    EXPECT_FALSE(loaded->isLoaded());
    EXPECT_THROW(kept->getBuffer(), InvalidParametersException);
    // Even a texture that counts as unloaded refuses an image now, as there is no manager left to
    // create surfaces for it.
    EXPECT_THROW(loaded->loadImage(solidImage(ColourValue::Red, 2, 2, PF_A8R8G8B8)), InvalidStateException);
    // Released explicitly, so that both destructors run inside the test after the manager is gone;
    // they must not call back into it.
    kept.setNull();
    loaded.setNull();
}

TEST_F(TextureTest, ATextureIsBoundByNameThroughTheManager) {
    // The returned pointer is dropped: the manager's own reference keeps the texture available for
    // the lookup by name.
    tm->loadImage("named", group, solidImage(ColourValue::Red, 1, 1, PF_A8R8G8B8));
    control->setRecording(true);
    rs->_setTexture(0, true, String("named"));
    // An unknown name is not an error. The unit is still set, but with no texture, which the
    // recorder writes as "none".
    rs->_setTexture(1, true, String("unknown"));
    EXPECT_EQ(calls("_setTexture"), (std::vector<std::string>{"_setTexture 0 true texture", "_setTexture 1 true none"}));
}

TEST_F(TextureTest, AutomaticMipmapsFollowEveryWriteOfLevelZero) {
    TexturePtr tex = tm->createManual("auto", group, TEX_TYPE_2D, 4, 4, 2, PF_L8, TU_AUTOMIPMAP | TU_DYNAMIC);
    EXPECT_TRUE(tex->getMipmapsHardwareGenerated());
    // A uniform grey stays the same under averaging, so the expected value of the lower levels
    // does not depend on the filter used.
    std::vector<uchar> grey(16, 0x80);
    tex->getBuffer()->blitFromMemory(PixelBox(4, 4, 1, PF_L8, grey.data()));
    EXPECT_EQ(readBack(tex, 0, 2), std::vector<uchar>(1, 0x80));

    const PixelBox& locked = tex->getBuffer()->lock(Box(0, 0, 4, 4), HardwareBuffer::LOCK_DISCARD);
    // One byte a pixel and 4 x 4 pixels: 16 bytes cover the whole locked level.
    std::memset(locked.data, 0xFF, 16);
    // Writing through the lock goes unseen until unlock, so this is the point at which the lower
    // levels must be brought up to date. They held 0x80 before, so stale levels would fail the
    // checks below.
    tex->getBuffer()->unlock();
    EXPECT_EQ(readBack(tex, 0, 1), std::vector<uchar>(4, 0xFF));
    EXPECT_EQ(readBack(tex, 0, 2), std::vector<uchar>(1, 0xFF));
}
