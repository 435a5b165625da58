/*
 * Checks what a billboard set writes to its buffers, and how it manages its pool, sorting,
 * culling, bounds and materials. Most tests build a set with makeSet(), run frame() to fill the
 * buffer and read it back with vertices(), comparing against positions worked out for a camera at
 * (0, 0, 500). The external data test injects its billboards between beginBillboards() and
 * endBillboards() instead, and the factory test draws through a viewport. The last two tests use
 * no fixture: one builds a set without a render system, the other checks colour packing by itself.
 */
#include "../scene/SceneRenderFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "ZorvBillboardSet.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvPackedColour.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// Must match the set's quad vertex byte for byte, since vertices() copies raw memory into it.
struct QuadVertex {
    float x, y, z;
    uint32 colour;
    float u, v;
    Vector3 pos() const { return Vector3(x, y, z); }
};

class BillboardSetTest : public ZorvTest::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        // Looking down -Z with no rotation: the camera's X and Y are the world's.
        camera->setPosition(0, 0, 500);
        queue = sm->getRenderQueue();
    }
    void TearDown() override {
        // The set belongs to the fixture, not to the scene manager, and is released before the
        // base class tears the scene down.
        set.reset();
        SceneRenderTest::TearDown();
    }

    // Replaces the fixture's set, destroying an earlier one, so a reference from a previous call
    // must not be used afterwards. With external set, billboards are injected by the caller and
    // createBillboard() returns null.
    BillboardSet& makeSet(unsigned int pool = 20, bool external = false) {
        set = std::make_unique<BillboardSet>("set", pool, external);
        return *set;
    }

    /// One frame of the set: camera notification and queueing (which fills the buffer).
    void frame() {
        set->_notifyCurrentCamera(camera);
        set->_updateRenderQueue(queue);
    }

    /// The vertices the last fill wrote.
    std::vector<QuadVertex> vertices() {
        RenderOperation op;
        set->getRenderOperation(op);
        std::vector<QuadVertex> out(op.vertexData ? op.vertexData->vertexCount : 0);
        if (out.empty()) return out;
        HardwareVertexBufferSharedPtr buf = op.vertexData->vertexBufferBinding->getBuffer(0);
        // Guards the copy below: point rendering, for one, uses 16-byte vertices, which this
        // function cannot read.
        EXPECT_EQ(buf->getVertexSize(), sizeof(QuadVertex));
        const void* p = buf->lock(0, out.size() * sizeof(QuadVertex), HardwareBuffer::LOCK_READ_ONLY);
        std::memcpy(out.data(), p, out.size() * sizeof(QuadVertex));
        buf->unlock();
        return out;
    }

    RenderQueue* queue = nullptr;
    std::unique_ptr<BillboardSet> set;
};

void expectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3) << what;
}

// One setup of a set with a single billboard and the four corners it must give. Corner order is
// top left, top right, bottom left, bottom right along the quad's own axes, so a turned quad lists
// its corners in an order that looks odd in world axes.
struct CornerCase {
    const char* name;
    BillboardType type;
    BillboardOrigin origin;
    Real width, height;
    Vector3 commonDirection, commonUp, ownDirection;
    bool accurateFacing;
    Vector3 position;
    Vector3 corners[4]; // offsets from the position, in vertex order
};

// GoogleTest finds this by argument type and prints the name for a failing case instead of the
// bytes of the struct.
void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

// About 35.36: half of a 100 wide quad, split equally over x and z when its X axis is (1, 0,
// 1)/√2.
const Real H = Real(50) / std::sqrt(Real(2));

