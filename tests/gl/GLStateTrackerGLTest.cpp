// The render system keeps what it last told GL (enables, blending, depth, masks, culling, bound
// buffers, vertex arrays) to skip repeating it. These checks change the same state through two
// routes, or change what a draw reads after drawing, and look at the pixels of the next draw.
#include "GLTestEnvironment.h"

#include <cstring>

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const ColourValue kRed(1, 0, 0, 1);
const ColourValue kGreen(0, 1, 0, 1);
const ColourValue kBlue(0, 0, 1, 1);
const ColourValue kGrey(0.25f, 0.25f, 0.25f, 1);

class GLStateTrackerTest : public GLTest {};

/// A full-window quad whose vertices hold a position and two packed colours (offsets 12 and
/// 16); the declaration starts with the position and the first colour.
struct TwoColourQuad {
    VertexData data;
    HardwareVertexBufferSharedPtr buffer;

    TwoColourQuad(const ColourValue& first, const ColourValue& second) {
        data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        data.vertexDeclaration->addElement(0, 12, VET_COLOUR, SEM_DIFFUSE);
        buffer = makeBuffer(first, second);
        data.vertexBufferBinding->setBinding(0, buffer);
        data.vertexCount = 6;
    }
    static HardwareVertexBufferSharedPtr makeBuffer(const ColourValue& first, const ColourValue& second) {
        const std::vector<Mesh::Vertex> corners = quad(-1, -1, 1, 1, 0, first);
        std::vector<uint8_t> bytes(corners.size() * 20);
        const uint32 a = VertexElement::convertColourValue(first, VET_COLOUR_ABGR);
        const uint32 b = VertexElement::convertColourValue(second, VET_COLOUR_ABGR);
        for (size_t i = 0; i < corners.size(); ++i) {
            const float pos[3] = {corners[i].x, corners[i].y, corners[i].z};
            std::memcpy(&bytes[i * 20], pos, 12);
            std::memcpy(&bytes[i * 20 + 12], &a, 4);
            std::memcpy(&bytes[i * 20 + 16], &b, 4);
        }
        HardwareVertexBufferSharedPtr vb = HardwareBufferManager::getSingleton().createVertexBuffer(
            20, corners.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
        vb->writeData(0, bytes.size(), bytes.data());
        return vb;
    }
    Pixel drawAndRead() {
        clearTo(kGrey);
        RenderOperation op;
        op.vertexData = &data;
        op.operationType = RenderOperation::OP_TRIANGLE_LIST;
        op.useIndexes = false;
        gl().rs->_render(op);
        return readPixel(32, 32);
    }
    static void clearTo(const ColourValue& c) {
        gl().rs->clearFrameBuffer(FBT_COLOUR | FBT_DEPTH | FBT_STENCIL, c, 1.0f, 0);
    }
};

TEST_F(GLStateTrackerTest, DeclarationAndBindingEditedAfterADrawAreHonouredByTheNext) {
    TwoColourQuad q(kRed, kGreen);
    VertexDeclaration* decl = q.data.vertexDeclaration;
    EXPECT_TRUE(colourNear(q.drawAndRead(), kRed));
    // Every edit below comes right after a draw of the same vertex data.
    decl->modifyElement(1, 0, 16, VET_COLOUR_ABGR, SEM_DIFFUSE);
    EXPECT_TRUE(colourNear(q.drawAndRead(), kGreen)) << "modified element";
    decl->removeElement(SEM_DIFFUSE);
    EXPECT_TRUE(colourNear(q.drawAndRead(), ColourValue::White)) << "removed colour";
    decl->addElement(0, 12, VET_COLOUR, SEM_DIFFUSE);
    EXPECT_TRUE(colourNear(q.drawAndRead(), kRed)) << "added colour";
    // Two colour elements: the later one is the one GL reads.
    decl->insertElement(1, 0, 16, VET_COLOUR_ABGR, SEM_DIFFUSE);
    EXPECT_TRUE(colourNear(q.drawAndRead(), kRed)) << "inserted before";
    decl->removeElement(2);
    EXPECT_TRUE(colourNear(q.drawAndRead(), kGreen)) << "removed by position";
    // A buffer moved to another source follows its elements there.
    q.data.vertexBufferBinding->unsetAllBindings();
    q.data.vertexBufferBinding->setBinding(3, q.buffer);
    EXPECT_TRUE(colourNear(q.drawAndRead(), kGrey)) << "nothing bound at the elements' source";
    decl->closeGapsInSource();
    decl->modifyElement(0, 3, 0, VET_FLOAT3, SEM_POSITION);
    decl->modifyElement(1, 3, 16, VET_COLOUR_ABGR, SEM_DIFFUSE);
    EXPECT_TRUE(colourNear(q.drawAndRead(), kGreen)) << "elements moved to source 3";
    // Another buffer at the same source.
    q.data.vertexBufferBinding->setBinding(3, TwoColourQuad::makeBuffer(kBlue, kBlue));
    EXPECT_TRUE(colourNear(q.drawAndRead(), kBlue)) << "buffer replaced";
    decl->removeAllElements();
    EXPECT_TRUE(colourNear(q.drawAndRead(), kGrey)) << "no elements";
}

TEST_F(GLStateTrackerTest, DeclarationsSharedBetweenBindingsAndBindingsBetweenDeclarations) {
    TwoColourQuad a(kRed, kGreen), b(kBlue, kBlue);
    // b draws through a's declaration, then a through b's: each draw reads its own pair.
    VertexData shared(a.data.vertexDeclaration, b.data.vertexBufferBinding);
    shared.vertexCount = 6;
    RenderOperation op;
    op.vertexData = &shared;
    op.operationType = RenderOperation::OP_TRIANGLE_LIST;
    op.useIndexes = false;
    for (int round = 0; round < 2; ++round) {
        // a's colour element points at its first colour in round 0 and at its second in round 1.
        EXPECT_TRUE(colourNear(a.drawAndRead(), round == 0 ? kRed : kGreen)) << round;
        TwoColourQuad::clearTo(kGrey);
        gl().rs->_render(op);
        EXPECT_TRUE(colourNear(readPixel(32, 32), kBlue)) << round;
        EXPECT_TRUE(colourNear(b.drawAndRead(), kBlue)) << round;
        a.data.vertexDeclaration->modifyElement(1, 0, round == 0 ? 16 : 12, VET_COLOUR_ABGR, SEM_DIFFUSE);
    }
    EXPECT_TRUE(colourNear(a.drawAndRead(), kRed));
}

TEST_F(GLStateTrackerTest, VertexDataMadeWhereDestroyedOnesLayDrawsItsOwn) {
    // Declarations and bindings are recycled: each new one takes the place of the one just
    // destroyed, right after that one was drawn. In between, another draw follows the
    // destroyed last draw.
    Mesh other(quad(-1, -1, 1, 1, 0, kBlue));
    const ColourValue colours[] = {kRed, kGreen, kRed};
    for (const ColourValue& colour : colours) {
        {
            Mesh m(quad(-1, -1, 1, 1, 0, colour));
            clear(kGrey);
            m.draw();
            EXPECT_TRUE(colourNear(readPixel(32, 32), colour));
        }
        clear(kGrey);
        other.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), kBlue));
    }
    // Without colours the next draw is white, whatever the last one left.
    Mesh plain(quad(-1, -1, 1, 1, 0, kRed), false, false);
    clear(kGrey);
    plain.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), ColourValue::White));
}

