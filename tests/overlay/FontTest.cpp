// Fonts: the glyph texture a TrueType font rasterises (every asked code point in a box of its own,
// coverage only inside the boxes), the bounds on glyph and texture sizes, image fonts, and what
// loading and unloading leave in the material and texture managers.
#include <algorithm>
#include <vector>

#include "FontTestSupport.h"
#include "ZorvException.h"
#include "ZorvHardwarePixelBuffer.h"
#include "ZorvImage.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvPixelBox.h"
#include "ZorvTechnique.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace {

// Edges are whole pixels and half-open: the width is right - left, and a box whose right edge is
// 10 covers columns up to 9. The overlap test and the coverage loops below rely on this.
struct PixelRect {
    long left, top, right, bottom; // right and bottom excluded
};

// Rounds to the nearest pixel instead of truncating, because an edge stored as a fraction can come
// back a hair below its whole number: 63.9999 has to become 64, not 63.
PixelRect toPixels(const Font::UVRect& uv, size_t w, size_t h) {
    return {std::lround(uv.left * Real(w)), std::lround(uv.top * Real(h)), std::lround(uv.right * Real(w)),
            std::lround(uv.bottom * Real(h))};
}

// The comparisons are strict, so boxes that share an edge do not overlap: with a.right = 10 and
// b.left = 10, b.left < a.right is false. A box of no width still counts as overlapping when it
// lies strictly inside another.
bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The luminance and alpha bytes of the texture's only surface.
std::vector<uchar> readLA(const TexturePtr& tex) {
    HardwarePixelBufferSharedPtr buf = tex->getBuffer();
    // Two bytes a pixel with no padding between rows, so pixel (x, y) has its luminance at (y * w
    // + x) * 2 and its alpha one byte later. The vector has its full size before the blit because
    // PixelBox is given a bare pointer into it.
    std::vector<uchar> out(size_t(buf->getWidth()) * buf->getHeight() * 2);
    buf->blitToMemory(PixelBox(buf->getWidth(), buf->getHeight(), 1, PF_BYTE_LA, out.data()));
    return out;
}

class FontTest : public ZorvTest::FontFixture {};

} // namespace