// Corners worked out by hand from the axes each type uses, camera at (0, 0, 500) looking down -Z.
const CornerCase CORNER_CASES[] = {
    {"PointBottomLeft", BBT_POINT, BBO_BOTTOM_LEFT, 100, 100, Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::ZERO, false,
     Vector3(10, 20, 0), {{0, 100, 0}, {100, 100, 0}, {0, 0, 0}, {100, 0, 0}}},
    {"PointCenter", BBT_POINT, BBO_CENTER, 100, 40, Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::ZERO, false,
     Vector3(0, 0, 0), {{-50, 20, 0}, {50, 20, 0}, {-50, -20, 0}, {50, -20, 0}}},
    {"PointTopRight", BBT_POINT, BBO_TOP_RIGHT, 100, 100, Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::ZERO, false,
     Vector3(0, 0, 0), {{-100, 0, 0}, {0, 0, 0}, {-100, -100, 0}, {0, -100, 0}}},
    {"PointCenterRight", BBT_POINT, BBO_CENTER_RIGHT, 10, 20, Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::ZERO, false,
     Vector3(0, 0, 0), {{-10, 10, 0}, {0, 10, 0}, {-10, -10, 0}, {0, -10, 0}}},
    {"PointTopCenter", BBT_POINT, BBO_TOP_CENTER, 10, 20, Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::ZERO, false,
     Vector3(0, 0, 0), {{-5, 0, 0}, {5, 0, 0}, {-5, -20, 0}, {5, -20, 0}}},
    // Y along +X; X = view direction × Y = (0, -1, 0).
    {"OrientedCommon", BBT_ORIENTED_COMMON, BBO_CENTER, 100, 40, Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::ZERO,
     false, Vector3(0, 0, 0), {{20, 50, 0}, {20, -50, 0}, {-20, 50, 0}, {-20, -50, 0}}},
    // Y along the billboard's -X; X = (0, 1, 0).
    {"OrientedSelf", BBT_ORIENTED_SELF, BBO_CENTER, 100, 40, Vector3::UNIT_Z, Vector3::UNIT_Y,
     Vector3::NEGATIVE_UNIT_X, false, Vector3(0, 0, 0), {{-20, -50, 0}, {-20, 50, 0}, {20, -50, 0}, {20, 50, 0}}},
    // Lying flat: X = up × direction = (-1, 0, 0), Y = direction × X = (0, 0, 1).
    {"PerpendicularCommon", BBT_PERPENDICULAR_COMMON, BBO_CENTER, 100, 40, Vector3::UNIT_Y, Vector3::UNIT_Z,
     Vector3::ZERO, false, Vector3(0, 0, 0), {{50, 0, 20}, {-50, 0, 20}, {50, 0, -20}, {-50, 0, -20}}},
    // Facing +X: X = (0, 0, -1), Y = (0, 1, 0).
    {"PerpendicularSelfTopLeft", BBT_PERPENDICULAR_SELF, BBO_TOP_LEFT, 100, 40, Vector3::UNIT_Z, Vector3::UNIT_Y,
     Vector3::UNIT_X, false, Vector3(0, 0, 0), {{0, 0, 0}, {0, 0, -100}, {0, -40, 0}, {0, -40, -100}}},
    // Off to the side: faces the camera position, X = (1, 0, 1)/√2, Y = (0, 1, 0).
    {"PointAccurateFacing", BBT_POINT, BBO_CENTER, 100, 100, Vector3::UNIT_Z, Vector3::UNIT_Y, Vector3::ZERO, true,
     Vector3(500, 0, 0), {{-H, 50, -H}, {H, 50, H}, {-H, -50, -H}, {H, -50, H}}},
};

class BillboardCornerTest : public BillboardSetTest, public ::testing::WithParamInterface<CornerCase> {};

} // namespace

