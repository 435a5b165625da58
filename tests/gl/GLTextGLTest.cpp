// Text areas drawn through the GL render system: each character's pixels on the read-back image
// match its glyph in the font's texture, and everything outside the character boxes stays the
// background.
#include "GLTestEnvironment.h"

#include <algorithm>
#include <cmath>

#include "ZorvFont.h"
#include "ZorvFontManager.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayContainer.h"
#include "ZorvOverlayManager.h"
#include "ZorvRenderTexture.h"
#include "ZorvTextAreaOverlayElement.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const unsigned int kTargetWidth = 128;
const unsigned int kTargetHeight = 64;
// Must hold DejaVuSans.ttf, which the fixture names as the font's source.
const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";

// A character's box on the target, in pixels, and its glyph rectangle.
struct CharBox {
    // Filled by boxes(): the first corner is the top left and the second the bottom right, with y
    // growing downwards. Positions may fall between pixels.
    float x0, y0, x1, y1;
    float u1, v1, u2, v2;
};

// Draws a caption into a 128 x 64 render texture and offers three things to compare: the pixels,
// the character quads and the glyph texture's coverage. The overlay, font, camera and target are
// made anew for each test and released in TearDown.
class GLTextTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        // Closes the frame GLTest::SetUp opened, since the target is updated outside it; TearDown
        // opens another before calling the base class, so begin and end stay paired.
        rs->_endFrame();
        ResourceGroupManager::getSingleton().addResourceLocation(kFontFolder, "FileSystem", "General");
        sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_gl_text");
        camera = sm->createCamera("zorv_gl_text_camera");
        camera->setNearClipDistance(1);
        target = TextureManager::getSingleton().createManual("zorv_gl_text_target", "General", TEX_TYPE_2D,
                                                            kTargetWidth, kTargetHeight, 1, 0, PF_A8R8G8B8,
                                                            TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        rtt->addViewport(camera)->setBackgroundColour(ColourValue::Black);
        om = OverlayManager::getSingletonPtr();
        overlay = om->create("zorv_gl_text");

        font = FontManager::getSingleton().create("zorv_gl_text_font", "General").staticCast<Font>();
        font->setSource("DejaVuSans.ttf");
        font->setTrueTypeSize(32);
        // At 72 dots per inch a point is one pixel, so the size of 32 means 32 pixels. The range
        // 65 to 90 below is 'A' to 'Z', the letters a caption may use.
        font->setTrueTypeResolution(72);
        font->addCodePointRange({65, 90});
    }
    void TearDown() override {
        om->destroyAllOverlayElements();
        om->destroy(overlay);
        FontManager::getSingleton().remove(font->getHandle());
        font.setNull();
        gl().root->destroySceneManager(sm);
        rtt = nullptr;
        TextureManager::getSingleton().remove("zorv_gl_text_target");
        target.setNull();
        ResourceGroupManager::getSingleton().removeResourceLocation(kFontFolder, "General");
        // The render texture has been removed, so the window's viewport is made current again
        // before the base class ends the frame.
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    /// A white caption at (8, 8) pixels, 40 pixels high, in a container covering the target.
    TextAreaOverlayElement* caption(const String& text) {
        auto* frame = static_cast<OverlayContainer*>(om->createOverlayElement("Panel", "zorv_gl_text_frame"));
        // The metrics mode comes before the sizes and the position, so that those numbers are
        // taken as pixels. The text then spans rows 8 to 48 of 64.
        frame->setMetricsMode(GMM_PIXELS);
        frame->setDimensions(kTargetWidth, kTargetHeight);
        auto* area = static_cast<TextAreaOverlayElement*>(om->createOverlayElement("TextArea", "zorv_gl_text_area"));
        area->setMetricsMode(GMM_PIXELS);
        area->setPosition(8, 8);
        area->setCharHeight(40);
        area->setFontName(font->getName());
        area->setColour(ColourValue::White);
        area->setCaption(text);
        frame->addChild(area);
        overlay->add2D(frame);
        overlay->show();
        return area;
    }

    /// Renders the target; its green channel, row 0 at the top.
    std::vector<int> render() {
        rtt->update();
        std::vector<uint32> px(kTargetWidth * kTargetHeight);
        rtt->copyContentsToMemory(PixelBox(kTargetWidth, kTargetHeight, 1, PF_A8R8G8B8, px.data()));
        std::vector<int> green(px.size());
        // White text on black has equal channels, so green alone gives the brightness; a word of
        // 0xFF336699 would yield 0x66 = 102.
        for (size_t i = 0; i < px.size(); ++i) green[i] = int((px[i] >> 8) & 0xFF);
        return green;
    }

    /// The boxes of the drawn characters, from the text area's vertices.
    std::vector<CharBox> boxes(TextAreaOverlayElement* area) {
        // The test calls this after render(), so the vertices read here are those that were drawn.
        RenderOperation op;
        area->getRenderOperation(op);
        HardwareVertexBufferSharedPtr buf = op.vertexData->vertexBufferBinding->getBuffer(0);
        std::vector<float> v(buf->getSizeInBytes() / sizeof(float));
        buf->readData(0, v.size() * sizeof(float), v.data());
        std::vector<CharBox> out;
        for (size_t q = 0; q < op.vertexData->vertexCount / 6; ++q) {
            // Six vertices of five floats (x, y, z, u, v) make 30 per character: vertex 0, at
            // t[0], is the top left and vertex 5, at t[25], the bottom right. A clip x of -0.875
            // gives 0.125 / 2 * 128 = pixel 8.
            const float* t = &v[q * 30];
            // Clip space to pixels: x from -1..1 rightwards, y from 1..-1 downwards.
            out.push_back({(t[0] + 1) / 2 * kTargetWidth, (1 - t[1]) / 2 * kTargetHeight,
                           (t[25] + 1) / 2 * kTargetWidth, (1 - t[26]) / 2 * kTargetHeight, t[3], t[4], t[28],
                           t[29]});
        }
        return out;
    }

    /// The glyph texture's coverage (alpha), sampled bilinearly as the texture unit filters it.
    float coverageAt(const std::vector<uchar>& la, size_t w, size_t h, float u, float v) const {
        // Texel centres lie at half coordinates: u = 0.5 with w = 4 gives 1.5, half-way between
        // texels 1 and 2. The floor below matters at the edge, where u = 0 gives -0.5 and must go
        // to -1, not 0.
        const float x = u * w - 0.5f, y = v * h - 0.5f;
        const long x0 = long(std::floor(x)), y0 = long(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        // Clamping makes neighbours past the edge repeat the border texel. A texel is two bytes,
        // luminance then alpha, hence the * 2 + 1.
        auto at = [&](long px, long py) {
            px = std::clamp(px, 0L, long(w) - 1);
            py = std::clamp(py, 0L, long(h) - 1);
            return float(la[(size_t(py) * w + size_t(px)) * 2 + 1]);
        };
        return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
               (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
    }

    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    TexturePtr target;
    RenderTexture* rtt = nullptr;
    OverlayManager* om = nullptr;
    Overlay* overlay = nullptr;
    FontPtr font;
};

} // namespace

TEST_F(GLTextTest, GlyphPixelsLandInTheirBoxesAndTheBackgroundStaysOutside) {
    TextAreaOverlayElement* area = caption("LTW");
    const std::vector<int> px = render();
    const std::vector<CharBox> chars = boxes(area);
    ASSERT_EQ(chars.size(), 3u);

    // The font's texture, as uploaded.
    TexturePtr tex = font->getTexture();
    ASSERT_FALSE(tex.isNull());
    const size_t tw = tex->getWidth(), th = tex->getHeight();
    std::vector<uchar> la(tw * th * 2);
    tex->getBuffer()->blitToMemory(PixelBox(tw, th, 1, PF_BYTE_LA, la.data()));

    // Inside each box the image is the glyph's coverage over black (white text, alpha blending).
    for (size_t c = 0; c < chars.size(); ++c) {
        const CharBox& b = chars[c];
        SCOPED_TRACE("character " + std::to_string(c));
        EXPECT_NEAR(b.y0, 8, 0.01);
        EXPECT_NEAR(b.y1 - b.y0, 40, 0.01);
        double error = 0, ink = 0;
        int pixels = 0;
        // Takes just the pixels lying wholly inside: a box from 8.3 to 31.6 gives 9 to 30, so
        // partly covered borders do not count as error.
        for (int y = int(std::ceil(b.y0)); y < int(b.y1); ++y)
            for (int x = int(std::ceil(b.x0)); x < int(b.x1); ++x) {
                // The half moves the lookup to the pixel's centre, where the rasteriser samples
                // the texture coordinates.
                const float u = b.u1 + (x + 0.5f - b.x0) / (b.x1 - b.x0) * (b.u2 - b.u1);
                const float v = b.v1 + (y + 0.5f - b.y0) / (b.y1 - b.y0) * (b.v2 - b.v1);
                const float expected = coverageAt(la, tw, th, u, v);
                error += std::abs(px[size_t(y) * kTargetWidth + size_t(x)] - expected);
                ink += px[size_t(y) * kTargetWidth + size_t(x)];
                ++pixels;
            }
        ASSERT_GT(pixels, 100);
        EXPECT_LT(error / pixels, 12.0) << "the drawn character differs from its glyph";
        // A blank character would match a blank glyph without error, so the mean brightness is
        // tested as well.
        EXPECT_GT(ink / pixels, 20.0) << "the character is (nearly) blank";
    }

    // 'L' has its ink in the lower left, 'T' across its top: the glyphs are the right way round.
    auto meanOver = [&](const CharBox& b, float fx0, float fy0, float fx1, float fy1) {
        double sum = 0;
        int n = 0;
        for (int y = int(b.y0 + fy0 * (b.y1 - b.y0)); y < int(b.y0 + fy1 * (b.y1 - b.y0)); ++y)
            for (int x = int(b.x0 + fx0 * (b.x1 - b.x0)); x < int(b.x0 + fx1 * (b.x1 - b.x0)); ++x, ++n)
                sum += px[size_t(y) * kTargetWidth + size_t(x)];
        return n ? sum / n : 0.0;
    };
    // The added 10 keeps the check from passing when both regions are dark: a second mean of 20
    // requires more than 50 in the first.
    EXPECT_GT(meanOver(chars[0], 0, 0.5f, 0.5f, 1), 2 * meanOver(chars[0], 0.5f, 0, 1, 0.5f) + 10);
    EXPECT_GT(meanOver(chars[1], 0, 0, 1, 0.5f), 2 * meanOver(chars[1], 0, 0.5f, 1, 1) + 10);

    // Outside every box (one pixel of filtering aside), the background.
    int stray = 0;
    for (unsigned y = 0; y < kTargetHeight; ++y)
        for (unsigned x = 0; x < kTargetWidth; ++x) {
            // A box counts as one pixel wider on its sides: x from 8 to 32 covers pixels 7 to 32.
            bool near = false;
            for (const CharBox& b : chars)
                near = near || (x + 1.0f >= b.x0 && x <= b.x1 && y + 1.0f >= b.y0 && y <= b.y1);
            if (!near && px[y * kTargetWidth + x] != 0) ++stray;
        }
    EXPECT_EQ(stray, 0) << "lit pixels outside the character boxes";
}