// Turns each glyph's UV rectangle back into pixels, checks the boxes against the texture and
// against each other, and then walks every pixel to assign its coverage to a box. The material
// built with the texture is checked last.
TEST_F(FontTest, TrueTypeTextureHoldsEveryAskedCodePointInItsOwnBoxWithCoverageOnlyInside) {
    FontPtr font = trueTypeFont("Sans16", 16, 96);
    font->addCodePointRange({32, 126});
    font->addCodePointRange({160, 255});
    font->addCodePointRange({0x20AC, 0x20AC}); // the euro sign, beyond one byte
    font->load();

    TexturePtr tex = font->getTexture();
    ASSERT_FALSE(tex.isNull());
    EXPECT_EQ(tex->getName(), "Sans16Texture");
    const size_t w = tex->getWidth(), h = tex->getHeight();
    EXPECT_TRUE(log.contains("Font Sans16using texture size " + std::to_string(w) + "x" + std::to_string(h)));
    // n & (n - 1) clears the lowest set bit, which leaves zero for a power of two: 256 & 255 is 0,
    // while 384 & 383 is 256.
    EXPECT_EQ(w & (w - 1), 0u) << "width " << w << " is not a power of two";
    EXPECT_EQ(h & (h - 1), 0u) << "height " << h << " is not a power of two";

    // Repeats the three ranges given to the font: 95 + 96 + 1 = 192 code points. A change to the
    // ranges above has to be made here too.
    std::vector<Font::CodePoint> asked;
    for (Font::CodePoint c = 32; c <= 126; ++c) asked.push_back(c);
    for (Font::CodePoint c = 160; c <= 255; ++c) asked.push_back(c);
    asked.push_back(0x20AC);
    EXPECT_EQ(font->getGlyphs().size(), asked.size()) << "a glyph for each asked code point, and no more";

    std::vector<std::pair<Font::CodePoint, PixelRect>> boxes;
    for (Font::CodePoint c : asked) {
        const Font::GlyphInfo* g = font->getGlyphInfo(c);
        ASSERT_NE(g, nullptr) << "no glyph for code point " << c;
        const PixelRect r = toPixels(g->uvRect, w, h);
        // Right and bottom may equal the texture's size because they are excluded. A box may have
        // no width, but it must have height, since the aspect ratio below divides by it.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= long(w) && r.bottom <= long(h) && r.left <= r.right &&
                    r.top < r.bottom)
            << "box of " << c << " leaves the texture";
        // The stored ratio is width over height in pixels, so a box 8 wide and 16 high gives 0.5.
        EXPECT_NEAR(g->aspectRatio, Real(r.right - r.left) / Real(r.bottom - r.top), 1e-4) << c;
        boxes.emplace_back(c, r);
    }
    // j starts after i, so each pair is compared once and no box is compared with itself: 192 *
    // 191 / 2 = 18336 pairs.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(overlaps(boxes[i].second, boxes[j].second))
                << "boxes of " << boxes[i].first << " and " << boxes[j].first << " overlap";

    // Every covered pixel belongs to a box; every glyph with ink has coverage in its box.
    const std::vector<uchar> px = readLA(tex);
    // Runs parallel to boxes: coverage[i] sums the alpha found inside boxes[i].
    std::vector<long> coverage(boxes.size(), 0);
    size_t stray = 0;
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const uchar lum = px[(y * w + x) * 2], alpha = px[(y * w + x) * 2 + 1];
            EXPECT_EQ(lum, 255) << "luminance is white without antialias colour";
            // Skipped only after the luminance check, so transparent pixels must be white too.
            if (alpha == 0) continue;
            bool inside = false;
            // Stops at the first box that holds the pixel. As the boxes are disjoint, no second
            // box could claim it.
            for (size_t i = 0; i < boxes.size() && !inside; ++i) {
                const PixelRect& r = boxes[i].second;
                if (long(x) >= r.left && long(x) < r.right && long(y) >= r.top && long(y) < r.bottom) {
                    coverage[i] += alpha;
                    inside = true;
                }
            }
            if (!inside) ++stray;
        }
    EXPECT_EQ(stray, 0u) << "covered pixels outside every glyph box";
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Space and no-break space get a box but must have no ink, so they are checked for the
        // opposite of the other glyphs.
        const bool blank = boxes[i].first == 32 || boxes[i].first == 160;
        if (blank)
            EXPECT_EQ(coverage[i], 0) << "the space " << boxes[i].first << " has ink";
        else
            EXPECT_GT(coverage[i], 0) << "glyph " << boxes[i].first << " has no coverage in its box";
    }
    // A tall glyph and one with a descender are whole: both reach into their box's top and bottom rows.
    for (Font::CodePoint c : {Font::CodePoint('g'), Font::CodePoint('j'), Font::CodePoint('|')}) {
        const PixelRect r = toPixels(font->getGlyphTexCoords(c), w, h);
        // The lowest covered row found so far; -1 stands for no ink at all.
        long lowest = -1;
        for (long y = r.top; y < r.bottom; ++y)
            for (long x = r.left; x < r.right; ++x)
                if (px[(size_t(y) * w + size_t(x)) * 2 + 1] > 0) lowest = std::max(lowest, y);
        // The last row is bottom - 1, so one blank row is tolerated: in a box with rows 20 to 39,
        // ink has to reach row 38 or 39.
        EXPECT_GE(lowest, r.bottom - 2) << "glyph " << char(c) << " is cut at the bottom of its box";
    }
    EXPECT_GT(font->getTrueTypeMaxBearingY(), 0);

    MaterialPtr mat = font->getMaterial();
    ASSERT_FALSE(mat.isNull());
    EXPECT_EQ(mat->getName(), "Fonts/Sans16");
    Pass* pass = mat->getTechnique(0)->getPass(0);
    EXPECT_EQ(pass->getVertexColourTracking(), TrackVertexColourType(TVC_DIFFUSE));
    // The glyph's coverage is the texture's alpha, so this blend leaves the background as it is
    // where coverage is 0 and mixes the two along the glyph's edges.
    EXPECT_EQ(pass->getSourceBlendFactor(), SBF_SOURCE_ALPHA);
    EXPECT_EQ(pass->getDestBlendFactor(), SBF_ONE_MINUS_SOURCE_ALPHA);
    ASSERT_EQ(pass->getNumTextureUnitStates(), 1u);
    TextureUnitState* layer = pass->getTextureUnitState(0);
    EXPECT_EQ(layer->getTextureName(), "Sans16Texture");
    EXPECT_EQ(layer->getTextureAddressingMode().u, TAM_CLAMP);
    // Smaller mip levels would average texels across box borders and bleed neighbouring glyphs
    // into each other.
    EXPECT_EQ(layer->getTextureFiltering(FT_MIP), FO_NONE);
    EXPECT_EQ(layer->getTextureFiltering(FT_MAG), FO_LINEAR);
}

