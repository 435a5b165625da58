// Text areas on an 800 x 600 viewport with an image font of known glyph boxes: where each
// character's quad lands for each alignment and line break, Unicode beyond 16 bits, growing to the
// text, char height and space width in each metrics mode, the colour gradient and the parameters.
#include "FontTestSupport.h"
#include "OverlayTestSupport.h"

#include <vector>

#include "ZorvException.h"
#include "ZorvFontManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvImage.h"
#include "ZorvMaterial.h"
#include "ZorvPass.h"
#include "ZorvTechnique.h"
#include "ZorvTextAreaOverlayElement.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// One drawn character: its corners in clip space and its texture rectangle.
struct Quad {
    float left, top, right, bottom;
    float u1, v1, u2, v2;
};

// Most tests work on the text area called area, which sits in a container because an overlay does
// not take a plain element directly. Captions and settings show in the geometry after the next
// draw(), which runs an overlay pass and turns the vertex buffer back into rectangles. The font
// Boxes starts with three glyphs, so captions use A, W and 0 where exact widths matter.
class TextAreaTest : public OverlayTest {
protected:
    // The font and its glyph boxes are complete before the text area is given the font, since
    // setFontName looks it up by name and already takes over its material.
    void SetUp() override {
        OverlayTest::SetUp();
        // A 64 x 64 image font: 'A' is square, 'W' twice as wide, '0' half as wide.
        uchar* bytes = new uchar[64 * 64 * 4]();
        Image img;
        // The pixels stay zero, as only the glyph boxes matter. The last argument hands the array
        // to the image, which is why nothing here deletes it.
        img.loadDynamicImage(bytes, 64, 64, 1, PF_A8R8G8B8, true);
        img.save(dir.file("boxes.png"));
        ResourceGroupManager::getSingleton().addResourceLocation(dir.path(), "FileSystem", group);
        FontPtr font = FontManager::getSingleton().create("Boxes", group).staticCast<Font>();
        font->setType(FT_IMAGE);
        font->setSource("boxes.png");
        // With 1 as the last argument, a glyph's aspect is the width of its box over the height:
        // 0.5 / 0.5 = 1 for A, 1 / 0.5 = 2 for W and 0.25 / 0.5 = 0.5 for 0.
        font->setGlyphTexCoords('A', 0, 0, 0.5f, 0.5f, 1);
        font->setGlyphTexCoords('W', 0, 0.5f, 1, 1, 1);
        font->setGlyphTexCoords('0', 0.5f, 0, 0.75f, 0.5f, 1);

        overlay = om->create("text");
        holder = box("holder");
        overlay->add2D(holder);
        area = static_cast<TextAreaOverlayElement*>(om->createOverlayElement("TextArea", "area"));
        holder->addChild(area);
        area->setFontName("Boxes");
        area->setPosition(0.1f, 0.2f);
        area->setCharHeight(0.1f);
        overlay->show();
    }

    /// The drawn quads after one overlay pass.
    std::vector<Quad> draw() {
        queueOverlays();
        RenderOperation op;
        area->getRenderOperation(op);
        EXPECT_EQ(op.operationType, RenderOperation::OP_TRIANGLE_LIST);
        EXPECT_EQ(op.vertexData->vertexCount % 6, 0u);
        HardwareVertexBufferSharedPtr buf = op.vertexData->vertexBufferBinding->getBuffer(0);
        const float* v = static_cast<const float*>(buf->lock(HardwareBuffer::LOCK_READ_ONLY));
        std::vector<Quad> quads;
        // A vertex is five floats, x y z u v, and a character two triangles of three vertices, so
        // v moves on by 6 x 5 = 30. The corners come as top left, bottom left, top right, then top
        // right, bottom left, bottom right; vertex 5 therefore starts at 25.
        for (size_t q = 0; q < op.vertexData->vertexCount / 6; ++q, v += 30) {
            // Vertex 0 is the top left, vertex 5 the bottom right; all sit at z = -1.
            quads.push_back({v[0], v[1], v[25], v[26], v[3], v[4], v[28], v[29]});
            for (int k = 0; k < 6; ++k) EXPECT_EQ(v[k * 5 + 2], -1.0f);
            EXPECT_EQ(v[5], v[0]);   // bottom left under the top left
            EXPECT_EQ(v[6], v[26]);  // bottom left level with the bottom right
            EXPECT_EQ(v[11], v[1]);  // top right level with the top left
            EXPECT_EQ(v[10], v[25]); // top right above the bottom right
        }
        buf->unlock();
        return quads;
    }