// Applies one case to a fresh set and compares the written quad with it. Type, origin, size, axes
// and direction are all in place before frame(), because that call fills the buffer.
TEST_P(BillboardCornerTest, CornersFollowTypeAndOrigin) {
    const CornerCase& c = GetParam();
    BillboardSet& s = makeSet();
    s.setBillboardType(c.type);
    s.setBillboardOrigin(c.origin);
    s.setDefaultDimensions(c.width, c.height);
    s.setCommonDirection(c.commonDirection);
    s.setCommonUpVector(c.commonUp);
    s.setUseAccurateFacing(c.accurateFacing);
    Billboard* bb = s.createBillboard(c.position, ColourValue(1, 0, 0, 1));
    ASSERT_NE(bb, nullptr);
    // Matters for the two "self" types; the other cases pass a zero vector.
    bb->setDirection(c.ownDirection);
    frame();

    std::vector<QuadVertex> v = vertices();
    ASSERT_EQ(v.size(), 4u);
    // The origin names the point of the quad that sits on the position: with BBO_BOTTOM_LEFT at
    // (10, 20, 0) and size 100, corner 2 is the position itself and corner 1 is (110, 120, 0).
    for (int k = 0; k < 4; ++k) expectNear(v[k].pos(), c.position + c.corners[k], "corner " + std::to_string(k));
    // Texture coordinates of the full rectangle, colour packed for the render system.
    EXPECT_EQ(v[0].u, 0);
    EXPECT_EQ(v[0].v, 0);
    EXPECT_EQ(v[3].u, 1);
    EXPECT_EQ(v[3].v, 1);
    // The packed layout depends on the render system, so the expected value is converted by it as
    // well.
    uint32 red;
    rs->convertColourValue(ColourValue(1, 0, 0, 1), &red);
    EXPECT_EQ(v[2].colour, red);
}

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Types, BillboardCornerTest, ::testing::ValuesIn(CORNER_CASES),
                         [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

TEST_F(BillboardSetTest, AttachedSetFacesTheCameraInWorldSpace) {
    // The node turns the set; its billboards must still face the camera once transformed.
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("turned");
    node->setPosition(30, 0, 0);
    node->yaw(Degree(90));
    node->setScale(2, 2, 2);
    BillboardSet& s = makeSet();
    node->attachObject(&s);
    // Brings the node's derived transform up to date before the frame, which needs it to turn the
    // camera's axes into the node's space.
    sm->getRootSceneNode()->_update(true, false);
    s.createBillboard(Vector3::ZERO);
    frame();

    std::vector<QuadVertex> v = vertices();
    ASSERT_EQ(v.size(), 4u);
    // The vertices are stored in the set's own space, so they go through the world matrix before
    // the comparison. The default size is 100 by 100; half of it doubled by the scale gives the
    // 100 in the corners, around the node at x = 30.
    Matrix4 world;
    s.getWorldTransforms(&world);
    const Vector3 expected[4] = {{-100, 100, 0}, {100, 100, 0}, {-100, -100, 0}, {100, -100, 0}};
    for (int k = 0; k < 4; ++k) expectNear(world * v[k].pos(), Vector3(30, 0, 0) + expected[k], "corner");
    // The fixture destroys the set later, so the node must not keep hold of it.
    node->detachObject(&s);
}

TEST_F(BillboardSetTest, RotationTurnsCornersOrTextureCoordinates) {
    BillboardSet& s = makeSet();
    Billboard* bb = s.createBillboard(Vector3::ZERO);
    bb->setRotation(Degree(90));

    // The corners stay and the coordinates move on by one corner: the top left vertex takes (1,
    // 0), normally the top right's, and the top right takes (1, 1).
    s.setBillboardRotationType(BBR_TEXCOORD);
    frame();
    std::vector<QuadVertex> v = vertices();
    ASSERT_EQ(v.size(), 4u);
    expectNear(v[0].pos(), Vector3(-50, 50, 0), "texcoord rotation keeps the corner");
    EXPECT_NEAR(v[0].u, 1, 1e-5);
    EXPECT_NEAR(v[0].v, 0, 1e-5);
    EXPECT_NEAR(v[1].u, 1, 1e-5);
    EXPECT_NEAR(v[1].v, 1, 1e-5);

    s.setBillboardRotationType(BBR_VERTEX);
    // The set refills its buffer on every frame by default, so the new rotation type shows without
    // further notice.
    frame();
    v = vertices();
    // A quarter turn about the quad's normal (-Z as wound) moves the top-left corner to the top right.
    expectNear(v[0].pos(), Vector3(50, 50, 0), "vertex rotation");
    expectNear(v[3].pos(), Vector3(-50, -50, 0), "vertex rotation");
    EXPECT_EQ(v[0].u, 0);
    EXPECT_EQ(v[0].v, 0);
}

TEST_F(BillboardSetTest, OwnSizesAndTextureEntries) {
    BillboardSet& s = makeSet();
    s.setBillboardType(BBT_ORIENTED_SELF);
    // Two rows of four entries, each 0.25 wide and 0.5 high, counted along the rows. Entry 5 is 1
    // * 4 + 1, row 1 and column 1, so it covers u 0.25 to 0.5 and v 0.5 to 1.
    s.setTextureStacksAndSlices(2, 4);
    Billboard* a = s.createBillboard(Vector3::ZERO);
    // With Y up, X is view direction × Y = (1, 0, 0), so the quad stands upright and its corners
    // are easy to read.
    a->setDirection(Vector3::UNIT_Y);
    a->setTexcoordIndex(5);
    Billboard* b = s.createBillboard(Vector3(200, 0, 0));
    b->setDirection(Vector3::UNIT_Y);
    b->setDimensions(10, 20);
    b->setTexcoordIndex(40); // past the entries: the first one
    b->setColour(ColourValue(2, -1, 0.5f, 1)); // clamped when packed
    frame();

    std::vector<QuadVertex> v = vertices();
    ASSERT_EQ(v.size(), 8u);
    expectNear(v[0].pos(), Vector3(-50, 50, 0), "default size");
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[3].u, 0.5f);
    EXPECT_FLOAT_EQ(v[3].v, 1.0f);
    expectNear(v[4].pos(), Vector3(195, 10, 0), "own size");
    expectNear(v[7].pos(), Vector3(205, -10, 0), "own size");
    // Index 40 is past the eight entries, so entry 0 is used and its far corner is (0.25, 0.5).
    EXPECT_FLOAT_EQ(v[7].u, 0.25f);
    EXPECT_FLOAT_EQ(v[7].v, 0.5f);
    uint32 clamped;
    rs->convertColourValue(ColourValue(2, -1, 0.5f, 1), &clamped);
    EXPECT_EQ(v[5].colour, clamped);

    // Zero stacks and slices still leave one entry, the full rectangle, so there is an entry for
    // index 0 to fall back on.
    uint16 n = 0;
    s.setTextureStacksAndSlices(0, 0);
    const FloatRect* r = s.getTextureCoords(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0], FloatRect(0, 0, 1, 1));
}

