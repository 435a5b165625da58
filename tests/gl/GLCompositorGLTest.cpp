// The media compositors on the GL render system: a scene of two colours (top and bottom) is
// rendered plainly, then through compositor chains, and chosen pixels are compared with what
// each effect must make of the plain ones.
#include "GLTestEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "ZorvCompositorChain.h"
#include "ZorvCompositorInstance.h"
#include "ZorvCompositorManager.h"
#include "ZorvEntity.h"
#include "ZorvImage.h"
#include "ZorvMeshManager.h"
#include "ZorvRenderTexture.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSceneNode.h"
#include "ZorvScriptCompiler.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const unsigned int kSize = 32;

// Collects script errors as text so a test can assert there were none and print the first. One
// entry reads code@file:line message.
struct ErrorList : ScriptCompilerListener {
    void handleError(ScriptCompiler*, uint32 code, const String& file, int line, const String& msg) override {
        errors.push_back(std::to_string(code) + "@" + file + ":" + std::to_string(line) + " " + msg);
    }
    std::vector<std::string> errors;
};
// Holds the media scripts and the test's own texture, mesh and material. TearDown destroys the
// group, so the next test's SetUp can create the same names again.
const char* kGroup = "ZorvGLCompositors";

// Draws a two-coloured plane into a small render texture whose viewport carries the compositor
// chain under test. Tests call render() once before adding a compositor to get the plain pixels,
// then compare later renders with a CPU version of the effect.
class GLCompositorTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        // Leaves the current frame, because the tests draw through the render target's own update.
        // TearDown begins a frame again before the base class's TearDown, so the two calls must
        // stay paired.
        rs->_endFrame();
        ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
        // Goes two directories up from the test data, then into media: a/b/c gives a/media. A
        // trailing slash in the macro would count as one of those levels.
        const std::string media =
            (std::filesystem::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
        rgm.createResourceGroup(kGroup);
        rgm.addResourceLocation(media, "FileSystem", kGroup);
        // Scripts are parsed while the group initialises, so the listener has to be in place
        // before that. It is cleared before the assertion, which may return early, so that the
        // manager keeps no pointer into this fixture.
        ScriptCompilerManager::getSingleton().setListener(&errors);
        rgm.initialiseResourceGroup(kGroup);
        ScriptCompilerManager::getSingleton().setListener(nullptr);
        ASSERT_TRUE(errors.errors.empty()) << errors.errors.front();

        sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_gl_compositor");
        camera = sm->createCamera("zorv_gl_compositor_camera");
        camera->setPosition(0, 0, 10);
        camera->lookAt(Vector3::ZERO);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(100);
        camera->setAspectRatio(1);
        target = TextureManager::getSingleton().createManual("zorv_gl_compositor_target", kGroup, TEX_TYPE_2D, kSize,
                                                            kSize, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        vp = rtt->addViewport(camera);
        vp->setBackgroundColour(ColourValue::Black);
        vp->setOverlaysEnabled(false);

        // Unlit, point-sampled: the upper half of the view shows one texel, the lower half the other.
        const uint32 texels[2] = {0xFFC86432u, 0xFF336699u};
        // One pixel wide and two high, with alpha in the top byte: 0xFFC86432 is red 200, green
        // 100, blue 50, and 0xFF336699 is 51, 102, 153. The expected colours in the tests repeat
        // these numbers.
        Image img;
        img.loadDynamicImage(reinterpret_cast<uchar*>(const_cast<uint32*>(texels)), 1, 2, PF_A8R8G8B8);
        TextureManager::getSingleton().loadImage("zorv_gl_compositor_halves", kGroup, img, TEX_TYPE_2D, 0);
        MaterialPtr m = MaterialManager::getSingleton().create("zorv_gl_compositor_scene", kGroup).staticCast<Material>();
        Pass* p = m->getTechnique(0)->getPass(0);
        p->setLightingEnabled(false);
        p->createTextureUnitState("zorv_gl_compositor_halves")->setTextureFiltering(TFO_NONE);
        // The plane faces +Z, towards the camera at z = 10. The view is centred on it, so the
        // border between the two texels crosses the middle row of the target.
        MeshManager::getSingleton().createPlane("zorv_gl_compositor_plane", kGroup, Plane(Vector3::UNIT_Z, 0), 20, 20);
        Entity* e = sm->createEntity("zorv_gl_compositor_entity", "zorv_gl_compositor_plane");
        e->setMaterial(m);
        sm->getRootSceneNode()->attachObject(e);
    }
    void TearDown() override {
        // The chain goes first, while its viewport and the scene manager still exist. The texture
        // reference is dropped before its group is destroyed, and the raw target pointer is
        // cleared with it.
        CompositorManager::getSingleton().removeCompositorChain(vp);
        gl().root->destroySceneManager(sm);
        rtt = nullptr;
        target.setNull();
        ResourceGroupManager::getSingleton().destroyResourceGroup(kGroup);
        // Puts the shared environment's viewport back in place of the one on this test's target.
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    /// Renders the target and reads the pixels the tests look at: top and bottom, left and right.
    std::vector<Pixel> render() {
        rtt->update(false);
        std::vector<uint32>& px = lastFrame;
        // Sized before the read, since the pixel box below only wraps this memory.
        px.assign(kSize * kSize, 0);
        rtt->copyContentsToMemory(PixelBox(kSize, kSize, 1, PF_A8R8G8B8, px.data()));
        std::vector<Pixel> out;
        // Rows 4 and 27, columns 5 and 26, row by row: index 0 is top left, 1 top right, 2 bottom
        // left, 3 bottom right.
        for (unsigned int y : {4u, kSize - 5})
            for (unsigned int x : {5u, kSize - 6}) {
                const uint32 c = px[y * kSize + x];
                out.push_back(Pixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)});
            }
        return out;
    }

    // Appends to the end of the viewport's chain, so the order of calls is the order of the
    // effects.
    void addCompositor(const String& name) {
        CompositorInstance* i = CompositorManager::getSingleton().addCompositor(vp, name);
        ASSERT_NE(i, nullptr) << name;
        i->setEnabled(true);
    }

    typedef std::function<Pixel(const Pixel&)> Effect;
    /// Every rendered pixel within `tolerance` of what `effect` makes of the plain one.
    static void expectEffect(const std::vector<Pixel>& plain, const std::vector<Pixel>& shown, const Effect& effect,
                             int tolerance) {
        // Guards the indexing of both vectors below. Alpha is not compared.
        ASSERT_EQ(plain.size(), shown.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            const Pixel want = effect(plain[i]);
            SCOPED_TRACE("pixel " + std::to_string(i) + " plain " + std::to_string(plain[i].r) + "," +
                         std::to_string(plain[i].g) + "," + std::to_string(plain[i].b));
            EXPECT_NEAR(shown[i].r, want.r, tolerance);
            EXPECT_NEAR(shown[i].g, want.g, tolerance);
            EXPECT_NEAR(shown[i].b, want.b, tolerance);
        }
    }
    static Pixel invert(const Pixel& p) { return Pixel{255 - p.r, 255 - p.g, 255 - p.b, p.a}; }
    // Weighted sum rounded to the nearest integer: 200, 100, 50 gives 124.2, so 124 in each
    // channel.
    static Pixel grey(const Pixel& p) {
        const int l = int(0.299f * p.r + 0.587f * p.g + 0.114f * p.b + 0.5f);
        return Pixel{l, l, l, p.a};
    }
    static Pixel bright(const Pixel& p) {
        // Cuts off everything up to 0.6 and stretches the rest to the full range, about (c - 153)
        // × 2.5: 205 becomes 130, and 100 becomes 0.
        auto f = [](int c) { return int(std::max(c / 255.0f - 0.6f, 0.0f) / 0.4f * 255 + 0.5f); };
        return Pixel{f(p.r), f(p.g), f(p.b), 255};
    }

    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    TexturePtr target;
    RenderTexture* rtt = nullptr;
    Viewport* vp = nullptr;
    ErrorList errors;
    // The whole last frame, for tests that need a pixel outside the four render() returns.
    std::vector<uint32> lastFrame;
};

