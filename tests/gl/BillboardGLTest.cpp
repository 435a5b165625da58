// Billboard sets and chains drawn by a scene manager through the GL render system into a render
// texture: the quad's vertex colour where it is, the background where it is not.
#include "GLUnlitTargetTest.h"

#include "ZorvBillboardChain.h"
#include "ZorvBillboardSet.h"
#include "ZorvRenderTexture.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

class BillboardGLTest : public UnlitTargetGLTest {
protected:
    BillboardGLTest() : UnlitTargetGLTest("zorv_gl_billboards", "zorv_gl_billboard") {}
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
