// Billboard sets and chains drawn by a scene manager through the GL render system into a render
// texture: the quad's vertex colour where it is, the background where it is not.
#include "GLTestEnvironment.h"

#include "ZorvBillboardChain.h"
#include "ZorvBillboardSet.h"
#include "ZorvRenderTexture.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const unsigned int kSize = 32;

class BillboardGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        rs->_endFrame();
        sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_gl_billboards");
        camera = sm->createCamera("zorv_gl_billboards_camera");
        camera->setPosition(0, 0, 10);
        camera->lookAt(Vector3::ZERO);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(100);
        camera->setAspectRatio(1);
        target = TextureManager::getSingleton().createManual("zorv_gl_billboards_target", "General", TEX_TYPE_2D,
                                                            kSize, kSize, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        Viewport* vp = rtt->addViewport(camera);
        vp->setBackgroundColour(ColourValue(0, 0, 1));
        vp->setOverlaysEnabled(false);
        // Unlit: what reaches the screen is the vertex colour.
        MaterialPtr m = MaterialManager::getSingleton().create("zorv_gl_billboard", "General").staticCast<Material>();
        m->getTechnique(0)->getPass(0)->setLightingEnabled(false);
        m->load();
    }
    void TearDown() override {
        gl().root->destroySceneManager(sm);
        rtt = nullptr;
        TextureManager::getSingleton().remove("zorv_gl_billboards_target");
        target.setNull();
        MaterialManager::getSingleton().remove("zorv_gl_billboard");
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    /// Renders the target; its pixels, top row first.
    std::vector<Pixel> render() {
        rtt->update();
        std::vector<uint32> px(kSize * kSize);
        rtt->copyContentsToMemory(PixelBox(kSize, kSize, 1, PF_A8R8G8B8, px.data()));
        std::vector<Pixel> out;
        for (uint32 c : px) out.push_back(Pixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), 255});
        return out;
    }
    static const Pixel& at(const std::vector<Pixel>& px, unsigned int x, unsigned int y) { return px[y * kSize + x]; }

    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    TexturePtr target;
    RenderTexture* rtt = nullptr;
};

} // namespace

TEST_F(BillboardGLTest, ABillboardShowsItsColourAtItsCentreAndTheBackgroundAroundIt) {
    auto* set = static_cast<BillboardSet*>(sm->createMovableObject("zorv_gl_set", "BillboardSet"));
    set->setMaterialName("zorv_gl_billboard");
    // The view is 2 × 10 × tan(22.5°) ≈ 8.3 units across: a 2 × 2 quad covers the middle quarter.
    set->setDefaultDimensions(2, 2);
    set->createBillboard(Vector3::ZERO, ColourValue(1, 0.5f, 0));
    sm->getRootSceneNode()->attachObject(set);

    std::vector<Pixel> px = render();
    EXPECT_TRUE(colourNear(at(px, kSize / 2, kSize / 2), ColourValue(1, 0.5f, 0)));
    EXPECT_TRUE(colourNear(at(px, kSize / 2 - 3, kSize / 2 + 2), ColourValue(1, 0.5f, 0)));
    for (unsigned int c : {0u, kSize - 1})
        EXPECT_TRUE(colourNear(at(px, c, c), ColourValue(0, 0, 1))) << "corner " << c;
    EXPECT_TRUE(colourNear(at(px, kSize / 2, 4), ColourValue(0, 0, 1))) << "above the quad";

    // Moved by its origin, the same quad now lies up and to the right of the centre.
    set->setBillboardOrigin(BBO_BOTTOM_LEFT);
    px = render();
    EXPECT_TRUE(colourNear(at(px, kSize / 2 + 3, kSize / 2 - 3), ColourValue(1, 0.5f, 0)));
    EXPECT_TRUE(colourNear(at(px, kSize / 2 - 3, kSize / 2 + 3), ColourValue(0, 0, 1)));
    sm->destroyMovableObject(set);
}

TEST_F(BillboardGLTest, AChainDrawsAStripBetweenItsElements) {
    auto* chain = static_cast<BillboardChain*>(sm->createMovableObject("zorv_gl_chain", "BillboardChain"));
    chain->setMaterialName("zorv_gl_billboard");
    chain->addChainElement(0, BillboardChain::Element(Vector3(-3, 0, 0), 1, 0, ColourValue::Green));
    chain->addChainElement(0, BillboardChain::Element(Vector3(3, 0, 0), 1, 1, ColourValue::Green));
    sm->getRootSceneNode()->attachObject(chain);

    std::vector<Pixel> px = render();
    EXPECT_TRUE(colourNear(at(px, kSize / 2, kSize / 2), ColourValue::Green));
    EXPECT_TRUE(colourNear(at(px, 6, kSize / 2), ColourValue::Green)) << "along the strip";
    EXPECT_TRUE(colourNear(at(px, kSize / 2, kSize / 2 + 6), ColourValue(0, 0, 1))) << "beside the strip";
    sm->destroyMovableObject(chain);
}