TEST_F(BillboardSetTest, SortingOrdersBackToFrontByDirectionOrDistance) {
    BillboardSet& s = makeSet();
    s.setSortingEnabled(true);
    // Nearer along the view direction, but farther from the camera position.
    Billboard* side = s.createBillboard(Vector3(400, 0, 100));
    Billboard* ahead = s.createBillboard(Vector3(0, 0, 0));
    Billboard* near = s.createBillboard(Vector3(0, 0, 300));

    // By depth along the view direction the three are at 400 (side), 500 (ahead) and 200 (near),
    // so the order from the back is ahead, side, near.
    EXPECT_EQ(s._getSortMode(), SM_DIRECTION);
    frame();
    // Sorting reorders the set's own list, so an index may name another billboard after a frame;
    // the pointers stay good.
    EXPECT_EQ(s.getBillboard(0), ahead);
    EXPECT_EQ(s.getBillboard(1), side);
    EXPECT_EQ(s.getBillboard(2), near);

    // By distance from the camera position, side is at √(400² + 400²), about 566, and passes ahead
    // at 500.
    s.setUseAccurateFacing(true);
    EXPECT_EQ(s._getSortMode(), SM_DISTANCE);
    frame();
    EXPECT_EQ(s.getBillboard(0), side);
    EXPECT_EQ(s.getBillboard(1), ahead);
    EXPECT_EQ(s.getBillboard(2), near);
    std::vector<QuadVertex> v = vertices();
    ASSERT_EQ(v.size(), 12u);
    // The sum of two opposite corners is twice the centre whichever way the quad faces, so 800
    // identifies the billboard at x = 400.
    EXPECT_NEAR(v[0].x + v[3].x, 800, 1e-3) << "the buffer follows the sorted order";
}