// No range is added before load(), so the one range found afterwards was put there by loading.
// Code points 32 and 167 lie just outside it.
TEST_F(FontTest, AntialiasColourCopiesCoverageIntoLuminanceAndNoRangeMeans33To166) {
    FontPtr font = trueTypeFont("Shaded", 12, 72);
    font->setAntialiasColour(true);
    font->load();
    EXPECT_EQ(font->getGlyphInfo(32), nullptr);
    ASSERT_NE(font->getGlyphInfo(33), nullptr);
    EXPECT_NE(font->getGlyphInfo(126), nullptr);
    EXPECT_NE(font->getGlyphInfo(166), nullptr);
    EXPECT_EQ(font->getGlyphInfo(167), nullptr);
    ASSERT_EQ(font->getCodePointRangeList().size(), 1u);
    EXPECT_EQ(font->getCodePointRangeList()[0], Font::CodePointRange(33, 166));

    const std::vector<uchar> px = readLA(font->getTexture());
    size_t inked = 0;
    for (size_t i = 0; i < px.size(); i += 2) {
        if (px[i + 1] == 0) continue;
        ++inked;
        // An assertion that ends the test at the first mismatch, instead of reporting one failure
        // for every wrong pixel.
        ASSERT_EQ(px[i], px[i + 1]) << "luminance differs from coverage at byte " << i;
    }
    // Without this count a blank texture would pass, since the loop skips every pixel without
    // coverage.
    EXPECT_GT(inked, 0u);
}