    Overlay* overlay = nullptr;
    TestBox* holder = nullptr;
    TextAreaOverlayElement* area = nullptr;
    const std::string group = ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
};

struct LayoutCase {
    const char* name;
    // Code units rather than a string literal, so that line breaks and the halves of a surrogate
    // pair can be written one by one.
    std::vector<UTFString::code_point> caption;
    TextAreaOverlayElement::Alignment alignment;
    std::vector<std::pair<float, float>> lefts; // left and top of each drawn quad
};

// The test framework finds this by argument type and prints the name; without it a failing case
// would be shown as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class TextAreaLayoutTest : public TextAreaTest, public ::testing::WithParamInterface<LayoutCase> {};

// Char height 0.1 on an 800 x 600 viewport: quads are 0.2 high in clip space and 'A' is
// 0.1 x 2 x 600/800 = 0.15 wide, 'W' 0.3, '0' and the space (from '0') 0.075. The area's left
// edge is 0.1 x 2 - 1 = -0.8 and its top -(0.2 x 2 - 1) = 0.6.
const UTFString::code_point CR = 13, LF = 10, NEL = 0x85;
// Right alignment ends each line at the left edge: A and W are 0.45 wide, so the line starts at
// -0.8 - 0.45 = -1.25 and W at -1.1. Centring takes half, -0.8 - 0.225 = -1.025. A space moves on
// by 0.075 without a quad, so W follows at -0.8 + 0.15 + 0.075 = -0.575. A line break lowers the
// top by 0.2, and two line feeds lower it by 0.4, from 0.6 to 0.2.
const LayoutCase kLayoutCases[] = {
    {"LeftAligned", {'A', 'W', '0'}, TextAreaOverlayElement::Left, {{-0.8f, 0.6f}, {-0.65f, 0.6f}, {-0.35f, 0.6f}}},
    {"SpaceAdvancesWithoutAQuad", {'A', ' ', 'W'}, TextAreaOverlayElement::Left, {{-0.8f, 0.6f}, {-0.575f, 0.6f}}},
    {"RightAlignedEndsAtTheLeftEdge", {'A', 'W'}, TextAreaOverlayElement::Right, {{-1.25f, 0.6f}, {-1.1f, 0.6f}}},
    {"CenteredAroundTheLeftEdge", {'A', 'W'}, TextAreaOverlayElement::Center, {{-1.025f, 0.6f}, {-0.875f, 0.6f}}},
    {"CarriageReturnAndLineFeedAreOneBreak", {'A', CR, LF, 'W'}, TextAreaOverlayElement::Left,
     {{-0.8f, 0.6f}, {-0.8f, 0.4f}}},
    {"EachBreakKindStartsALine", {'A', LF, 'W', NEL, '0', CR, 'A'}, TextAreaOverlayElement::Left,
     {{-0.8f, 0.6f}, {-0.8f, 0.4f}, {-0.8f, 0.2f}, {-0.8f, 0.0f}}},
    {"TwoLineFeedsLeaveAnEmptyLine", {'A', LF, LF, 'W'}, TextAreaOverlayElement::Left, {{-0.8f, 0.6f}, {-0.8f, 0.2f}}},
    {"EachLineAlignsOnItsOwn", {'A', 'W', LF, 'A'}, TextAreaOverlayElement::Right,
     {{-1.25f, 0.6f}, {-1.1f, 0.6f}, {-0.95f, 0.4f}}},
    {"ATrailingCarriageReturnEndsTheText", {'A', CR}, TextAreaOverlayElement::Left, {{-0.8f, 0.6f}}},
    // U+1F600 is a surrogate pair: one character, drawn as a square without a glyph.
    {"ASurrogatePairIsOneCharacter", {'A', 0xD83D, 0xDE00, 'W'}, TextAreaOverlayElement::Left,
     {{-0.8f, 0.6f}, {-0.65f, 0.6f}, {-0.5f, 0.6f}}},
};

} // namespace