TEST_F(BillboardSetTest, CullIndividuallySkipsBillboardsOutsideTheFrustum) {
    BillboardSet& s = makeSet();
    s.createBillboard(Vector3(0, 0, 0));
    s.createBillboard(Vector3(5000, 0, 0));
    s.createBillboard(Vector3(0, 0, 800)); // behind the camera
    s.createBillboard(Vector3(0, 10, 0));
    frame();
    // Without individual culling, billboards out of view are written too.
    EXPECT_EQ(s._getNumVisibleBillboards(), 4u);

    s.setCullIndividually(true);
    frame();
    EXPECT_EQ(s._getNumVisibleBillboards(), 2u);
    std::vector<QuadVertex> v = vertices();
    ASSERT_EQ(v.size(), 8u);
    // The fourth billboard, at y = 10, takes the second quad's place with no gap left for the
    // culled ones; its top is 10 + 50 = 60.
    expectNear(v[4].pos(), Vector3(-50, 60, 0), "the survivors are packed in order");
}

TEST_F(BillboardSetTest, PoolGrowthAndLimits) {
    BillboardSet& s = makeSet(2);
    ASSERT_NE(s.createBillboard(Vector3::ZERO), nullptr);
    ASSERT_NE(s.createBillboard(Vector3::ZERO), nullptr);
    ASSERT_NE(s.createBillboard(Vector3::ZERO), nullptr);
    // The third billboard did not fit in a pool of 2, which doubled to 4.
    EXPECT_EQ(s.getPoolSize(), 4u);
    EXPECT_EQ(s.getNumBillboards(), 3);

    // The pool of 4 has one place left: the fourth billboard takes it, and the fifth gets null
    // instead of more room.
    s.setAutoextend(false);
    s.createBillboard(Vector3::ZERO);
    EXPECT_EQ(s.createBillboard(Vector3::ZERO), nullptr);
    // Valid indices run from 0 to 3 here; one past the end throws, both for reading and for
    // removal.
    EXPECT_THROW(s.getBillboard(4), InvalidParametersException);
    EXPECT_THROW(s.removeBillboard(4u), InvalidParametersException);

    Billboard* first = s.getBillboard(0);
    s.removeBillboard(first);
    s.removeBillboard(first); // not active any more: ignored
    EXPECT_EQ(s.getNumBillboards(), 3);
    s.clear();
    EXPECT_EQ(s.getNumBillboards(), 0);

    // Doubling an empty pool would leave it empty, so it grows to 1 instead.
    BillboardSet empty("empty", 0);
    ASSERT_NE(empty.createBillboard(Vector3::ZERO), nullptr);
    EXPECT_EQ(empty.getPoolSize(), 1u);
    // The pool is empty as above, but here creation is refused because the data is external.
    BillboardSet external("external", 0, true);
    EXPECT_EQ(external.createBillboard(Vector3::ZERO), nullptr);
}