TEST_F(GLCompositorTest, TheSceneShowsTwoColours) {
    const std::vector<Pixel> plain = render();
    // Top and bottom differ, left and right agree: a flipped compositor result would show.
    EXPECT_TRUE(colourNear(plain[0], ColourValue(200 / 255.0f, 100 / 255.0f, 50 / 255.0f)));
    EXPECT_TRUE(colourNear(plain[1], ColourValue(200 / 255.0f, 100 / 255.0f, 50 / 255.0f)));
    EXPECT_TRUE(colourNear(plain[2], ColourValue(51 / 255.0f, 102 / 255.0f, 153 / 255.0f)));
}

TEST_F(GLCompositorTest, InvertGivesOneMinusEachChannel) {
    const std::vector<Pixel> plain = render();
    addCompositor("Zorv/Invert");
    // For the upper half, 200, 100, 50 must turn into 55, 155, 205.
    expectEffect(plain, render(), invert, 1);
    // Disabled, the chain shows the plain scene again.
    CompositorManager::getSingleton().setCompositorEnabled(vp, "Zorv/Invert", false);
    expectEffect(plain, render(), [](const Pixel& p) { return p; }, 1);
}

TEST_F(GLCompositorTest, GreyscaleGivesTheLuminance) {
    const std::vector<Pixel> plain = render();
    addCompositor("Zorv/Greyscale");
    expectEffect(plain, render(), grey, 2);
}

