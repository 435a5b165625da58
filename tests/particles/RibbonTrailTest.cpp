/*
 * Tests billboard chains and the ribbon trails built on them, using the scene fixture's scene
 * manager, camera and render system. The chain tests add elements by hand and read them back
 * through getters, locked vertex and index buffers, or the journal of render calls. The trail
 * tests move a scene node and update the graph from the root, which makes the trail's node
 * listener move or extend its chain; positions are read after that update. Fading runs through the
 * controller manager instead, so those checks depend on frame time and on the number of registered
 * controllers.
 */
#include "../scene/SceneRenderFixture.h"

#include <cstring>
#include <limits>

#include "ZorvBillboardChain.h"
#include "ZorvControllerManager.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvRibbonTrail.h"
#include "ZorvSceneNode.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

typedef BillboardChain::Element Element;

class ChainTest : public ZorvTest::SceneRenderTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the next line already uses the camera.
        SceneRenderTest::SetUp();
        camera->setPosition(0, 0, 500);
    }

    /// Updates the scene graph from the root, which runs the trails' node listeners.
    void updateGraph() { sm->getRootSceneNode()->_update(true, false); }

    /// The positions of a chain's elements, newest first.
    static std::vector<Vector3> positions(const BillboardChain& c, size_t chain = 0) {
        std::vector<Vector3> out;
        for (size_t i = 0; i < c.getNumChainElements(chain); ++i) out.push_back(c.getChainElement(chain, i).position);
        return out;
    }
};

// Compares by component with a small tolerance, since trail positions come out of repeated
// floating-point steps. A NaN component fails too, as no difference from it is within the
// tolerance.
void expectNear(const Vector3& a, const Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

} // namespace

TEST_F(ChainTest, ElementsLiveInAFixedRing) {
    BillboardChain chain("ring", 4);
    for (int i = 0; i < 3; ++i) chain.addChainElement(0, Element(Vector3(Real(i), 0, 0), 1, 0, ColourValue::White));
    EXPECT_EQ(chain.getNumChainElements(0), 3u);
    EXPECT_EQ(chain.getChainElement(0, 0).position.x, 2) << "element 0 is the newest";
    EXPECT_EQ(chain.getChainElement(0, 2).position.x, 0);

    // The ring has four slots, so the fifth element pushes out x = 0. From newest to oldest the
    // chain then reads 4, 3, 2, 1.
    chain.addChainElement(0, Element(Vector3(3, 0, 0), 1, 0, ColourValue::White));
    chain.addChainElement(0, Element(Vector3(4, 0, 0), 1, 0, ColourValue::White));
    EXPECT_EQ(chain.getNumChainElements(0), 4u);
    EXPECT_EQ(chain.getChainElement(0, 3).position.x, 1) << "the oldest was dropped";

    // Index 1 counts from the newest, so this replaces x = 3 in place and the chain reads 4, 30,
    // 2, 1.
    chain.updateChainElement(0, 1, Element(Vector3(30, 0, 0), 1, 0, ColourValue::White));
    EXPECT_EQ(chain.getChainElement(0, 1).position.x, 30);
    // Removal takes the oldest element, here x = 1. That leaves 4, 30, 2, which puts index 3 out
    // of range for the check below.
    chain.removeChainElement(0);
    EXPECT_EQ(chain.getNumChainElements(0), 3u);
    EXPECT_EQ(chain.getChainElement(0, 2).position.x, 2);

    EXPECT_THROW(chain.getChainElement(0, 3), ItemIdentityException);
    // The object holds a single chain, so chain index 1 is refused even for adding and counting.
    // An existing but empty chain differs: it reports a count of 0.
    EXPECT_THROW(chain.addChainElement(1, Element()), ItemIdentityException);
    EXPECT_THROW(chain.getNumChainElements(1), ItemIdentityException);
    chain.clearChain(0);
    EXPECT_EQ(chain.getNumChainElements(0), 0u);
    EXPECT_THROW(chain.getChainElement(0, 0), ItemIdentityException);
    EXPECT_THROW(chain.updateChainElement(0, 0, Element()), ItemIdentityException);
    chain.removeChainElement(0); // empty: nothing happens
    EXPECT_THROW(chain.setMaxChainElements(0), InvalidParametersException);
    EXPECT_THROW(BillboardChain("none", 0), InvalidParametersException);
}

