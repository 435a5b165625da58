/*
 * Exercises scene nodes through a test scene manager: turning them towards directions and targets,
 * culling and queueing their objects, merging bounding boxes, attaching objects, cascading flags
 * and tracking targets. The culling and bounds tests work in two stages: an update refreshes
 * transforms and boxes, and only then does a search or comparison read them. The movables are
 * locals of the test body, while the nodes belong to a scene manager that outlives them, so the
 * tests detach the objects or destroy their nodes before the body ends. A fresh manager per test
 * keeps node names and orientations from carrying over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestObjects.h"
#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvLight.h"
#include "ZorvMath.h"
#include "ZorvRenderQueue.h"
#include "ZorvSceneNode.h"
#include "ZorvVisibleObjectsBoundsInfo.h"

using namespace Zorv;
using ZorvTest::TestMovable;
using ZorvTest::TestSceneManager;

namespace {

::testing::AssertionResult near(const Vector3& a, const Vector3& b, Real tol = Real(1e-4)) {
    // Gives back an assertion result instead of a bool, so that a failing EXPECT_TRUE prints both
    // vectors.
    if (a.positionEquals(b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b;
}

/// Remembers that the visibility search let it add its renderables.
struct QueuedMovable : TestMovable {
    using TestMovable::TestMovable;
    // Counts calls instead of setting a flag, so that an object visited twice would show up as 2.
    // The override puts nothing into the queue itself.
    int queued = 0;
    void _updateRenderQueue(RenderQueue*) override { ++queued; }
};

/// A second type, so that two attached objects can share a name.
struct OtherMovable : TestMovable {
    using TestMovable::TestMovable;
    // The caller gets a reference, so the string has to outlive the call; the function-local
    // static provides that.
    const String& getMovableType() const override {
        static const String type = "OtherMovable";
        return type;
    }
};

// Checks facing and up together, because facing alone leaves the roll open. For the opposite
// direction, a half turn about X would also face +Z, but it would leave up at −Y instead of the
// expected +Y.
TEST(SceneNodeDirection, SetDirectionCases) {
    struct Case {
        const char* name;
        bool fixedYaw;
        Vector3 direction;
        Vector3 expectedFacing; // derived −Z after the call
        Vector3 expectedUp;     // derived +Y after the call
    };
    // The straight-down rows follow from a quarter turn about X: −Z goes to −Y, and +Y goes to −Z.
    // The same pair is expected with and without the fixed yaw axis.
    const Case cases[] = {
        {"zero leaves the orientation", false, Vector3::ZERO, Vector3::NEGATIVE_UNIT_Z, Vector3::UNIT_Y},
        {"opposite is a half turn about Y", false, Vector3::UNIT_Z, Vector3::UNIT_Z, Vector3::UNIT_Y},
        {"opposite with fixed yaw", true, Vector3::UNIT_Z, Vector3::UNIT_Z, Vector3::UNIT_Y},
        // Along the yaw axis there is no level basis: the node turns the shortest way (a pitch).
        {"straight down with fixed yaw", true, Vector3::NEGATIVE_UNIT_Y, Vector3::NEGATIVE_UNIT_Y,
         Vector3::NEGATIVE_UNIT_Z},
        {"straight up with fixed yaw", true, Vector3::UNIT_Y, Vector3::UNIT_Y, Vector3::UNIT_Z},
        {"straight down, free", false, Vector3::NEGATIVE_UNIT_Y, Vector3::NEGATIVE_UNIT_Y, Vector3::NEGATIVE_UNIT_Z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager and node for each case start from the identity orientation, which the
        // zero-direction case needs: it expects −Z and +Y unchanged.
        TestSceneManager sm;
        SceneNode* node = sm.getRootSceneNode()->createChildSceneNode();
        node->setFixedYawAxis(c.fixedYaw);
        node->setDirection(c.direction, Node::SPACE_WORLD);
        const Quaternion& q = node->_getDerivedOrientation();
        // Checked before the rotated axes, since the rotation formula only keeps lengths for a
        // unit quaternion.
        EXPECT_NEAR(q.Norm(), 1, 1e-5);
        EXPECT_TRUE(near(q * Vector3::NEGATIVE_UNIT_Z, c.expectedFacing));
        EXPECT_TRUE(near(q * Vector3::UNIT_Y, c.expectedUp));
    }
}

// The parent is turned by 1 radian about Y, so a world-space direction has to be converted into
// the parent's space. Without that step the node would end up 1 radian off in yaw.
TEST(SceneNodeDirection, FixedYawNeverRollsAndHonoursTheParentAndLocalDirection) {
    TestSceneManager sm;
    SceneNode* parent = sm.getRootSceneNode()->createChildSceneNode();
    parent->setOrientation(Quaternion(Radian(1), Vector3::UNIT_Y));
    SceneNode* node = parent->createChildSceneNode(Vector3(0, 0, 0));
    node->setFixedYawAxis(true);

    // Normalised because the result is compared with a rotated unit axis: (1, −1, −2) / √6 is
    // about (0.408, −0.408, −0.816).
    const Vector3 dir = Vector3(1, -1, -2).normalisedCopy();
    node->setDirection(dir, Node::SPACE_WORLD);
    const Quaternion& q = node->_getDerivedOrientation();
    EXPECT_TRUE(near(q * Vector3::NEGATIVE_UNIT_Z, dir));
    EXPECT_NEAR((q * Vector3::UNIT_X).y, 0, 1e-5); // the side axis stays level

    // Another local direction: +X points along the target.
    node->setDirection(dir, Node::SPACE_WORLD, Vector3::UNIT_X);
    EXPECT_TRUE(near(node->_getDerivedOrientation() * Vector3::UNIT_X, dir));

    // The node sits at the world origin, so the direction to the target is +X. No local direction
    // is passed, so −Z must face the target again even though the previous call used +X.
    node->lookAt(Vector3(10, 0, 0), Node::SPACE_WORLD);
    EXPECT_TRUE(near(node->_getDerivedOrientation() * Vector3::NEGATIVE_UNIT_Z, Vector3::UNIT_X));
}

// Camera at the origin looking down −Z; near 1, far 1000, 90° field of view.
struct VisibilitySearch : ::testing::Test {
    // Members are initialised in declaration order, so the manager has to come before the camera
    // and root node taken from it.
    TestSceneManager sm;
    Camera* cam = sm.createCamera("cam");
    SceneNode* root = sm.getRootSceneNode();
    VisibleObjectsBoundsInfo bounds;
    // With a 90° field of view and an aspect ratio of 1, the view reaches as far sideways as it is
    // deep: at z = −10 it covers x and y from −10 to 10. The test positions rely on this.
    void SetUp() override {
        cam->setNearClipDistance(1);
        cam->setFarClipDistance(1000);
        cam->setFOVy(Radian(Math::HALF_PI));
        cam->setAspectRatio(1);
        bounds.reset();
    }
    // Runs the search only. It does not update the graph, so a test has to call _update first or
    // the search works on old boxes.
    void search() { root->_findVisibleObjects(cam, sm.getRenderQueue(), &bounds); }
};

// Culling applies to a whole subtree: once a node's box is out of view, the search does not
// descend. The test builds a case where that matters, with a visible child under a culled parent.
TEST_F(VisibilitySearch, ACulledNodeAddsNeitherItsObjectsNorItsChildren) {
    SceneNode* front = root->createChildSceneNode("front", Vector3(0, 0, -10));
    SceneNode* behind = root->createChildSceneNode("behind", Vector3(0, 0, 10));
    SceneNode* child = behind->createChildSceneNode("child");
    QueuedMovable inFront("inFront"), back("back"), kid("kid");
    front->attachObject(&inFront);
    behind->attachObject(&back);
    child->attachObject(&kid);
    root->_update(true, false);

    // Move the child into view, updating only itself: its own box is visible, its parent's is not.
    child->setPosition(0, 0, -20);
    // The child's world z becomes 10 − 20 = −10, in front of the camera. Its parent is not
    // updated, so the parent's box still lies around z = 10, behind the camera.
    child->_update(true, false);
    // These two are preconditions: unless the child is visible and its parent is not, the zero
    // count for the child's object would prove nothing.
    ASSERT_TRUE(cam->isVisible(child->_getWorldAABB()));
    ASSERT_FALSE(cam->isVisible(behind->_getWorldAABB()));

    search();
    EXPECT_EQ(inFront.queued, 1);
    EXPECT_EQ(back.queued, 0);
    EXPECT_EQ(kid.queued, 0);
    // The bounds record holds what was queued: the box around (0, 0, −10) and its depth range.
    EXPECT_TRUE(near(bounds.aabb.getCenter(), Vector3(0, 0, -10)));
    // The camera is at the origin, so the object's centre is 10 away and the depth range is 10
    // minus and plus its bounding radius.
    EXPECT_NEAR(bounds.minDistance, 10 - inFront.getBoundingRadius(), 1e-4);
    EXPECT_NEAR(bounds.maxDistance, 10 + inFront.getBoundingRadius(), 1e-4);

    // The movables are destroyed at the end of this body, before the fixture's nodes, so they are
    // detached while both sides still exist.
    front->detachAllObjects();
    behind->detachAllObjects();
    child->detachAllObjects();
}

// The parent's own object spans x from −1 to 1 and the child's, at world x = 5, spans 4 to 6, so
// the merged box runs from −1 to 6. The root has no objects and takes its box from its children.
TEST_F(VisibilitySearch, WorldBoundsCoverObjectsAndChildren) {
    SceneNode* parent = root->createChildSceneNode("parent", Vector3(0, 0, -10));
    SceneNode* child = parent->createChildSceneNode("child", Vector3(5, 0, 0));
    QueuedMovable a("a"), b("b");
    parent->attachObject(&a);
    child->attachObject(&b);
    root->_update(true, false);

    EXPECT_TRUE(near(parent->_getWorldAABB().getMinimum(), Vector3(-1, -1, -11)));
    EXPECT_TRUE(near(parent->_getWorldAABB().getMaximum(), Vector3(6, 1, -9)));
    EXPECT_TRUE(near(root->_getWorldAABB().getMaximum(), Vector3(6, 1, -9)));

    // An infinite box has to spread upwards through merging, from the child past the parent to the
    // root.
    QueuedMovable everywhere("everywhere", AxisAlignedBox(AxisAlignedBox::EXTENT_INFINITE));
    child->attachObject(&everywhere);
    root->_update(true, false);
    EXPECT_TRUE(root->_getWorldAABB().isInfinite());

    parent->detachAllObjects();
    child->detachAllObjects();
}

/// The box a node must have, worked out from scratch (objects and whole subtrees).
AxisAlignedBox boxFromScratch(SceneNode* n) {
    // Starts as a null box, so a subtree without objects returns null and adds nothing to its
    // parent's merge.
    AxisAlignedBox box;
    for (unsigned short i = 0; i < n->numAttachedObjects(); ++i) {
        box.merge(n->getAttachedObject(i)->getWorldBoundingBox(true));
    }
    // Recurses down to the objects instead of reading the children's stored boxes; otherwise an
    // outdated box below would be merged into the expected value and go unnoticed.
    for (unsigned short i = 0; i < n->numChildren(); ++i) box.merge(boxFromScratch(static_cast<SceneNode*>(n->getChild(i))));
    return box;
}

// Nodes without objects keep their box until a child's box or the set of children changes; every
// kind of change must still reach the root after one graph update.
TEST_F(VisibilitySearch, CachedBoundsFollowMovesAttachmentsAndRemovals) {
    // Neither a nor b has objects at first, so a change on the leaf has to pass through two nodes
    // whose boxes come from children alone before it reaches the root.
    SceneNode* a = root->createChildSceneNode("a");
    SceneNode* b = a->createChildSceneNode("b");
    SceneNode* leaf = b->createChildSceneNode("leaf", Vector3(10, 0, 0));
    SceneNode* other = a->createChildSceneNode("other", Vector3(-10, 0, 0));
    QueuedMovable onLeaf("onLeaf"), onOther("onOther"), late("late");
    leaf->attachObject(&onLeaf);
    other->attachObject(&onOther);

    const std::vector<SceneNode*> all = {root, a, b, leaf, other};
    // Runs one graph update and then compares each node with a box built from scratch, so one
    // missed level fails by name and step.
    auto check = [&](const char* step) {
        sm._updateSceneGraph(cam);
        for (SceneNode* n : all) {
            // A removed node is no longer reached by the graph update, so its box is not compared.
            // The root has no parent either but must still be checked.
            if (n->getParent() == nullptr && n != root) continue;
            EXPECT_EQ(n->_getWorldAABB(), boxFromScratch(n)) << step << ": node " << n->getName();
        }
    };
    check("built");
    leaf->setPosition(20, 5, 0);
    check("leaf moved");
    b->attachObject(&late);
    check("object attached to a node that had none");
    b->setPosition(0, -30, 0);
    check("middle node moved");
    b->detachObject(&late);
    check("object detached");
    leaf->attachObject(&late);
    check("a second object on the leaf");
    // Two changes fall into one update: the set of objects shrinks and the node moves. The
    // remaining object's box must be taken at the new position.
    leaf->detachObject(&onLeaf);
    leaf->setPosition(20, 5, 1);
    check("the first of two detached, the other moved");
    // Swaps the objects between two updates. The leaf holds one object before and after, so the
    // count alone would not reveal the change.
    leaf->detachObject(&late);
    leaf->attachObject(&onLeaf);
    leaf->setPosition(20, 5, 0);
    check("back to one object");
    a->removeChild(other);
    check("child removed");
    // The leaf's world position is (0, −30, 0) + (20, 5, 0) = (20, −25, 0), giving a minimum of
    // (19, −26, −1). If the removed child still counted, x would be −11.
    EXPECT_TRUE(near(root->_getWorldAABB().getMinimum(), Vector3(19, -26, -1))) << "removed child still counted";
    root->addChild(other);
    check("child added elsewhere");
    leaf->detachAllObjects();
    check("last object below b detached");
    EXPECT_TRUE(b->_getWorldAABB().isNull());
    // From here check() cannot be used, because its node list still holds the pointer to the
    // destroyed node. Only this node still had an object, so the root's box must become null.
    sm.destroySceneNode(other);
    sm._updateSceneGraph(cam);
    EXPECT_TRUE(root->_getWorldAABB().isNull()) << "destroyed node still counted";
}

// A name need not be unique on a node. Lookup by name returns the object attached first, and once
// that one is detached it finds the other.
TEST(SceneNodeObjects, ObjectsOfDifferentTypesMayShareANameAndNoneIsLost) {
    TestSceneManager sm;
    SceneNode* node = sm.getRootSceneNode()->createChildSceneNode();
    TestMovable entity("shared");
    OtherMovable light("shared");
    node->attachObject(&entity);
    node->attachObject(&light);

    EXPECT_EQ(node->numAttachedObjects(), 2);
    EXPECT_EQ(node->getAttachedObject(0), &entity);
    EXPECT_EQ(node->getAttachedObject(1), &light);
    EXPECT_EQ(node->getAttachedObject("shared"), &entity);

    node->detachObject(&entity);
    EXPECT_FALSE(entity.isAttached());
    EXPECT_EQ(node->getAttachedObject("shared"), &light);

    // Destroying the node leaves no object with a dangling parent.
    sm.destroySceneNode(node);
    // Destroying the node detaches the object without deleting it: light is a local and is still
    // read here.
    EXPECT_FALSE(light.isAttached());
    EXPECT_EQ(light.getParentNode(), nullptr);
}

TEST(SceneNodeObjects, AttachDetachErrors) {
    TestSceneManager sm;
    SceneNode* a = sm.createSceneNode("a");
    SceneNode* b = sm.createSceneNode("b");
    TestMovable m("m");
    a->attachObject(&m);
    // A refused attach must leave the object with its first parent, which the next line confirms.
    EXPECT_THROW(b->attachObject(&m), InvalidParametersException);
    EXPECT_EQ(m.getParentNode(), a);

    EXPECT_THROW(a->getAttachedObject(1), InvalidParametersException);
    EXPECT_THROW(a->getAttachedObject("x"), ItemIdentityException);
    // The cast picks the index overload among those taking an index, a name or a pointer. With one
    // object attached, 1 is the first index out of range. Bad indexes and unknown names raise
    // different exception types.
    EXPECT_THROW(a->detachObject(static_cast<unsigned short>(1)), InvalidParametersException);
    EXPECT_THROW(a->detachObject("x"), ItemIdentityException);
    b->detachObject(&m); // not attached there: nothing happens
    EXPECT_EQ(m.getParentNode(), a);
    EXPECT_EQ(a->detachObject("m"), &m);
    EXPECT_FALSE(m.isAttached());
}

TEST(SceneNodeObjects, VisibilityAndDebugFlagsCascadeOnlyWhenAsked) {
    TestSceneManager sm;
    SceneNode* parent = sm.getRootSceneNode()->createChildSceneNode();
    SceneNode* child = parent->createChildSceneNode();
    TestMovable p("p"), c("c");
    parent->attachObject(&p);
    child->attachObject(&c);

    parent->setVisible(false, false);
    EXPECT_FALSE(p.getVisible());
    EXPECT_TRUE(c.getVisible());
    // Flipping inverts each object's own state instead of copying the parent's: p goes from hidden
    // to visible while c goes from visible to hidden.
    parent->flipVisibility(true);
    EXPECT_TRUE(p.getVisible());
    EXPECT_FALSE(c.getVisible());
    // The cascade argument is left out here, and c turning visible again shows that the default is
    // to cascade.
    parent->setVisible(true);
    EXPECT_TRUE(c.getVisible());

    parent->setDebugDisplayEnabled(true, true);
    EXPECT_TRUE(p.isDebugDisplayEnabled());
    EXPECT_TRUE(c.isDebugDisplayEnabled());
    parent->detachAllObjects();
    child->detachAllObjects();
}

TEST(SceneNodeGraph, InSceneGraphFollowsTheParentAndCreationGoesThroughTheCreator) {
    TestSceneManager sm;
    // Created by the manager without a parent, so neither this node nor its child belongs to the
    // graph yet.
    SceneNode* loose = sm.createSceneNode("loose");
    SceneNode* kid = loose->createChildSceneNode("kid");
    EXPECT_EQ(kid->getCreator(), &sm);
    EXPECT_TRUE(sm.hasSceneNode("kid"));
    EXPECT_FALSE(kid->isInSceneGraph());

    // Only the ancestor is attached and later removed, yet the child's answer must change both
    // times.
    sm.getRootSceneNode()->addChild(loose);
    EXPECT_TRUE(kid->isInSceneGraph());
    sm.getRootSceneNode()->removeChild(loose);
    EXPECT_FALSE(kid->isInSceneGraph());

    // Node names are unique across the manager, including nodes outside the graph: at this point
    // the child has a parent but no link to the root.
    EXPECT_THROW(sm.createSceneNode("kid"), ItemIdentityException);
    // The children must disappear from the manager's name lookup as well as from the node. The kid
    // pointer is not used after this, only its name.
    loose->removeAndDestroyAllChildren();
    EXPECT_FALSE(sm.hasSceneNode("kid"));
    EXPECT_EQ(loose->numChildren(), 0);
    EXPECT_THROW(sm.getSceneNode("kid"), ItemIdentityException);
}

TEST(SceneNodeTracking, TrackingNodesAndCamerasTurnEachFrameAndForgetDestroyedNodes) {
    TestSceneManager sm;
    SceneNode* root = sm.getRootSceneNode();
    SceneNode* target = root->createChildSceneNode("target", Vector3(10, 0, 0));
    SceneNode* tracker = root->createChildSceneNode("tracker");
    tracker->setAutoTracking(true, target);
    Camera* cam = sm.createCamera("cam");
    // The offset is added to the target's position, so the camera aims at (10, 0, 0) + (0, 0, −10)
    // = (10, 0, −10), while the tracker aims at the target itself.
    cam->setAutoTracking(true, target, Vector3(0, 0, -10));

    // Tracking takes effect while a frame is rendered, so the directions are read only after this
    // call.
    sm._renderScene(cam, nullptr, false);
    EXPECT_TRUE(near(tracker->_getDerivedOrientation() * Vector3::NEGATIVE_UNIT_Z, Vector3::UNIT_X));
    EXPECT_TRUE(near(cam->getDerivedDirection(), Vector3(10, 0, -10).normalisedCopy()));

    // The target goes: nothing may keep pointing at it.
    sm.destroySceneNode(target);
    EXPECT_EQ(tracker->getAutoTrackTarget(), nullptr);
    EXPECT_EQ(cam->getAutoTrackTarget(), nullptr);

    // A tracking node that goes must leave the scene's tracking set (the next frame walks it).
    SceneNode* target2 = root->createChildSceneNode("target2", Vector3(0, 5, 0));
    tracker->setAutoTracking(true, target2);
    sm.destroySceneNode(tracker);
    // There is no expectation after this call: the test passes if the frame finishes without
    // touching the destroyed tracker.
    sm._renderScene(cam, nullptr, false);
}

} // namespace
