// Overlay panels drawn over a scene through the GL render system: where they land on the
// read-back image and what colour they have.
#include "GLTestEnvironment.h"

#include "ZorvBorderPanelOverlayElement.h"
#include "ZorvOverlay.h"
#include "ZorvOverlayManager.h"
#include "ZorvPanelOverlayElement.h"
#include "ZorvRenderTexture.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

// Draws overlay panels into an offscreen 64 x 48 texture and compares single pixels of the
// read-back image with exact colours. The fixture owns a scene manager, a camera, the render
// target and one overlay. A test builds elements, gives them one-colour materials, adds them to
// the overlay, shows it and calls the fixture's render step for the pixels. The texture and
// material names created along the way are collected in two lists, which the teardown uses to
// empty the global managers again.
const unsigned int kWidth = 64;
const unsigned int kHeight = 48;

class GLOverlayTest : public GLTest {
protected:
    // The frame is ended here and begun again in TearDown, so the target's updates run between the
    // two. The camera exists because the target's viewport needs one; the scene itself stays
    // empty, which leaves the black background as the only thing behind the panels.
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        rs->_endFrame();
        sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_gl_overlay");
        camera = sm->createCamera("zorv_gl_overlay_camera");
        camera->setNearClipDistance(1);
        target = TextureManager::getSingleton().createManual("zorv_gl_overlay_target", "General", TEX_TYPE_2D, kWidth,
                                                            kHeight, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        Viewport* vp = rtt->addViewport(camera);
        vp->setBackgroundColour(ColourValue::Black);
        om = OverlayManager::getSingletonPtr();
        overlay = om->create("zorv_gl_overlay");
    }
    // Goes from users to used: elements and overlay first, then the scene manager, then the target
    // texture, then the textures and materials that the elements showed. The window's viewport is
    // set again and a frame begun before the base class tears down.
    void TearDown() override {
        om->destroyAllOverlayElements();
        om->destroy(overlay);
        gl().root->destroySceneManager(sm);
        // A plain pointer into the target texture, so it is dropped before the texture is removed.
        rtt = nullptr;
        TextureManager::getSingleton().remove("zorv_gl_overlay_target");
        target.setNull();
        for (const String& t : mTextures) TextureManager::getSingleton().remove(t);
        for (const String& m : mMaterials) MaterialManager::getSingleton().remove(m);
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    /// An unlit material showing one 4 x 4 texture of one colour.
    String solidMaterial(const String& name, uint8 r, uint8 g, uint8 b) {
        // Sixteen texels packed as alpha, red, green, blue from the high byte down: (255, 0, 0)
        // gives 0xFFFF0000, which rgb() later reports as 0xFF0000.
        std::vector<uint32> texels(16, uint32(255) << 24 | uint32(r) << 16 | uint32(g) << 8 | b);
        Image img;
        img.loadDynamicImage(reinterpret_cast<uchar*>(texels.data()), 4, 4, PF_A8R8G8B8);
        TextureManager::getSingleton().loadImage(name + "_texture", "General", img);
        mTextures.push_back(name + "_texture");
        MaterialPtr m = MaterialManager::getSingleton().create(name, "General").staticCast<Material>();
        mMaterials.push_back(name);
        m->getTechnique(0)->getPass(0)->createTextureUnitState(name + "_texture");
        return name;
    }

    // Pixel metrics are chosen before the position and size are set, so that the four numbers are
    // given in pixels. The cast relies on the type name "Panel" yielding this class.
    PanelOverlayElement* panel(const String& name, Real left, Real top, Real width, Real height) {
        auto* p = static_cast<PanelOverlayElement*>(om->createOverlayElement("Panel", name));
        p->setMetricsMode(GMM_PIXELS);
        p->setPosition(left, top);
        p->setDimensions(width, height);
        return p;
    }

    /// Renders the target; the pixels, row 0 at the top.
    std::vector<uint32> render() {
        rtt->update();
        std::vector<uint32> px(kWidth * kHeight);
        rtt->copyContentsToMemory(PixelBox(kWidth, kHeight, 1, PF_A8R8G8B8, px.data()));
        return px;
    }

    // Masks the alpha byte off, so expectations name only red, green and blue. Pixel (20, 12) is
    // element 12 * 64 + 20 = 788.
    static uint32 rgb(const std::vector<uint32>& px, unsigned x, unsigned y) { return px[y * kWidth + x] & 0xFFFFFF; }

    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    TexturePtr target;
    RenderTexture* rtt = nullptr;
    OverlayManager* om = nullptr;
    Overlay* overlay = nullptr;
    std::vector<String> mTextures, mMaterials;
};

} // namespace