TEST_F(GLCompositorTest, TwoCompositorsRunInChainOrder) {
    // The bright pass alone as a compositor: it does not commute with inverting.
    ScriptCompiler* compiler = ScriptCompilerManager::getSingleton().getCompiler();
    compiler->setListener(&errors);
    // The scene is first captured into a texture, then drawn to the output through the bright-pass
    // material. SetUp left the error list empty, so an entry in it now comes from this script.
    compiler->compile("compositor Zorv/Test/Bright\n{\n technique\n {\n  texture scene target_width target_height "
                      "PF_A8R8G8B8\n  target scene\n  {\n   input previous\n  }\n  target_output\n  {\n"
                      "   pass render_quad\n   {\n    material Zorv/Compositor/BrightPass\n    input 0 scene\n   }\n"
                      "  }\n }\n}\n",
                      "test.compositor", kGroup);
    compiler->setListener(nullptr);
    ASSERT_TRUE(errors.errors.empty()) << errors.errors.front();

    const std::vector<Pixel> plain = render();
    addCompositor("Zorv/Invert");
    addCompositor("Zorv/Test/Bright");
    expectEffect(plain, render(), [](const Pixel& p) { return bright(invert(p)); }, 2);

    // Removing Invert and adding it again moves it behind Bright, which reverses the order without
    // touching Bright.
    CompositorManager::getSingleton().removeCompositor(vp, "Zorv/Invert");
    addCompositor("Zorv/Invert");
    expectEffect(plain, render(), [](const Pixel& p) { return invert(bright(p)); }, 2);
    // Red 200 inverts to 55, which the bright pass cuts to 0. The other way round it becomes about
    // 118 and inverts to about 137.
    const Pixel a = bright(invert(plain[0])), b = invert(bright(plain[0]));
    EXPECT_NE(a.r, b.r); // the two orders are told apart
}

TEST_F(GLCompositorTest, EveryMediaCompositorRendersAtTheViewportsSize) {
    for (const char* name : {"Zorv/Greyscale", "Zorv/Invert", "Zorv/Blur", "Zorv/Bloom", "Zorv/Outline"}) {
        SCOPED_TRACE(name);
        CompositorInstance* i = CompositorManager::getSingleton().addCompositor(vp, name);
        ASSERT_NE(i, nullptr);
        i->setEnabled(true);
        const std::vector<Pixel> shown = render();
        // The script's texture must have taken its width from the viewport.
        EXPECT_EQ(i->getTextureInstance("scene", 0)->getWidth(), kSize);
        // Away from the edge between the halves, blurring and outlining keep the colours.
        if (String(name) == "Zorv/Blur" || String(name) == "Zorv/Outline") {
            EXPECT_TRUE(colourNear(shown[0], ColourValue(200 / 255.0f, 100 / 255.0f, 50 / 255.0f), 3));
            EXPECT_TRUE(colourNear(shown[3], ColourValue(51 / 255.0f, 102 / 255.0f, 153 / 255.0f), 3));
        }
        if (String(name) == "Zorv/Blur") {
            // Beside the edge the two colours mix: the taps are one texel apart, not zero.
            const int red = int((lastFrame[(kSize / 2 - 1) * kSize + 5] >> 16) & 0xFF);
            // Row 15 is the last of the upper half. Unmixed it would show red 200 and the lower
            // half 51, so the bounds demand a shift of more than 5 from either.
            EXPECT_LT(red, 195);
            EXPECT_GT(red, 56);
        }
        // Removed before the next name is added, so each effect is applied to the plain scene
        // alone.
        CompositorManager::getSingleton().removeCompositor(vp, name);
    }
}

} // namespace