// Each case runs a failing load, looks for leftovers by name, and then repairs the same font
// object and loads it again, so a failed load must leave the font usable as well as unloaded.
TEST_F(FontTest, GlyphAndTextureSizesAreBoundedAndAFailedLoadLeavesNothingBehind) {
    struct Case {
        const char* what;
        Real size;
        uint resolution;
        Font::CodePointRange range;
    };
    const Case cases[] = {
        {"no size", 0, 96, {33, 126}},
        {"no resolution", 16, 0, {33, 126}},
        {"glyphs over the pixel bound", 100, 600, {33, 126}},
        {"more glyphs than the largest texture holds", 500, 72, {33, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontPtr font = trueTypeFont("Bounded", c.size, c.resolution);
        font->addCodePointRange(c.range);
        EXPECT_THROW(font->load(), InvalidParametersException);
        EXPECT_FALSE(font->isLoaded());
        EXPECT_TRUE(MaterialManager::getSingleton().getByName("Fonts/Bounded").isNull());
        EXPECT_TRUE(TextureManager::getSingleton().getByName("BoundedTexture").isNull());
        // The same font loads once its sizes are sound.
        font->setTrueTypeSize(10);
        font->setTrueTypeResolution(72);
        // addCodePointRange adds to the list, so without clearing it the failing range would still
        // be loaded. Six glyphs, 65 to 70, show that it is gone.
        font->clearCodePointRanges();
        font->addCodePointRange({65, 70});
        EXPECT_NO_THROW(font->load());
        EXPECT_EQ(font->getGlyphs().size(), 6u);
        // The next case creates a font under the same name, so this one has to leave the manager
        // first. It is still loaded here, and the checks after the loop show that its material and
        // texture go with it.
        fonts->remove(font->getHandle());
    }
    EXPECT_TRUE(MaterialManager::getSingleton().getByName("Fonts/Bounded").isNull());
    EXPECT_TRUE(TextureManager::getSingleton().getByName("BoundedTexture").isNull());
}

TEST_F(FontTest, BadCodePointRangesAreRefused) {
    FontPtr font = trueTypeFont("Ranges", 12, 72);
    EXPECT_THROW(font->addCodePointRange({90, 65}), InvalidParametersException);
    // MAX_CODE_POINT itself is allowed, as the next call shows; one more is refused. Refused
    // ranges are not stored, so the list ends up with a single entry.
    EXPECT_THROW(font->addCodePointRange({0, Font::MAX_CODE_POINT + 1}), InvalidParametersException);
    EXPECT_NO_THROW(font->addCodePointRange({0, Font::MAX_CODE_POINT}));
    EXPECT_EQ(font->getCodePointRangeList().size(), 1u);
    // Overlapping ranges give each code point one box.
    font->clearCodePointRanges();
    font->addCodePointRange({65, 75});
    // 65 to 75 and 70 to 80 hold 11 code points each and share the six from 70 to 75: 11 + 11 - 6
    // = 16 glyphs.
    font->addCodePointRange({70, 80});
    font->load();
    EXPECT_EQ(font->getGlyphs().size(), 16u);
}

TEST_F(FontTest, UnloadRemovesMaterialAndTextureAndReloadRasterisesTheSameGlyphs) {
    FontPtr font = trueTypeFont("Again", 14, 96);
    font->addCodePointRange({48, 57});
    font->load();
    // A copy, not a reference: the glyphs of the first load have to outlast unload() to be
    // compared with those of the second.
    const Font::CodePointMap before = font->getGlyphs();
    font->unload();
    EXPECT_TRUE(font->getMaterial().isNull());
    EXPECT_TRUE(MaterialManager::getSingleton().getByName("Fonts/Again").isNull());
    EXPECT_TRUE(TextureManager::getSingleton().getByName("AgainTexture").isNull());
    font->load();
    ASSERT_EQ(font->getGlyphs().size(), before.size());
    for (const auto& kv : before) {
        const Font::UVRect& r = font->getGlyphTexCoords(kv.first);
        EXPECT_FLOAT_EQ(r.left, kv.second.uvRect.left);
        EXPECT_FLOAT_EQ(r.bottom, kv.second.uvRect.bottom);
    }
    EXPECT_FALSE(MaterialManager::getSingleton().getByName("Fonts/Again").isNull());
}

TEST_F(FontTest, ImageFontUsesItsGlyphRectanglesAndBlendsByTheImagesAlpha) {
    // Two images: one with alpha (blended by it), one without (added).
    for (const PixelFormat format : {PF_A8R8G8B8, PF_R8G8B8}) {
        const bool alpha = format == PF_A8R8G8B8;
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        const size_t bpp = PixelUtil::getNumElemBytes(format);
        // 64 * 32 pixels take 8192 bytes at four bytes a pixel and 6144 at three. The image takes
        // the array over through the closing true of loadDynamicImage, so it is not deleted here.
        uchar* bytes = new uchar[64 * 32 * bpp];
        std::fill(bytes, bytes + 64 * 32 * bpp, uchar(200));
        Image img;
        img.loadDynamicImage(bytes, 64, 32, 1, format, true);
        // The texture of the first round stays in its manager after unload(), so the second round
        // needs another file name to get a texture of its own format.
        const std::string file = alpha ? "glyphs_a.png" : "glyphs.png";
        img.save(dir.file(file));
        ResourceGroupManager::getSingleton().addResourceLocation(dir.path(), "FileSystem", group);

        FontPtr font = fonts->create(alpha ? "Pictured" : "PicturedOpaque", group).staticCast<Font>();
        font->setType(FT_IMAGE);
        font->setSource(file);
        // The last argument is the image's own aspect ratio, 64 / 32 = 2. The glyph's ratio is
        // then 2 * 0.25 / 0.5 = 1, which matches its 16 x 16 pixels.
        font->setGlyphTexCoords('A', 0, 0, 0.25f, 0.5f, 2.0f);
        font->setGlyphTexCoords('B', 0.25f, 0, 0.5f, 0, 1.0f); // no height
        font->load();

        EXPECT_FLOAT_EQ(font->getGlyphAspectRatio('A'), 1.0f);
        // With no height there is nothing to divide by, so the ratio is 1. 'C' was never set and
        // also answers 1, with an empty rectangle, instead of failing.
        EXPECT_FLOAT_EQ(font->getGlyphAspectRatio('B'), 1.0f);
        EXPECT_FLOAT_EQ(font->getGlyphAspectRatio('C'), 1.0f);
        EXPECT_FLOAT_EQ(font->getGlyphTexCoords('A').right, 0.25f);
        EXPECT_FLOAT_EQ(font->getGlyphTexCoords('C').right, 0.0f);
        Pass* pass = font->getMaterial()->getTechnique(0)->getPass(0);
        ASSERT_EQ(pass->getNumTextureUnitStates(), 1u);
        EXPECT_EQ(pass->getTextureUnitState(0)->getTextureName(), file);
        EXPECT_EQ(pass->getTextureUnitState(0)->getTextureAddressingMode().v, TAM_CLAMP);
        // An image without alpha is added to the background, so its black areas leave the
        // background unchanged.
        EXPECT_EQ(pass->getSourceBlendFactor(), alpha ? SBF_SOURCE_ALPHA : SBF_ONE);
        EXPECT_EQ(pass->getDestBlendFactor(), alpha ? SBF_ONE_MINUS_SOURCE_ALPHA : SBF_ONE);
        // The source image is not the font's own: unloading leaves it to its manager.
        font->unload();
        EXPECT_FALSE(TextureManager::getSingleton().getByName(file).isNull());
        ResourceGroupManager::getSingleton().removeResourceLocation(dir.path(), group);
    }
}

TEST_F(FontTest, AFileThatIsNoFontFailsToLoadWithFreeTypesErrorAndLeavesNothingBehind) {
    // The length is explicit because a string built from the bare literal would end at its first
    // byte, a zero. 24 counts four escaped bytes, 19 of text and the literal's closing zero.
    dir.write("broken.ttf", std::string("\0\1\0\0 this is not a font", 24));
    dir.write("empty.ttf", "");
    ResourceGroupManager::getSingleton().addResourceLocation(dir.path(), "FileSystem", group);
    for (const char* file : {"broken.ttf", "empty.ttf"}) {
        SCOPED_TRACE(file);
        FontPtr font = trueTypeFont("Broken", 12, 72);
        font->setSource(file);
        // Caught by hand instead of with EXPECT_THROW because the message is checked too. An
        // exception of another type escapes the handler and fails the test.
        try {
            font->load();
            FAIL() << "a broken font loaded";
        } catch (const InternalErrorException& e) {
            EXPECT_NE(e.getFullDescription().find("Could not open font face!"), std::string::npos);
        }
        EXPECT_FALSE(font->isLoaded());
        EXPECT_TRUE(MaterialManager::getSingleton().getByName("Fonts/Broken").isNull());
        EXPECT_TRUE(TextureManager::getSingleton().getByName("BrokenTexture").isNull());
        fonts->remove(font->getHandle());
    }
    // A source that does not exist is the resource system's error.
    FontPtr missing = trueTypeFont("Missing", 12, 72);
    missing->setSource("no-such-font.ttf");
    EXPECT_THROW(missing->load(), FileNotFoundException);
}