TEST_P(TextAreaLayoutTest, PlacesEachCharacter) {
    const LayoutCase& c = GetParam();
    area->setAlignment(c.alignment);
    area->setCaption(UTFString(c.caption.data(), c.caption.size()));
    const std::vector<Quad> quads = draw();
    ASSERT_EQ(quads.size(), c.lefts.size());
    for (size_t i = 0; i < quads.size(); ++i) {
        EXPECT_NEAR(quads[i].left, c.lefts[i].first, 1e-5) << "quad " << i;
        EXPECT_NEAR(quads[i].top, c.lefts[i].second, 1e-5) << "quad " << i;
        EXPECT_NEAR(quads[i].top - quads[i].bottom, 0.2f, 1e-5) << "quad " << i;
    }
}

// The case's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Captions, TextAreaLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(TextAreaTest, QuadsCarryTheirGlyphsRectanglesAndAMissingGlyphTheCorner) {
    const UTFString::code_point text[] = {'W', 'A', 'x'};
    area->setCaption(UTFString(text, 3));
    const std::vector<Quad> q = draw();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].right - q[0].left, 0.3f);
    EXPECT_EQ(q[0].u1, 0.0f);
    EXPECT_EQ(q[0].v1, 0.5f);
    EXPECT_EQ(q[0].u2, 1.0f);
    EXPECT_EQ(q[0].v2, 1.0f);
    EXPECT_EQ(q[1].u2, 0.5f);
    EXPECT_EQ(q[1].v2, 0.5f);
    // 'x' has no glyph: aspect 1 and an empty rectangle.
    EXPECT_FLOAT_EQ(q[2].right - q[2].left, 0.15f);
    EXPECT_EQ(q[2].u1 + q[2].v1 + q[2].u2 + q[2].v2, 0.0f);
}

TEST_F(TextAreaTest, GrowsToItsTextButNeverShrinks) {
    // Starts narrower than the caption, so the first draw has to widen it.
    area->setWidth(0.05f);
    area->setCaption("AWAW");
    draw();
    // Two 'A' and two 'W' span 0.9 in clip space: 0.45 of the screen.
    EXPECT_NEAR(area->getWidth(), 0.45f, 1e-5);
    area->setCaption("A");
    draw();
    EXPECT_NEAR(area->getWidth(), 0.45f, 1e-5);

    // In pixels the width is counted in pixels of the viewport.
    area->setMetricsMode(GMM_PIXELS);
    area->setCaption("AWAWAW");
    draw();
    // Three pairs span 1.35 in clip space, 0.675 of the screen, so 540 pixels; the tolerance is
    // wider because the number is larger.
    EXPECT_NEAR(area->getWidth(), 0.675f * 800, 1e-2);
}

TEST_F(TextAreaTest, ASpaceWidthOfZeroBecomesTheWidthOfZeroWhenFirstBuilt) {
    // Zero stands for a width not chosen yet, to be filled in by the first draw.
    EXPECT_EQ(area->getSpaceWidth(), 0.0f);
    area->setCaption("A A");
    draw();
    // The glyph of 0 has aspect 0.5, which gives 0.1 x 0.5 x 2 x 600 / 800 = 0.075 in clip space.
    EXPECT_NEAR(area->getSpaceWidth(), 0.075f, 1e-6);
    area->setSpaceWidth(0.2f);
    const std::vector<Quad> q = draw();
    ASSERT_EQ(q.size(), 2u);
    // In relative mode the space width is added as it is, in clip space, so the second A starts at
    // -0.45.
    EXPECT_NEAR(q[1].left, -0.8f + 0.15f + 0.2f, 1e-5);
}