TEST_F(ChainTest, VerticesFaceTheCameraAndIndicesJoinNeighbours) {
    BillboardChain chain("strip", 4);
    // Each element becomes two vertices, one on either edge of the strip. The first gets 0.25 and
    // the second 0.75, which tells the edges apart in the checks below.
    chain.setOtherTextureCoordRange(0.25, 0.75);
    for (int i = 0; i < 3; ++i)
        chain.addChainElement(0, Element(Vector3(Real(i) * 10, 0, 0), 2, Real(i), ColourValue::Red));
    // The vertices depend on where the camera is, so it is announced before the buffers are read.
    chain._notifyCurrentCamera(camera);
    chain._updateRenderQueue(sm->getRenderQueue());

    RenderOperation op;
    chain.getRenderOperation(op);
    // Three elements make two quads of two triangles each: 2 x 2 x 3 = 12 indices.
    ASSERT_EQ(op.indexData->indexCount, 12u);
    // Slots fill from the back of the ring: the newest element (x = 20) sits in slot 1.
    const uint16* idx = static_cast<const uint16*>(op.indexData->indexBuffer->lock(HardwareBuffer::LOCK_READ_ONLY));
    // Slot s owns vertices 2s and 2s + 1. With x = 20, 10, 0 in slots 1, 2, 3, the quads use
    // vertices 2 to 5 and 4 to 7; slot 0 is empty, so vertices 0 and 1 do not appear.
    const uint16 expectedIdx[12] = {2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(idx[i], expectedIdx[i]) << i;
    op.indexData->indexBuffer->unlock();

    // Mirrors the layout of one vertex in the buffer. The order of the fields must match what the
    // chain writes; the size check below catches a changed vertex size before the cast pointer is
    // read.
    struct V {
        float x, y, z;
        uint32 colour;
        float u, v;
    };
    HardwareVertexBufferSharedPtr vb = op.vertexData->vertexBufferBinding->getBuffer(0);
    ASSERT_EQ(vb->getVertexSize(), sizeof(V));
    const V* v = static_cast<const V*>(vb->lock(HardwareBuffer::LOCK_READ_ONLY));
    // The strip runs along X, seen from +Z: it spreads half its width along ±Y.
    const Vector3 expected[6] = {{20, -1, 0}, {20, 1, 0}, {10, -1, 0}, {10, 1, 0}, {0, -1, 0}, {0, 1, 0}};
    // The offset of 2 skips the two vertices of the empty slot 0.
    for (int k = 0; k < 6; ++k) expectNear(Vector3(v[2 + k].x, v[2 + k].y, v[2 + k].z), expected[k], "vertex");
    // Along the strip u carries the element's own coordinate, 2 for the newest, while v carries
    // the range across it.
    EXPECT_EQ(v[2].u, 2);
    EXPECT_EQ(v[2].v, 0.25f);
    EXPECT_EQ(v[3].v, 0.75f);
    uint32 red;
    // How a colour is packed is up to the render system, so the expected value is converted by it,
    // not written as a constant.
    rs->convertColourValue(ColourValue::Red, &red);
    EXPECT_EQ(v[4].colour, red);
    vb->unlock();

    // With the other direction u and v swap roles. The camera is announced again before reading,
    // and the buffer is locked anew because the earlier pointer ended with its unlock.
    chain.setTextureCoordDirection(BillboardChain::TCD_V);
    chain._notifyCurrentCamera(camera);
    v = static_cast<const V*>(vb->lock(HardwareBuffer::LOCK_READ_ONLY));
    EXPECT_EQ(v[2].u, 0.25f);
    EXPECT_EQ(v[2].v, 2);
    vb->unlock();

    // Bounds grow by the full width around every element.
    EXPECT_EQ(chain.getBoundingBox().getMinimum(), Vector3(-2, -2, -2));
    EXPECT_EQ(chain.getBoundingBox().getMaximum(), Vector3(22, 2, 2));
}

TEST_F(ChainTest, OnlyChainsOfTwoOrMoreElementsAreDrawn) {
    BillboardChain* chain = sm->createBillboardChain("drawn");
    EXPECT_EQ(chain->getMaxChainElements(), 20u);
    sm->getRootSceneNode()->attachObject(chain);
    // The elements lie around the origin. A chain out of view could be culled, and the empty
    // results below would then prove nothing about its element count.
    camera->lookAt(Vector3::ZERO);
    // Clears the journal and records during one viewport update only, so each call returns the
    // draws of that update alone.
    auto draws = [this] {
        control->clearJournal();
        control->setRecording(true);
        viewport->update();
        control->setRecording(false);
        return calls("_render");
    };
    EXPECT_TRUE(draws().empty());
    chain->addChainElement(0, Element(Vector3(0, 0, 0), 5, 0, ColourValue::White));
    EXPECT_TRUE(draws().empty()) << "one element makes no quad";
    chain->addChainElement(0, Element(Vector3(10, 0, 0), 5, 1, ColourValue::White));
    std::vector<std::string> d = draws();
    ASSERT_EQ(d.size(), 1u);
    // Two elements make one quad, which takes 6 indices.
    EXPECT_NE(d[0].find(" 6"), std::string::npos) << d[0];
    sm->destroyBillboardChain(chain);
    EXPECT_FALSE(sm->hasBillboardChain("drawn"));
    // Keeps a copy of the name, because the trail no longer exists when it is looked up the second
    // time.
    const String trailName = sm->createRibbonTrail()->getName();
    EXPECT_TRUE(sm->hasRibbonTrail(trailName));
    sm->destroyAllRibbonTrails();
    EXPECT_FALSE(sm->hasRibbonTrail(trailName));
}

TEST_F(ChainTest, ChainsWithoutColoursOrTextureCoordinatesAreReported) {
    BillboardChain chain("bare", 4, 1, false, false);
    chain.addChainElement(0, Element(Vector3(0, 0, 0), 5, 0, ColourValue::White));
    chain.addChainElement(0, Element(Vector3(1, 0, 0), 5, 0, ColourValue::White));
    chain._notifyCurrentCamera(camera);
    // The second call is deliberate: the error must be logged once, not on each camera
    // notification.
    chain._notifyCurrentCamera(camera);
    size_t reports = 0;
    for (const auto& e : log.entries)
        if (e.message.find("Error - BillboardChain 'bare' is using neither texture coordinates") == 0) ++reports;
    EXPECT_EQ(reports, 1u);
}

TEST_F(ChainTest, LargeChainsUseWideIndices) {
    // 40000 elements need 80000 vertices, more than a 16-bit index can address.
    BillboardChain chain("long", 40000);
    chain.addChainElement(0, Element(Vector3(0, 0, 0), 5, 0, ColourValue::White));
    chain.addChainElement(0, Element(Vector3(1, 0, 0), 5, 0, ColourValue::White));
    chain._notifyCurrentCamera(camera);
    chain._updateRenderQueue(sm->getRenderQueue());
    RenderOperation op;
    chain.getRenderOperation(op);
    EXPECT_EQ(op.indexData->indexBuffer->getType(), HardwareIndexBuffer::INDEX_32BIT);
    const uint32* idx = static_cast<const uint32*>(op.indexData->indexBuffer->lock(HardwareBuffer::LOCK_READ_ONLY));
    EXPECT_EQ(idx[0], 79996u); // the newest element sits in the second-last slot
    EXPECT_EQ(idx[2], 79998u);
    op.indexData->indexBuffer->unlock();
}

// ---- ribbon trails ----------------------------------------------------------------------------

TEST_F(ChainTest, TrailAddsElementsOneElementLengthApartAlongThePath) {
    RibbonTrail trail("trail", 20, 1); // length 100: elements 5 apart
    sm->getRootSceneNode()->attachObject(&trail);
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("mover");
    trail.addNode(node);
    EXPECT_EQ(trail.getChainIndexForNode(node), 0u);
    // A new node starts with two elements: the head, which follows the node, and a second one from
    // which the head's distance is measured.
    EXPECT_EQ(trail.getNumChainElements(0), 2u);

    // Distance counts from the second element, not from the last head position. At x = 18 the
    // second is at 5, so elements are placed at 10 and 15 and the head takes the remaining 3.
    const std::vector<std::vector<Vector3>> expected = {
        {{3, 0, 0}, {0, 0, 0}},                                               // under one length: the head moves
        {{6, 0, 0}, {5, 0, 0}, {0, 0, 0}},                                    // one element added
        {{18, 0, 0}, {15, 0, 0}, {10, 0, 0}, {5, 0, 0}, {0, 0, 0}},           // a jump of 12 adds two
        {{18, 3, 0}, {15, 0, 0}, {10, 0, 0}, {5, 0, 0}, {0, 0, 0}},           // 4.24 from the second: moves
    };
    const Vector3 path[] = {{3, 0, 0}, {6, 0, 0}, {18, 0, 0}, {18, 3, 0}};
    for (size_t step = 0; step < 4; ++step) {
        node->setPosition(path[step]);
        updateGraph();
        const std::vector<Vector3> got = positions(trail);
        ASSERT_EQ(got.size(), expected[step].size()) << "step " << step;
        for (size_t i = 0; i < got.size(); ++i) expectNear(got[i], expected[step][i], "step " + std::to_string(step));
    }
    EXPECT_THROW(trail.getChainIndexForNode(sm->getRootSceneNode()), ItemIdentityException);
    trail.removeNode(node);
    EXPECT_EQ(node->getListener(), nullptr);
    EXPECT_EQ(trail.getNumChainElements(0), 0u);
    // The trail is a local object and the root node outlives it, so it is detached before it goes
    // out of scope.
    sm->getRootSceneNode()->detachObject(&trail);
}

TEST_F(ChainTest, TrailFollowsInItsOwnNodeSpaceAndKeepsItsLengthWhenFull) {
    RibbonTrail trail("local", 4, 1);
    trail.setTrailLength(20); // elements 5 apart, four of them
    SceneNode* holder = sm->getRootSceneNode()->createChildSceneNode("holder", Vector3(100, 0, 0));
    holder->attachObject(&trail);
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("mover", Vector3(100, 0, 0));
    updateGraph();
    trail.addNode(node);
    // Elements are stored in the space of the node the trail hangs from: mover and holder are both
    // at x = 100, which gives zero.
    expectNear(trail.getChainElement(0, 0).position, Vector3::ZERO, "node space");

    // Stops 2 past a multiple of 5, so that the head and the last placed element differ.
    for (int x = 1; x <= 32; ++x) {
        node->setPosition(Real(100 + x), 0, 0);
        updateGraph();
    }
    const std::vector<Vector3> got = positions(trail);
    // At full size the tail slides forward from 20 by the 2 units the head has moved past 30, so
    // head and tail stay 10 apart: 32 to 22.
    ASSERT_EQ(got.size(), 4u);
    expectNear(got[0], Vector3(32, 0, 0), "head");
    expectNear(got[1], Vector3(30, 0, 0), "placed one length on");
    expectNear(got[2], Vector3(25, 0, 0), "one length back");
    // The tail is pulled in by what the head gained, so the visible trail keeps its length.
    expectNear(got[3], Vector3(22, 0, 0), "tail");
    sm->getRootSceneNode()->removeChild(node);
    holder->detachObject(&trail);
}

TEST_F(ChainTest, TrailWidthAndColourChangePerSecond) {
    RibbonTrail trail("fading", 10, 1);
    trail.setInitialWidth(0, 10);
    trail.setWidthChange(0, 5);
    trail.setColourChange(0, 0.5, 0, 0.25, 0);
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("mover");
    trail.addNode(node);
    for (int x = 1; x <= 3; ++x) {
        // Ten elements over the default length of 100 are 10 apart, so each move covers one
        // element length.
        node->setPosition(Real(x) * 10, 0, 0);
        updateGraph();
    }
    ASSERT_GE(trail.getNumChainElements(0), 3u);
    // Counted while both changes are set, so the total includes the trail's own controller.
    const size_t controllers = ControllerManager::getSingleton().getControllers().size();

    // The fade controller runs on the frame time: frames of one second each. Whether the very
    // first frame advances controllers is the controller manager's business: compare two later ones.
    ControllerManager::getSingleton().setFrameDelay(1);
    root->renderOneFrame();
    const size_t n = trail.getNumChainElements(0);
    std::vector<Element> before;
    for (size_t i = 0; i < n; ++i) before.push_back(trail.getChainElement(0, i));
    // At least one second's worth of width must be left, or the clamp at zero would make the
    // measured loss smaller than 5.
    ASSERT_GE(before[1].width, 5);
    root->renderOneFrame();
    EXPECT_EQ(trail.getChainElement(0, 0).width, 10) << "the head keeps its width";
    // Starts at 1 because the head is exempt from fading.
    for (size_t i = 1; i < n; ++i) {
        const Element& e = trail.getChainElement(0, i);
        EXPECT_FLOAT_EQ(before[i].width - e.width, 5) << i;
        EXPECT_FLOAT_EQ(before[i].colour.r - e.colour.r, 0.5f) << i;
        EXPECT_FLOAT_EQ(before[i].colour.b - e.colour.b, 0.25f) << i;
        EXPECT_FLOAT_EQ(e.colour.a, 1) << i;
    }
    // Calls the update directly with three seconds: 3 x 5 = 15 exceeds the initial width of 10,
    // and 3 x 0.5 exceeds a full red channel, so both reach the clamp.
    trail._timeUpdate(3);
    EXPECT_EQ(trail.getChainElement(0, 1).width, 0) << "never below zero";
    EXPECT_EQ(trail.getChainElement(0, 1).colour.r, 0);

    // The colour change is still set, so the controller has to stay until that is zero as well.
    trail.setWidthChange(0, 0);
    EXPECT_EQ(ControllerManager::getSingleton().getControllers().size(), controllers);
    trail.setColourChange(0, ColourValue::ZERO);
    EXPECT_EQ(ControllerManager::getSingleton().getControllers().size(), controllers - 1)
        << "no change left: the controller goes";
    EXPECT_THROW(trail.setWidthChange(1, 1), InvalidParametersException);
    EXPECT_THROW(trail.getInitialColour(1), InvalidParametersException);
    trail.removeNode(node);
}

TEST_F(ChainTest, TrailChainsAreHandedOutLowestFirst) {
    RibbonTrail trail("three", 10, 2);
    SceneNode* a = sm->getRootSceneNode()->createChildSceneNode("a");
    SceneNode* b = sm->getRootSceneNode()->createChildSceneNode("b");
    SceneNode* c = sm->getRootSceneNode()->createChildSceneNode("c");
    trail.addNode(a);
    trail.addNode(b);
    EXPECT_EQ(trail.getChainIndexForNode(b), 1u);
    // Both chains are taken by a and b. For the same reason the count cannot shrink to 1 while two
    // nodes are tracked.
    EXPECT_THROW(trail.addNode(c), InvalidParametersException);
    EXPECT_THROW(trail.setNumberOfChains(1), InvalidParametersException);
    trail.removeNode(a);
    trail.addNode(c);
    EXPECT_EQ(trail.getChainIndexForNode(c), 0u);

    // This trail has a free chain, so the refusal can only come from b, whose listener is already
    // the first trail.
    RibbonTrail other("other", 10, 1);
    EXPECT_THROW(other.addNode(b), InvalidParametersException) << "b already has a listener";

    // Growing keeps the existing assignments: c stays on chain 0 and b on 1, so a gets 2.
    trail.setNumberOfChains(4);
    trail.addNode(a);
    EXPECT_EQ(trail.getChainIndexForNode(a), 2u);
    // Destroying a tracked node lets the trail forget it.
    sm->destroySceneNode(c);
    EXPECT_EQ(trail.getNumChainElements(0), 0u);
    trail.addNode(sm->getRootSceneNode()->createChildSceneNode("d"));
    // Chains 0 and 3 are both free here, and the lower one is chosen.
    EXPECT_EQ(trail.getChainIndexForNode(sm->getSceneNode("d")), 0u);
    trail.removeNode(a);
    trail.removeNode(b);
    trail.removeNode(sm->getSceneNode("d"));
}

TEST_F(ChainTest, TrailUpdatesStayBoundedOnDegenerateInput) {
    RibbonTrail trail("wild", 20, 1);
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("mover");
    trail.addNode(node);

    // A teleport: only the last ring's worth of elements can survive, and only those are made.
    node->setPosition(1e7, 0, 0);
    // At 5 apart the jump would call for two million elements, of which the ring can keep 20.
    updateGraph();
    std::vector<Vector3> got = positions(trail);
    ASSERT_EQ(got.size(), 20u);
    EXPECT_EQ(got[0].x, Real(1e7));
    // Single-precision values near 1e7 are 1 apart, hence the wide tolerance.
    EXPECT_NEAR(got[1].x - got[2].x, 5, 0.5);

    // Without an element length only the head follows.
    trail.setTrailLength(0);
    node->setPosition(0, 50, 0);
    updateGraph();
    expectNear(trail.getChainElement(0, 0).position, Vector3(0, 50, 0), "zero length");

    // A chain emptied by hand starts again at the node; a position that is not finite is ignored.
    trail.setTrailLength(100);
    while (trail.getNumChainElements(0) > 1) trail.removeChainElement(0);
    // The loop above drops the oldest elements and leaves one, too few to measure a distance from.
    // The update must bring the chain back to two.
    node->setPosition(0, 60, 0);
    updateGraph();
    EXPECT_EQ(trail.getNumChainElements(0), 2u);
    node->setPosition(std::numeric_limits<Real>::quiet_NaN(), 0, 0);
    updateGraph();
    expectNear(trail.getChainElement(0, 0).position, Vector3(0, 60, 0), "NaN ignored");
    trail.removeNode(node);
}

TEST_F(ChainTest, DestroyedTrailLeavesNoListenerOrController) {
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("mover");
    // Taken before the trail exists, as the baseline for both controller checks below.
    const size_t controllers = ControllerManager::getSingleton().getControllers().size();
    {
        // Creation by type name takes its options as strings, which are parsed into the ring size
        // and the number of chains.
        NameValuePairList params{{"maxElements", "8"}, {"numberOfChains", "2"}};
        auto* trail = static_cast<RibbonTrail*>(sm->createMovableObject("gone", "RibbonTrail", &params));
        EXPECT_EQ(trail->getMaxChainElements(), 8u);
        EXPECT_EQ(trail->getNumberOfChains(), 2u);
        trail->addNode(node);
        trail->setWidthChange(0, 1);
        EXPECT_EQ(ControllerManager::getSingleton().getControllers().size(), controllers + 1);
        // Destroyed while it still tracks the node and has a width change set, so the clean-up
        // rests on the destruction alone.
        sm->destroyMovableObject(trail);
    }
    EXPECT_EQ(node->getListener(), nullptr);
    EXPECT_EQ(ControllerManager::getSingleton().getControllers().size(), controllers);
    // Under the sanitizers a dangling listener or controller would be caught here.
    node->setPosition(10, 0, 0);
    updateGraph();
    ControllerManager::getSingleton().updateAllControllers();
    NameValuePairList zero{{"maxElements", "0"}};
    EXPECT_THROW(sm->createMovableObject("zero", "RibbonTrail", &zero), InvalidParametersException);
}
