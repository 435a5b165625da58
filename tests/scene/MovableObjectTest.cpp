/*
 * Exercises the state a movable object keeps about itself: flags, visibility, parent node, cached
 * world bounds, cached light list and shadow bounds. Objects are built on the stack and attached
 * to scene nodes by hand, so a test drives by direct calls such as _notifyCurrentCamera and
 * _notifyMoved what rendering would otherwise drive. Listener callbacks are read back from a
 * journal whose order is part of the expectation. Visibility masks need a Root with a current
 * scene manager, which a fixture supplies. Declaration order matters throughout, because an
 * object's destructor still reaches its listener and its node.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestObjects.h"
#include "ZorvCamera.h"
#include "ZorvLight.h"
#include "ZorvMath.h"
#include "ZorvQuaternion.h"
#include "ZorvRoot.h"
#include "ZorvSceneNode.h"
#include "ZorvTestSupport.h"

using namespace Zorv;
using ZorvTest::TestMovable;
using ZorvTest::TestSceneManager;

namespace {

/// Writes every call it gets into a journal.
struct RecordingListener : MovableObject::Listener {
    std::vector<std::string> journal;
    // Answer given to objectRendering; false vetoes the object for the camera being asked about.
    bool allowRendering = true;
    // Borrowed pointer: the test that sets it keeps the list alive for as long as the listener is
    // installed.
    const LightList* lights = nullptr;

    void objectDestroyed(MovableObject* o) override { journal.push_back("destroyed " + o->getName()); }
    void objectAttached(MovableObject* o) override { journal.push_back("attached " + o->getName()); }
    void objectDetached(MovableObject* o) override { journal.push_back("detached " + o->getName()); }
    void objectMoved(MovableObject* o) override { journal.push_back("moved " + o->getName()); }
    bool objectRendering(const MovableObject* o, const Camera*) override {
        journal.push_back("rendering " + o->getName());
        return allowRendering;
    }
    const LightList* objectQueryLights(const MovableObject*) override { return lights; }
};

TEST(MovableObjectTest, QueryAndVisibilityFlagArithmetic) {
    struct Case {
        const char* op;
        uint32 start, arg, expected;
    };
    // Flags combine as bits, not as numbers: adding 0x100 to 0x101 leaves 0x101, and removing
    // 0x110 from 0x1111 clears two bits to give 0x1001. Removing nothing and removing everything
    // are the two edges.
    const Case cases[] = {
        {"set", 0xFFFFFFFF, 0x0000F00F, 0x0000F00F},
        {"add", 0x00000101, 0x00001010, 0x00001111},
        {"add", 0x00000101, 0x00000100, 0x00000101},
        {"remove", 0x00001111, 0x00000110, 0x00001001},
        {"remove", 0x00001111, 0x00000000, 0x00001111},
        {"remove", 0x00001111, 0xFFFFFFFF, 0x00000000},
    };
    for (const Case& c : cases) {
        TestMovable m;
        // Query and visibility flags go through the same steps from the same start value, so one
        // table covers both sets of methods.
        m.setQueryFlags(c.start);
        m.setVisibilityFlags(c.start);
        std::string op = c.op;
        if (op == "set") {
            m.setQueryFlags(c.arg);
            m.setVisibilityFlags(c.arg);
        } else if (op == "add") {
            m.addQueryFlags(c.arg);
            m.addVisibilityFlags(c.arg);
        } else {
            m.removeQueryFlags(c.arg);
            m.removeVisibilityFlags(c.arg);
        }
        EXPECT_EQ(m.getQueryFlags(), c.expected) << op << " " << std::hex << c.arg;
        EXPECT_EQ(m.getVisibilityFlags(), c.expected) << op << " " << std::hex << c.arg;
    }
}

TEST(MovableObjectTest, NewObjectsTakeTheDefaultFlagsOfTheirTime) {
    TestMovable before("before");
    EXPECT_EQ(before.getQueryFlags(), 0xFFFFFFFFu);
    EXPECT_EQ(before.getVisibilityFlags(), 0xFFFFFFFFu);

    // The defaults are static and shared by all tests in the process. They are put back as soon as
    // the second object exists, so that objects built later start with all bits set again.
    MovableObject::setDefaultQueryFlags(0x5);
    MovableObject::setDefaultVisibilityFlags(0xA);
    TestMovable after("after");
    MovableObject::setDefaultQueryFlags(0xFFFFFFFF);
    MovableObject::setDefaultVisibilityFlags(0xFFFFFFFF);

    EXPECT_EQ(after.getQueryFlags(), 0x5u);
    EXPECT_EQ(after.getVisibilityFlags(), 0xAu);
    EXPECT_EQ(before.getQueryFlags(), 0xFFFFFFFFu) << "existing objects keep their flags";
}

TEST(MovableObjectTest, TypeFlagsComeFromTheCreator) {
    // createInstance is inherited and calls createInstanceImpl for the bare object. The creator
    // and manager checked below are filled in by the base class, since nothing here sets them.
    struct Factory : MovableObjectFactory {
        const String& getType() const override {
            // Static because getType returns a reference, which must stay valid after the call.
            static const String t = "TestMovable";
            return t;
        }
        void destroyInstance(MovableObject* o) override { delete o; }
        MovableObject* createInstanceImpl(const String& name, const NameValuePairList*) override {
            return new TestMovable(name);
        }
    } factory;
    factory._notifyTypeFlags(0x100);
    TestSceneManager sm;
    MovableObject* made = factory.createInstance("made", &sm);
    EXPECT_EQ(made->_getCreator(), &factory);
    EXPECT_EQ(made->_getManager(), &sm);
    EXPECT_EQ(made->getTypeFlags(), 0x100u);
    // The factory deletes what it made, so the object must not be touched after this line.
    factory.destroyInstance(made);

    // Built without a factory, an object has no creator to ask and reports all type bits.
    TestMovable orphan;
    EXPECT_EQ(orphan.getTypeFlags(), 0xFFFFFFFFu);
}

// The scene manager being rendered (Root's current one) filters objects by its visibility mask.
class MovableVisibilityTest : public ::testing::Test {
protected:
    // The files handed to Root lie in the temporary directory. This works because dir is declared
    // before root: it is constructed first and removed last, after Root and the scene manager are
    // gone.
    MovableVisibilityTest() : root("", dir.file("zorv.cfg"), dir.file("root.log")) {}

    ZorvTest::TempDir dir{"movable"};
    Root root;
    TestSceneManager sm;
};

TEST_F(MovableVisibilityTest, VisibilityFlagsAreMatchedAgainstTheCurrentSceneMask) {
    struct Case {
        uint32 objectFlags, sceneMask;
        bool visible;
    };
    // Visible means that the two values share at least one bit: 0x1 & 0x3 is 0x1, while 0x4 & 0x3
    // is 0. A zero mask hides even an object with all bits set, and the last row covers the top
    // bit.
    const Case cases[] = {
        {0x1, 0x3, true}, {0x4, 0x3, false}, {0xFFFFFFFF, 0x0, false}, {0x80000000, 0x80000000, true},
    };
    for (const Case& c : cases) {
        TestMovable m;
        m.setVisibilityFlags(c.objectFlags);
        sm.setVisibilityMask(c.sceneMask);

        // Must come before the push, while no scene manager is current.
        EXPECT_TRUE(m.isVisible()) << "without a current scene manager no mask applies";
        root._pushCurrentSceneManager(&sm);
        EXPECT_EQ(m.isVisible(), c.visible) << std::hex << c.objectFlags << " against " << c.sceneMask;
        // Balances the push, so the next case starts again without a current scene manager.
        root._popCurrentSceneManager(&sm);
    }
}

TEST_F(MovableVisibilityTest, HiddenOrVetoedObjectsAreNotVisible) {
    RecordingListener listener; // outlives the object, which reports its destruction
    TestMovable m;
    root._pushCurrentSceneManager(&sm);
    EXPECT_TRUE(m.isVisible());

    m.setVisible(false);
    EXPECT_FALSE(m.isVisible());
    EXPECT_FALSE(m.getVisible());
    m.setVisible(true);

    listener.allowRendering = false;
    m.setListener(&listener);
    // This call puts the question to the listener, and isVisible then reflects the answer.
    // Changing allowRendering therefore needs another notification before it shows.
    m._notifyCurrentCamera(nullptr);
    EXPECT_FALSE(m.isVisible());
    EXPECT_TRUE(m.getVisible()) << "a veto does not change the visible flag";

    listener.allowRendering = true;
    m._notifyCurrentCamera(nullptr);
    EXPECT_TRUE(m.isVisible()) << "the veto is asked again for every camera";
    // Two notifications give two entries, so reading isVisible adds none. The name "m" is what a
    // default-built TestMovable carries.
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"rendering m", "rendering m"}));
    root._popCurrentSceneManager(&sm);
    m.setListener(nullptr);
}

TEST(MovableObjectTest, RenderingDistanceCountsTheScaledRadius) {
    TestSceneManager sm;
    SceneNode node(&sm, "node");
    Camera cam("cam", &sm);
    TestMovable m("m", AxisAlignedBox(-1, -1, -1, 1, 1, 1), 2);
    // The limit is compared with the distance less the scaled radius. With limit 10 and radius 2 *
    // 3 = 6 the object disappears beyond 16, and 16.0 itself is still visible.
    node.setScale(1, 3, 1); // radius 2 counts as 6
    node.attachObject(&m);
    m.setRenderingDistance(10);
    EXPECT_FLOAT_EQ(m.getRenderingDistance(), 10);

    struct Case {
        Real distance;
        bool visible;
    };
    const Case cases[] = {{15.9f, true}, {16.0f, true}, {16.1f, false}, {100, false}};
    for (const Case& c : cases) {
        // The camera stays at the origin, so the node's offset along z is the whole distance.
        node.setPosition(0, 0, -c.distance);
        // The distance is judged during this notification, so it has to follow the move and
        // precede isVisible.
        m._notifyCurrentCamera(&cam);
        EXPECT_EQ(m.isVisible(), c.visible) << "at " << c.distance;
    }

    // The node is still at distance 100 from the last case, where the limit would hide the object.
    cam.setUseRenderingDistance(false);
    m._notifyCurrentCamera(&cam);
    EXPECT_TRUE(m.isVisible()) << "cameras may ignore rendering distances";
    cam.setUseRenderingDistance(true);

    m.setRenderingDistance(0);
    m._notifyCurrentCamera(&cam);
    EXPECT_TRUE(m.isVisible()) << "0 means no limit";
    node.detachObject(&m);
}

TEST(MovableObjectTest, ListenerHearsAttachMoveDetachAndDestruction) {
    TestSceneManager sm;
    SceneNode node(&sm, "node");
    RecordingListener listener;
    {
        // The inner scope ends the object's life before the node and the listener, so both can be
        // inspected afterwards.
        TestMovable m("m");
        m.setListener(&listener);
        node.attachObject(&m);
        EXPECT_TRUE(m.isAttached());
        EXPECT_EQ(m.getParentNode(), &node);
        EXPECT_EQ(m.getParentSceneNode(), &node);

        m._notifyMoved();
        node.detachObject(&m);
        EXPECT_FALSE(m.isAttached());
        m._notifyAttached(nullptr); // detaching again changes nothing: no second call
        node.attachObject(&m);
    } // destroyed while attached
    // The destructor reports the destruction first and the detachment second. The first four
    // entries come from the explicit calls above; the redundant _notifyAttached(nullptr) leaves no
    // trace.
    EXPECT_EQ(listener.journal, (std::vector<std::string>{"attached m", "moved m", "detached m", "attached m",
                                                          "destroyed m", "detached m"}));
    EXPECT_EQ(node.numAttachedObjects(), 0u) << "a destroyed object takes itself off its node";
}

TEST(MovableObjectTest, IsInSceneFollowsTheParentNode) {
    TestSceneManager sm;
    SceneNode node(&sm, "node");
    TestMovable m;
    EXPECT_FALSE(m.isInScene());
    node.attachObject(&m);
    EXPECT_FALSE(m.isInScene());
    // Being attached is not enough: the node hangs under no root, so its in-scene flag is set by
    // hand here.
    node.setInSceneGraph(true);
    EXPECT_TRUE(m.isInScene());
    node.detachObject(&m);
}

TEST(MovableObjectTest, WorldBoundsFollowTheParentTransform) {
    TestSceneManager sm;
    SceneNode node(&sm, "node");
    TestMovable m("m", AxisAlignedBox(-1, -2, -3, 1, 2, 3), 4);

    // Detached: the local bounds with an identity transform.
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(-1, -2, -3, 1, 2, 3));
    EXPECT_FLOAT_EQ(m.getWorldBoundingSphere(true).getRadius(), 4);

    node.setPosition(10, 20, 30);
    node.setScale(2, 1, 3);
    node.setOrientation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z)); // x -> y, y -> -x
    node.attachObject(&m);

    // Passing true derives the box from the parent's transform. The centre (10, 20, 30) less and
    // plus (2, 2, 9) gives the corners (8, 18, 21) and (12, 22, 39); the tolerance absorbs
    // rounding from the rotation.
    const AxisAlignedBox& box = m.getWorldBoundingBox(true);
    // Scaled half-extents (2, 2, 9), turned a quarter about z: (2, 2, 9), centred on the node.
    EXPECT_TRUE(box.getMinimum().positionEquals(Vector3(8, 18, 21), 1e-4f)) << box;
    EXPECT_TRUE(box.getMaximum().positionEquals(Vector3(12, 22, 39), 1e-4f)) << box;

    const Sphere& sphere = m.getWorldBoundingSphere(true);
    // A sphere cannot stretch unevenly, so the largest of the scales 2, 1 and 3 is used: 4 * 3 =
    // 12.
    EXPECT_FLOAT_EQ(sphere.getRadius(), 12) << "radius times the largest scale component";
    EXPECT_EQ(sphere.getCenter(), Vector3(10, 20, 30));

    node.setPosition(0, 0, 0);
    // With false the stored sphere is returned as it was, even though the node has since moved to
    // the origin.
    EXPECT_EQ(m.getWorldBoundingSphere(false).getCenter(), Vector3(10, 20, 30)) << "not derived: the cached value";

    // A null box has to stay null through the transform instead of becoming a box around the node.
    TestMovable empty("empty", AxisAlignedBox(), 0);
    node.attachObject(&empty);
    EXPECT_TRUE(empty.getWorldBoundingBox(true).isNull());
    node.detachAllObjects();
}

TEST(MovableObjectTest, LightListIsCachedUntilTheSceneOrThePlacementChanges) {
    TestSceneManager sm;
    SceneNode node(&sm, "node");
    TestMovable m("m", AxisAlignedBox(-1, -1, -1, 1, 1, 1), 1);
    Light nearLight("near"), farLight("far");
    nearLight.setPosition(3, 0, 0);
    // The first argument is the range. An object of radius 1 at the origin is reached by the light
    // at distance 3, but not by the one at 100.
    nearLight.setAttenuation(5, 1, 0, 0);
    farLight.setPosition(100, 0, 0);
    farLight.setAttenuation(5, 1, 0, 0);

    LightList inFrustum;
    inFrustum.push_back(&farLight);
    inFrustum.push_back(&nearLight);
    // These are the candidates the object picks from; being listed does not put a light in its
    // result.
    sm._setLightsAffectingFrustum(inFrustum);

    EXPECT_TRUE(m.queryLights().empty()) << "detached objects have no lights";

    node.attachObject(&m);
    ASSERT_EQ(m.queryLights().size(), 1u);
    EXPECT_EQ(m.queryLights()[0], &nearLight);

    // The scene changes behind the object's back: the cache holds until the counter moves.
    farLight.setPosition(4, 0, 0);
    // At distance 4 the second light is now within range, but the stored list is still returned
    // because the manager's counter has not moved.
    EXPECT_EQ(m.queryLights().size(), 1u);
    sm._notifyLightsDirty();
    EXPECT_EQ(m.queryLights().size(), 2u);

    // Moving the object invalidates its list too.
    farLight.setPosition(100, 0, 0);
    m._notifyMoved();
    EXPECT_EQ(m.queryLights().size(), 1u);

    nearLight.setLightMask(0x2);
    m.setLightMask(0x1);
    // 0x2 & 0x1 is 0, so a light within range is dropped all the same.
    EXPECT_TRUE(m.queryLights().empty()) << "light masks must share a bit";

    RecordingListener listener;
    LightList chosen;
    chosen.push_back(&farLight);
    listener.lights = &chosen;
    m.setListener(&listener);
    // The addresses are compared: the listener's own list is handed through, although its light at
    // distance 100 is out of range.
    EXPECT_EQ(&m.queryLights(), &chosen) << "a listener's list wins";
    // Needed before the end of the test: the listener is declared after the object and so is
    // destroyed first, while the object's destructor would still call it.
    m.setListener(nullptr);
    node.detachObject(&m);
}

// The world box is kept between frames; it must follow every input it comes from.
TEST(MovableObjectTest, WorldBoxIsDerivedAgainWhenTheNodeTheLocalBoxOrTheParentChanges) {
    TestSceneManager sm;
    SceneNode a(&sm, "a"), b(&sm, "b");
    a.setPosition(10, 0, 0);
    b.setPosition(0, 10, 0);
    TestMovable m;
    a.attachObject(&m);
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(9, -1, -1, 11, 1, 1));
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(9, -1, -1, 11, 1, 1)) << "nothing changed";
    a.setPosition(20, 0, 0);
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(19, -1, -1, 21, 1, 1)) << "the node moved";
    // The node stays at x = 20, so half-extent 2 gives 18 to 22 along x.
    m.setBoundingBox(AxisAlignedBox(-2, -2, -2, 2, 2, 2));
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(18, -2, -2, 22, 2, 2)) << "the local box grew";

    // Another node whose transform has been derived as often as the first one's.
    while (b._getDerivedTransformVersion() < a._getDerivedTransformVersion()) {
        // Setting the same position still marks the node as changed, and asking for the derived
        // position then raises its version. Once the versions match, a cache that compared nothing
        // but the version number would return the box of the old parent.
        b.setPosition(0, 10, 0);
        b._getDerivedPosition();
    }
    // Confirms that b had not already overtaken a, in which case the next check would prove less.
    ASSERT_EQ(b._getDerivedTransformVersion(), a._getDerivedTransformVersion());
    a.detachObject(&m);
    b.attachObject(&m);
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(-2, 8, -2, 2, 12, 2)) << "a new parent";
    b.detachObject(&m);
    EXPECT_EQ(m.getWorldBoundingBox(true), AxisAlignedBox(-2, -2, -2, 2, 2, 2)) << "detached: local";
}

TEST(MovableObjectTest, ReceivesShadowsWhenARenderableHasNoTechnique) {
    TestMovable m;
    EXPECT_FALSE(m.getReceivesShadows()) << "nothing to draw, nothing to receive";
    // Built without a material, this renderable has no technique that could refuse shadows, so the
    // answer turns to true.
    m.renderables.emplace_back(new ZorvTest::TestRenderable);
    EXPECT_TRUE(m.getReceivesShadows());
}

TEST(MovableObjectTest, DarkCapBoundsExtrudeTheWorldBoxAwayFromTheLight) {
    TestMovable m("m", AxisAlignedBox(-1, -1, -1, 1, 1, 1), 1);
    // Brings the stored world box up to date, because the dark cap bounds start from it.
    m.getWorldBoundingBox(true);

    Light sun("sun");
    sun.setType(Light::LT_DIRECTIONAL);
    // The direction has length 2, yet a distance of 10 moves the box by 10 and not 20, so the
    // direction's length does not count. The y range -1 to 1 becomes -11 to -9.
    sun.setDirection(0, -2, 0);
    const AxisAlignedBox& dark = m.getDarkCapBounds(sun, 10);
    EXPECT_EQ(dark, AxisAlignedBox(-1, -11, -1, 1, -9, 1)) << "moved along the light";

    Light lamp("lamp");
    lamp.setPosition(0, 10, 0);
    lamp.setAttenuation(100, 1, 0, 0);
    const AxisAlignedBox& pushed = m.getDarkCapBounds(lamp, 0);
    // Detached: no extrusion distance, so the box keeps its place.
    EXPECT_EQ(pushed, AxisAlignedBox(-1, -1, -1, 1, 1, 1));

    TestSceneManager sm;
    SceneNode node(&sm, "node");
    node.attachObject(&m);
    EXPECT_FLOAT_EQ(m.getPointExtrusionDistance(&lamp), 90) << "range minus the distance to the light";
    // The 0 does not hold the box in place for a point light, as the object's own distance of 90
    // is used. Pushed 90 along its ray from (0, 10, 0), the corner (1, 1, 1) ends near (10.9,
    // -87.9, 10.9).
    const AxisAlignedBox& far = m.getDarkCapBounds(lamp, 0);
    EXPECT_LT(far.getMaximum().y, -1.0f) << "every corner pushed down, away from the light above";
    EXPECT_GT(far.getMaximum().x, 1.0f) << "and outwards";
    node.detachObject(&m);

    // An object that supplies no shadow geometry answers with null and an empty iterator, so
    // callers must allow for both.
    EXPECT_FALSE(m.hasEdgeList());
    EXPECT_EQ(m.getEdgeList(), nullptr);
    EXPECT_FALSE(m.getShadowVolumeRenderableIterator(SHADOWS_STENCIL_ADDITIVE, &lamp, nullptr, false, 1)
                     .hasMoreElements());
}

} // namespace