TEST_F(TextAreaTest, CharHeightAndSpaceWidthFollowTheMetricsMode) {
    area->setSpaceWidth(0.05f);
    draw(); // the manager learns the viewport's size
    // Relative numbers become pixels of the 600-pixel height...
    area->setMetricsMode(GMM_PIXELS);
    EXPECT_EQ(area->getCharHeight(), 60.0f);
    // The space width is scaled by the height too, not by the 800-pixel width: 0.05 x 600 = 30.
    EXPECT_EQ(area->getSpaceWidth(), 30.0f);
    // ...and pixels are relative to the current viewport at each draw.
    area->setCharHeight(30.5f);
    EXPECT_EQ(area->getCharHeight(), 30.0f) << "pixel heights are whole numbers";
    area->setCaption("A");
    std::vector<Quad> q = draw();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0].top - q[0].bottom, 0.1f, 1e-5);

    RenderTexture* small = control->createRenderTexture("small", 400, 300);
    Viewport* vp = small->addViewport(camera);
    // No setter is called in between: the change of viewport alone must rebuild the quads, which
    // on a target half as high become twice as high in clip space.
    queueOverlays(vp);
    RenderOperation op;
    area->getRenderOperation(op);
    const float* v = static_cast<const float*>(
        op.vertexData->vertexBufferBinding->getBuffer(0)->lock(HardwareBuffer::LOCK_READ_ONLY));
    EXPECT_NEAR(v[1] - v[26], 0.2f, 1e-5) << "30 pixels of 300";
    op.vertexData->vertexBufferBinding->getBuffer(0)->unlock();

    // Aspect-adjusted units are 1/10000 of the height, rounded.
    area->setMetricsMode(GMM_RELATIVE);
    // Set in relative mode, so that it is read as a fraction: 0.12345 x 10000 = 1234.5, which
    // rounds to 1235.
    area->setCharHeight(0.12345f);
    area->setMetricsMode(GMM_RELATIVE_ASPECT_ADJUSTED);
    EXPECT_EQ(area->getCharHeight(), 1235.0f);
}

TEST_F(TextAreaTest, ColoursRunFromTopToBottomOfEveryCharacter) {
    area->setColourTop(ColourValue(1, 0, 0, 1));
    area->setColourBottom(ColourValue(0, 0, 1, 0.5f));
    area->setCaption("AW");
    draw();
    uint32 top, bottom;
    // How a colour is packed into 32 bits depends on the render system, so the expected values are
    // made with a conversion and not written as constants.
    root->convertColourValue(ColourValue(1, 0, 0, 1), &top);
    root->convertColourValue(ColourValue(0, 0, 1, 0.5f), &bottom);
    RenderOperation op;
    area->getRenderOperation(op);
    HardwareVertexBufferSharedPtr buf = op.vertexData->vertexBufferBinding->getBuffer(1);
    ASSERT_GE(buf->getNumVertices(), area->getAllocatedCharacters() * 6);
    const uint32* c = static_cast<const uint32*>(buf->lock(HardwareBuffer::LOCK_READ_ONLY));
    // Runs over the whole capacity, not just the two characters of the caption: a longer caption
    // that still fits finds its colours already written.
    for (size_t ch = 0; ch < area->getAllocatedCharacters(); ++ch) {
        const uint32 expected[6] = {top, bottom, top, top, bottom, bottom};
        for (int k = 0; k < 6; ++k) ASSERT_EQ(c[ch * 6 + k], expected[k]) << "character " << ch << " vertex " << k;
    }
    buf->unlock();

    // Growing past the capacity makes new buffers, coloured again.
    const std::string longText(40, 'A');
    area->setCaption(longText);
    draw();
    EXPECT_EQ(area->getAllocatedCharacters(), 40u);
    area->getRenderOperation(op);
    // Fetched again, because buf still holds the smaller buffer that was replaced.
    buf = op.vertexData->vertexBufferBinding->getBuffer(1);
    c = static_cast<const uint32*>(buf->lock(HardwareBuffer::LOCK_READ_ONLY));
    EXPECT_EQ(c[39 * 6 + 5], bottom);
    EXPECT_EQ(c[39 * 6 + 3], top);
    buf->unlock();
}