TEST_F(GLStateTrackerTest, StateSetThroughOneRouteThenAnotherTakesEffect) {
    RenderSystem* rs = gl().rs;
    Mesh nearRed(quad(-1, -1, 1, 1, -0.5f, kRed));
    Mesh farGreen(quad(-1, -1, 1, 1, 0.5f, kGreen));

    // Depth writes off through the single call, on again through the combined one.
    rs->_setDepthBufferWriteEnabled(false);
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGreen)) << "no depth written";
    clear();
    rs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kRed)) << "depth written again";

    // Checking off through the combined call, on through the single one.
    clear();
    rs->_setDepthBufferParams(false, true, CMPF_LESS_EQUAL);
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGreen)) << "no depth check";
    clear();
    rs->_setDepthBufferCheckEnabled(true);
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kRed)) << "depth checked again";

    // A clear writes through masks the pass turned off and puts them back.
    rs->_setColourBufferWriteEnabled(false, false, false, false);
    rs->_setDepthBufferWriteEnabled(false);
    clear(kGrey);
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGrey)) << "clear ignores the colour mask";
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGrey)) << "mask back after the clear";
    rs->_setColourBufferWriteEnabled(true, true, true, true);
    farGreen.draw();
    nearRed.draw();
    farGreen.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGreen)) << "depth writes still off after the clear";
    rs->_setDepthBufferWriteEnabled(true);

    // The same culling mode again after the winding was inverted culls the other faces.
    Mesh front(triangle(0, kRed));
    rs->_setCullingMode(CULL_CLOCKWISE);
    clear(kGrey);
    front.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kRed)) << "front face shown";
    rs->setInvertVertexWinding(true);
    rs->_setCullingMode(CULL_CLOCKWISE);
    clear(kGrey);
    front.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 37), kGrey)) << "front face culled once inverted";
    rs->setInvertVertexWinding(false);
    rs->_setCullingMode(CULL_CLOCKWISE);
}