TEST_F(GLOverlayTest, PanelsLandOnTheirPixelsInTheirColours) {
    // A red panel at (16, 8) of 32 x 24 pixels; inside it, a blue one 8 pixels wide against its right edge.
    PanelOverlayElement* red = panel("red", 16, 8, 32, 24);
    red->setMaterialName(solidMaterial("zorv_gl_overlay_red", 255, 0, 0));
    PanelOverlayElement* blue = panel("blue", -8, 4, 8, 8);
    // With right alignment, left counts from the parent's right edge: 16 + 32 - 8 = 40. The top
    // still counts from the parent's top: 8 + 4 = 12.
    blue->setHorizontalAlignment(GHA_RIGHT);
    blue->setMaterialName(solidMaterial("zorv_gl_overlay_blue", 0, 0, 255));
    red->addChild(blue);
    overlay->add2D(red);
    overlay->show();

    const std::vector<uint32> px = render();
    EXPECT_EQ(rgb(px, 20, 12), 0xFF0000u) << "inside the red panel";
    // The panel spans x 16..47 and y 8..31. Checking both extreme corners and the first pixel
    // beyond each side catches a shift or a size error of a single pixel.
    EXPECT_EQ(rgb(px, 16, 8), 0xFF0000u) << "its top-left pixel";
    EXPECT_EQ(rgb(px, 47, 31), 0xFF0000u) << "its bottom-right pixel";
    EXPECT_EQ(rgb(px, 15, 12), 0u) << "left of it";
    EXPECT_EQ(rgb(px, 20, 7), 0u) << "above it";
    EXPECT_EQ(rgb(px, 48, 20), 0u) << "right of it";
    EXPECT_EQ(rgb(px, 20, 32), 0u) << "below it";
    // The child: x 40..47, y 12..19.
    EXPECT_EQ(rgb(px, 40, 12), 0x0000FFu);
    EXPECT_EQ(rgb(px, 47, 19), 0x0000FFu);
    EXPECT_EQ(rgb(px, 39, 12), 0xFF0000u);
    EXPECT_EQ(rgb(px, 44, 20), 0xFF0000u);

    // Hidden, the overlay leaves the background.
    overlay->hide();
    EXPECT_EQ(rgb(render(), 20, 12), 0u);
}

// The frame spans x 8..39 and y 8..31. Four-pixel borders leave x 12..35 and y 12..27 for the
// centre, so (38, 30) lies in the bottom-right cell and (12, 12) is the first pixel of the centre.
// The two materials have different colours, so a cell drawn with the wrong one shows up.
TEST_F(GLOverlayTest, BorderPanelDrawsItsFrameAroundTheCentre) {
    auto* frame = static_cast<BorderPanelOverlayElement*>(om->createOverlayElement("BorderPanel", "frame"));
    frame->setMetricsMode(GMM_PIXELS);
    frame->setPosition(8, 8);
    frame->setDimensions(32, 24);
    frame->setBorderSize(4, 4, 4, 4);
    frame->setMaterialName(solidMaterial("zorv_gl_overlay_centre", 0, 255, 0));
    frame->setBorderMaterialName(solidMaterial("zorv_gl_overlay_border", 255, 255, 255));
    overlay->add2D(frame);
    overlay->show();

    const std::vector<uint32> px = render();
    EXPECT_EQ(rgb(px, 9, 9), 0xFFFFFFu) << "top-left cell";
    EXPECT_EQ(rgb(px, 24, 9), 0xFFFFFFu) << "top cell";
    EXPECT_EQ(rgb(px, 38, 30), 0xFFFFFFu) << "bottom-right cell";
    EXPECT_EQ(rgb(px, 24, 20), 0x00FF00u) << "centre";
    EXPECT_EQ(rgb(px, 12, 12), 0x00FF00u) << "first centre pixel";
    EXPECT_EQ(rgb(px, 7, 20), 0u) << "outside";
}