TEST_F(TextAreaTest, ParametersReadBackAndAnUnknownFontIsRefused) {
    EXPECT_TRUE(area->setParameter("alignment", "center"));
    EXPECT_EQ(area->getParameter("alignment"), "center");
    // An unknown word is accepted and falls back to left; center was set before, so the change can
    // be seen.
    EXPECT_TRUE(area->setParameter("alignment", "sideways"));
    EXPECT_EQ(area->getAlignment(), TextAreaOverlayElement::Left);
    EXPECT_TRUE(area->setParameter("colour", "0 1 0 1"));
    EXPECT_EQ(area->getColourBottom(), ColourValue(0, 1, 0, 1));
    EXPECT_TRUE(area->setParameter("colour_top", "not a colour"));
    EXPECT_EQ(area->getColourTop(), ColourValue::Black);
    EXPECT_TRUE(area->setParameter("char_height", "0.05"));
    EXPECT_EQ(area->getParameter("char_height"), "0.05");
    EXPECT_EQ(area->getParameter("font_name"), "Boxes");
    EXPECT_EQ(area->getTypeName(), "TextArea");
    // Caught by hand, since the number and the text of the exception are checked as well as its
    // type.
    try {
        area->setParameter("font_name", "Missing");
        FAIL() << "an unknown font was taken";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getNumber(), Exception::ERR_ITEM_NOT_FOUND);
        EXPECT_NE(e.getFullDescription().find("Could not find font Missing"), std::string::npos);
        EXPECT_NE(e.getFullDescription().find("TextAreaOverlayElement::setFontName"), std::string::npos);
    }
    // The refused name must leave the old font in place, so the lookup has to succeed before the
    // font is changed.
    EXPECT_EQ(area->getFontName(), "Boxes");
}

TEST_F(TextAreaTest, TheFontsMaterialDrawsUnlitWithoutDepthCheck) {
    // No draw is needed: SetUp gave the area its font, and that alone loads the font and sets its
    // material.
    const MaterialPtr& mat = area->getMaterial();
    ASSERT_FALSE(mat.isNull());
    EXPECT_EQ(mat->getName(), "Fonts/Boxes");
    EXPECT_TRUE(area->getFont()->isLoaded());
    const Pass* pass = mat->getTechnique(0)->getPass(0);
    EXPECT_FALSE(pass->getLightingEnabled());
    EXPECT_FALSE(pass->getDepthCheckEnabled());
}