TEST_F(GLStateTrackerTest, BlendingAlphaRejectionAndBiasSwitchBackAndForth) {
    RenderSystem* rs = gl().rs;
    const ColourValue half(0.5f, 0.25f, 0.0f, 0.5f);
    Mesh q(quad(-1, -1, 1, 1, 0, half));

    // Separate blending zeroes the alpha; plain additive blending with the same colour factors
    // then adds it again.
    clear(ColourValue(0.25f, 0.25f, 0.25f, 0.25f));
    rs->_setSeparateSceneBlending(SBF_ONE, SBF_ONE, SBF_ZERO, SBF_ZERO);
    q.draw();
    EXPECT_EQ(readPixel(32, 32).a, 0);
    clear(ColourValue(0.25f, 0.25f, 0.25f, 0.25f));
    rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    q.draw();
    EXPECT_NEAR(readPixel(32, 32).a, 191, 2);
    // Off, then the same factors again.
    clear(kGrey);
    rs->_setSceneBlending(SBF_ONE, SBF_ZERO);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), half));
    clear(kGrey);
    rs->_setSceneBlending(SBF_ONE, SBF_ONE);
    q.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), half + kGrey));
    rs->_setSceneBlending(SBF_ONE, SBF_ZERO);

    // Alpha rejection on, off, and on again with another reference.
    struct Step {
        CompareFunction func;
        unsigned char ref;
        bool drawn;
    };
    const Step steps[] = {{CMPF_GREATER, 200, false}, {CMPF_ALWAYS_PASS, 0, true}, {CMPF_GREATER, 200, false},
                          {CMPF_GREATER, 64, true},   {CMPF_GREATER, 200, false}};
    for (const Step& s : steps) {
        clear(kGrey);
        rs->_setAlphaRejectSettings(s.func, s.ref, false);
        q.draw();
        EXPECT_TRUE(colourNear(readPixel(32, 32), s.drawn ? half : kGrey)) << int(s.func) << " " << int(s.ref);
    }
    rs->_setAlphaRejectSettings(CMPF_ALWAYS_PASS, 0, false);

    // Pass iterations with derived bias move the offset and put the pass's own back.
    Mesh first(quad(-1, -1, 1, 1, 0, kRed));
    Mesh second(quad(-1, -1, 1, 1, 0, kGreen));
    clear();
    rs->_setDepthBufferFunction(CMPF_LESS);
    rs->_setDepthBias(0, 0);
    rs->setDeriveDepthBias(true, 16.0f, 0.0f, 0.0f);
    rs->setCurrentPassIterationCount(2);
    first.draw();
    rs->setDeriveDepthBias(false);
    rs->setCurrentPassIterationCount(1);
    // Without the offset left behind, the coplanar second quad fails the less-than test.
    rs->clearFrameBuffer(FBT_DEPTH);
    first.draw();
    second.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kRed)) << "no bias left from the iterations";
    rs->_setDepthBias(32.0f, 0.0f);
    second.draw();
    EXPECT_TRUE(colourNear(readPixel(32, 32), kGreen)) << "the pass's own bias";
}

} // namespace