TEST_F(BillboardSetTest, WithoutAutoUpdateTheBufferIsRefilledOnlyWhenToldOfAChange) {
    BillboardSet& s = makeSet();
    s.setAutoUpdate(false);
    Billboard* bb = s.createBillboard(Vector3::ZERO);
    frame();
    EXPECT_NEAR(vertices()[0].x, -50, 1e-4);
    // Moving a billboard does not tell the set about it, so the next frame leaves the buffer alone
    // until notifyBillboardDataChanged() is called.
    bb->setPosition(100, 0, 0);
    frame();
    EXPECT_NEAR(vertices()[0].x, -50, 1e-4) << "the static buffer keeps the old fill";
    s.notifyBillboardDataChanged();
    frame();
    EXPECT_NEAR(vertices()[0].x, 50, 1e-4);
    RenderOperation op;
    s.getRenderOperation(op);
    // Without automatic updates the buffer is created as static, which suits data that is seldom
    // refilled.
    EXPECT_EQ(op.vertexData->vertexBufferBinding->getBuffer(0)->getUsage(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
}

TEST_F(BillboardSetTest, BoundsCoverTheBillboardsWithTheLargerDimension) {
    BillboardSet& s = makeSet();
    s.setDefaultDimensions(10, 4);
    s.createBillboard(Vector3(0, 0, 0));
    s.createBillboard(Vector3(30, -20, 5));
    // Creating a billboard extends the box at once. Each position is padded by the full larger
    // default dimension, 10, on every axis and not by half of it: the lowest y is -20 - 10 = -30
    // and the highest x is 30 + 10 = 40.
    EXPECT_EQ(s.getBoundingBox().getMinimum(), Vector3(-10, -30, -10));
    EXPECT_EQ(s.getBoundingBox().getMaximum(), Vector3(40, 10, 15));
    s.getBillboard(1)->setPosition(Vector3(0, 0, 1));
    // Moving a billboard leaves the box as it was, so it is recomputed by hand.
    s._updateBounds();
    EXPECT_EQ(s.getBoundingBox().getMaximum(), Vector3(10, 10, 11));
    // The length of the farthest position, (0, 0, 1); the padding of 10 is not part of it.
    EXPECT_FLOAT_EQ(s.getBoundingRadius(), 1);
    s.clear();
    // After clear() the recomputed box is null, not a box of size zero at the origin.
    s._updateBounds();
    EXPECT_TRUE(s.getBoundingBox().isNull());
}

TEST_F(BillboardSetTest, ExternalDataDropsBillboardsBeyondTheLockedRange) {
    BillboardSet& s = makeSet(10, true);
    // frame() is not used here, so the camera is passed by hand before the first injection.
    s._notifyCurrentCamera(camera);
    Billboard bb;
    // Makes room for two billboards. The other three of the five injected below are ignored, which
    // leaves 2 * 4 = 8 vertices.
    s.beginBillboards(2);
    for (int i = 0; i < 5; ++i) {
        bb.mPosition = Vector3(Real(i), 0, 0);
        s.injectBillboard(bb);
    }
    s.endBillboards();
    EXPECT_EQ(s._getNumVisibleBillboards(), 2u);
    EXPECT_EQ(vertices().size(), 8u);

    // Beyond 16384 quads the indices need 32 bits.
    s.setPoolSize(20000);
    // One quad has four vertices, so 16384 of them use up the 65536 values of a 16-bit index. The
    // pool is enlarged first so that it can hold the whole range.
    s.beginBillboards(20000);
    for (int i = 0; i < 20000; ++i) s.injectBillboard(bb);
    s.endBillboards();
    RenderOperation op;
    s.getRenderOperation(op);
    ASSERT_NE(op.indexData, nullptr);
    EXPECT_EQ(op.indexData->indexBuffer->getType(), HardwareIndexBuffer::INDEX_32BIT);
    EXPECT_EQ(op.indexData->indexCount, 120000u);
    // Skips 19999 quads of six 4-byte indices and maps the 24 bytes of the last one. Its vertices
    // start at 19999 * 4 = 79996 and end at 79999.
    const uint32* idx = static_cast<const uint32*>(
        op.indexData->indexBuffer->lock(6 * 19999 * 4, 24, HardwareBuffer::LOCK_READ_ONLY));
    EXPECT_EQ(idx[0], 79996u);
    EXPECT_EQ(idx[5], 79999u);
    op.indexData->indexBuffer->unlock();
}

TEST_F(BillboardSetTest, PointRenderingWritesOneVertexPerBillboard) {
    BillboardSet& s = makeSet();
    s.setPointRenderingEnabled(true); // the null render system has point sprites
    ASSERT_TRUE(s.isPointRenderingEnabled());
    s.createBillboard(Vector3(1, 2, 3));
    s.createBillboard(Vector3(4, 5, 6));
    frame();
    RenderOperation op;
    s.getRenderOperation(op);
    EXPECT_EQ(op.operationType, RenderOperation::OP_POINT_LIST);
    EXPECT_FALSE(op.useIndexes);
    ASSERT_EQ(op.vertexData->vertexCount, 2u);
    HardwareVertexBufferSharedPtr buf = op.vertexData->vertexBufferBinding->getBuffer(0);
    // A point vertex is four 4-byte values, the first three being the position. The second
    // billboard therefore starts at p[4], and p[6] is its z.
    EXPECT_EQ(buf->getVertexSize(), 16u);
    const float* p = static_cast<const float*>(buf->lock(HardwareBuffer::LOCK_READ_ONLY));
    EXPECT_EQ(p[4], 4);
    EXPECT_EQ(p[6], 6);
    buf->unlock();
}

// Follows a set made by the scene manager from creation to destruction. The scene manager owns it,
// so the fixture's own pointer is not used and s must not be touched after destroyBillboardSet().
TEST_F(BillboardSetTest, SceneDrawsTheSetInOneCallThroughItsFactory) {
    BillboardSet* s = sm->createBillboardSet("through factory", 5);
    EXPECT_EQ(sm->getBillboardSet("through factory"), s);
    EXPECT_EQ(s->getPoolSize(), 5u);
    EXPECT_EQ(s->getTypeFlags(), SceneManager::FX_TYPE_MASK);
    EXPECT_FALSE(s->getCastShadows());
    EXPECT_THROW(s->setMaterialName("no such material"), ItemIdentityException);
    // A null material is not an error: the set falls back to BaseWhite, while an unknown name
    // throws.
    s->setMaterial(MaterialPtr());
    EXPECT_EQ(s->getMaterialName(), "BaseWhite");
    MaterialPtr own = makeMaterial("billboard material");
    s->setMaterialName("billboard material");
    EXPECT_EQ(s->getTechnique(), own->getTechnique(0)) << "drawn with its own material";
    sm->getRootSceneNode()->attachObject(s);
    camera->lookAt(Vector3::ZERO);
    for (int i = 0; i < 3; ++i) s->createBillboard(Vector3(Real(i) * 10, 0, 0));

    // Recording starts after the setup, so the journal holds just the calls of this one update.
    control->clearJournal();
    control->setRecording(true);
    viewport->update();
    control->setRecording(false);
    const std::vector<std::string> draws = calls("_render");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NE(draws[0].find("18"), std::string::npos) << draws[0]; // 3 quads, 6 indices each
    sm->destroyBillboardSet("through factory");
    EXPECT_FALSE(sm->hasBillboardSet("through factory"));
}

// Uses no fixture, so there is no render system to offer point sprites, and the request to enable
// point rendering has no effect.
TEST(BillboardSetWithoutRenderSystem, PointRenderingStaysOffWithoutPointSprites) {
    BillboardSet set("no device", 4);
    set.setPointRenderingEnabled(true);
    EXPECT_FALSE(set.isPointRenderingEnabled());
    EXPECT_EQ(set.getMaterialName(), "BaseWhite") << "the name is kept for when materials exist";
}

TEST(PackedColourTest, PacksLikeTheColourValueInBothLayouts) {
    // The second entry has channels above 1 and below 0, so packing must clamp them just as
    // ColourValue does.
    const ColourValue cases[] = {{1, 0.5f, 0.25f, 0.75f}, {2, -1, 0.3f, 0.5f}, {0.1f, 0.2f, 0.3f, 0.4f},
                                 {0, 0, 0, 0},            {1, 1, 1, 1}};
    for (const ColourValue& c : cases) {
        EXPECT_EQ(packColour(c, VET_COLOUR_ARGB), c.getAsARGB()) << c.r << " " << c.g << " " << c.b << " " << c.a;
        EXPECT_EQ(packColour(c, VET_COLOUR_ABGR), c.getAsABGR()) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
    // A channel that is not a number packs as 0 rather than as whatever the conversion gives.
    const ColourValue nan(std::numeric_limits<Real>::quiet_NaN(), 1, 0, 1);
    // The expected colour has 0 in place of the red channel; the other three must come through
    // unchanged.
    EXPECT_EQ(packColour(nan, VET_COLOUR_ABGR), ColourValue(0, 1, 0, 1).getAsABGR());
}