TEST_F(TextAreaTest, AnOverlayScriptMakesATextArea) {
    // metrics_mode comes before char_height, so 24 is a number of pixels. The caption is the rest
    // of its line, with the space and the colon kept.
    DataStreamPtr s = textStream("text.overlay", "overlay Scripted\n{\n"
                                                 "    container TestBox(Frame)\n    {\n"
                                                 "        element TextArea(Frame/Label)\n        {\n"
                                                 "            metrics_mode pixels\n"
                                                 "            font_name Boxes\n"
                                                 "            char_height 24\n"
                                                 "            colour_top 1 1 0\n"
                                                 "            alignment right\n"
                                                 "            caption Fps: 60\n"
                                                 "        }\n    }\n}\n");
    om->parseScript(s, group);
    auto* label = static_cast<TextAreaOverlayElement*>(om->getOverlayElement("Frame/Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontName(), "Boxes");
    EXPECT_EQ(label->getCharHeight(), 24.0f);
    // Three numbers are enough; alpha is then 1.
    EXPECT_EQ(label->getColourTop(), ColourValue(1, 1, 0, 1));
    EXPECT_EQ(label->getAlignment(), TextAreaOverlayElement::Right);
    EXPECT_EQ(label->getCaption().asUTF8(), "Fps: 60");
}

TEST_F(TextAreaTest, ATemplateHandsItsTextSettingsToItsCopies) {
    // The copy sets nothing but its caption, so the other values checked below have come from the
    // template. With metrics_mode first, 10, 18 and 7 are pixels in the template and must arrive
    // unscaled.
    DataStreamPtr s = textStream("lines.overlay", "template element TextArea(Line)\n{\n"
                                                  "    metrics_mode pixels\n"
                                                  "    left 10\n"
                                                  "    font_name Boxes\n"
                                                  "    char_height 18\n"
                                                  "    space_width 7\n"
                                                  "    colour_top 1 0 0\n"
                                                  "    colour_bottom 0 0 1\n"
                                                  "    alignment center\n"
                                                  "}\n"
                                                  "overlay Lines\n{\n"
                                                  "    container TestBox(Lines/Frame)\n    {\n"
                                                  "        element TextArea(Lines/One) : Line\n        {\n"
                                                  "            caption one\n"
                                                  "        }\n    }\n}\n");
    om->parseScript(s, group);
    auto* line = static_cast<TextAreaOverlayElement*>(om->getOverlayElement("Lines/One"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getMetricsMode(), GMM_PIXELS);
    EXPECT_EQ(line->getLeft(), 10.0f);
    EXPECT_EQ(line->getFontName(), "Boxes");
    EXPECT_EQ(line->getCharHeight(), 18.0f);
    EXPECT_EQ(line->getSpaceWidth(), 7.0f);
    EXPECT_EQ(line->getColourTop(), ColourValue(1, 0, 0, 1));
    EXPECT_EQ(line->getColourBottom(), ColourValue(0, 0, 1, 1));
    EXPECT_EQ(line->getAlignment(), TextAreaOverlayElement::Center);
    EXPECT_EQ(line->getCaption().asUTF8(), "one");
}

TEST_F(TextAreaTest, AFontThatCannotLoadLeavesTheTextUndrawnAndTheFrameGoingOn) {
    FontPtr lost = FontManager::getSingleton().create("Lost", group).staticCast<Font>();
    lost->setType(FT_IMAGE);
    // The font exists but its image does not, so setFontName can find it by name and only the
    // loading fails.
    lost->setSource("no-such-image.png");
    area->setFontName("Lost");
    area->setCaption("AW");
    std::vector<Quad> quads;
    // draw() still locks buffer 0, so the element has to offer a buffer even when it has no
    // vertices.
    ASSERT_NO_THROW(quads = draw());
    EXPECT_TRUE(quads.empty());
    EXPECT_TRUE(area->getMaterial().isNull());
    EXPECT_TRUE(log.contains("TextAreaOverlayElement: font Lost of area could not be loaded; the text is not drawn"));
    // Another font draws again.
    area->setFontName("Boxes");
    // The caption was kept through the failure, so changing the font is enough to bring both
    // characters back.
    EXPECT_EQ(draw().size(), 2u);
}

TEST_F(TextAreaTest, AUtf8CaptionParameterDrawsOneQuadPerCharacter) {
    FontPtr boxes = area->getFont();
    boxes->setGlyphTexCoords(0xE9, 0, 0, 0.25f, 0.5f, 1);    // é
    boxes->setGlyphTexCoords(0x20AC, 0, 0, 0.75f, 0.5f, 1); // €
    // Five bytes for two characters: C3 A9 is U+00E9 and E2 82 AC is U+20AC. Counting bytes would
    // give five quads.
    ASSERT_TRUE(area->setParameter("caption", "\xC3\xA9\xE2\x82\xAC"));
    const std::vector<Quad> q = draw();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0].right - q[0].left, 0.075f, 1e-5);
    // The box is 0.75 / 0.5 = 1.5 times as wide as high, and 1.5 x 0.15 = 0.225.
    EXPECT_NEAR(q[1].right - q[1].left, 0.225f, 1e-5);
    EXPECT_EQ(q[1].u2, 0.75f);
}
