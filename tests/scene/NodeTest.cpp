/*
 * Checks how scene nodes derive world position, orientation and scale from their parents, when
 * that derivation is redone, and how child lists guard themselves. NodeTree builds a small tree,
 * runs one full update and only then installs a counting listener, so each test sees just the
 * derivations caused by its own changes. TransformedParent puts a turned child under a rotated,
 * unevenly scaled parent, where mixing up local, parent and world axes gives visibly wrong
 * numbers. The remaining tests build their own scene manager and cover inheritance flags, rejected
 * children and generated names. Nodes are created through the manager or through another node, and
 * no test deletes one itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "SceneTestObjects.h"
#include "ZorvException.h"
#include "ZorvMath.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using ZorvTest::TestSceneManager;

namespace {

::testing::AssertionResult near(const Vector3& a, const Vector3& b, Real tol = Real(1e-4)) {
    if (a.positionEquals(b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b;
}

::testing::AssertionResult sameRotation(const Quaternion& a, const Quaternion& b, Real tol = Real(1e-4)) {
    // q and −q are the same rotation.
    if (std::fabs(std::fabs(a.Dot(b)) - 1) < tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not the rotation " << b;
}

/// Counts derivations per node name.
struct CountingListener : Node::Listener {
    // Keyed by name, which identifies a node here because the seven nodes of the tree all have
    // different names.
    std::map<std::string, int> updates;
    void nodeUpdated(const Node* n) override { ++updates[n->getName()]; }
};

// root ─┬─ a ─┬─ a1 ── a1x
//       │     └─ a2
//       └─ b ─── b1
struct NodeTree : ::testing::Test {
    CountingListener listener; // outlives the nodes, which tell it when they go
    TestSceneManager sm;
    // Members are initialised in declaration order, so the manager must stand above the root, and
    // each parent above its children.
    SceneNode* root = sm.getRootSceneNode();
    // The offsets of a, a1 and a1x each use a different axis, so a1x starts at (1, 1, 1) in the
    // world and a level left out of the sum shows as a missing component.
    SceneNode* a = root->createChildSceneNode("a", Vector3(1, 0, 0));
    SceneNode* a1 = a->createChildSceneNode("a1", Vector3(0, 1, 0));
    SceneNode* a1x = a1->createChildSceneNode("a1x", Vector3(0, 0, 1));
    SceneNode* a2 = a->createChildSceneNode("a2");
    SceneNode* b = root->createChildSceneNode("b");
    SceneNode* b1 = b->createChildSceneNode("b1");

    void SetUp() override {
        // This first pass derives the freshly created nodes before the listener is set; otherwise
        // their initial derivation would be counted in each test.
        root->_update(true, false);
        for (Node* n : {static_cast<Node*>(root), static_cast<Node*>(a), static_cast<Node*>(a1),
                        static_cast<Node*>(a1x), static_cast<Node*>(a2), static_cast<Node*>(b),
                        static_cast<Node*>(b1)}) {
            n->setListener(&listener);
        }
    }
    // Indexing the map inserts 0 for a name not seen yet, so a node that was not derived compares
    // equal to 0.
    int updates(const std::string& name) { return listener.updates[name]; }
};

TEST_F(NodeTree, MovingALeafUpdatesOnlyThatLeaf) {
    // The local z of a1x goes from 1 to 2, so its world position becomes (1, 1, 2) while its
    // ancestors stay clean.
    a1x->translate(Vector3(0, 0, 1));
    root->_update(true, false);

    EXPECT_EQ(updates("a1x"), 1);
    for (const char* other : {"Zorv/SceneRoot", "a", "a1", "a2", "b", "b1"}) EXPECT_EQ(updates(other), 0) << other;
    EXPECT_TRUE(near(a1x->_getDerivedPosition(), Vector3(1, 1, 2)));

    // A second pass with nothing moved derives nothing.
    root->_update(true, false);
    // The count is cumulative, so staying at 1 means the second pass did no work.
    EXPECT_EQ(updates("a1x"), 1);
}

TEST_F(NodeTree, MovingABranchUpdatesItsWholeSubtreeAndNothingElse) {
    // Only the x of a changes, from 1 to 5, but a1, a1x and a2 depend on it. With its own extra
    // step, a1x ends at (5, 0, 0) + (0, 1, 0) + (0, 0, 2) = (5, 1, 2).
    a->setPosition(5, 0, 0);
    a1x->translate(Vector3(0, 0, 1)); // a moved child below a moved parent is derived once
    root->_update(true, false);

    for (const char* moved : {"a", "a1", "a1x", "a2"}) EXPECT_EQ(updates(moved), 1) << moved;
    for (const char* still : {"Zorv/SceneRoot", "b", "b1"}) EXPECT_EQ(updates(still), 0) << still;
    EXPECT_TRUE(near(a1x->_getDerivedPosition(), Vector3(5, 1, 2)));
}

TEST_F(NodeTree, QueuedUpdatesReachTheGraphAtTheNextProcessing) {
    // A change queued while a graph update runs (as animation does) forces the parent chain.
    Node::queueNeedUpdate(b1);
    Node::queueNeedUpdate(b1); // queued once
    // The request still waits in the queue, so this pass must not derive b1. Only
    // processQueuedUpdates hands it to the tree, and the pass after that acts on it.
    root->_update(true, false);
    EXPECT_EQ(updates("b1"), 0);

    Node::processQueuedUpdates();
    root->_update(true, false);
    EXPECT_EQ(updates("b1"), 1);
    // The parent b is walked through to reach b1 but has not changed itself, so it must not be
    // derived.
    EXPECT_EQ(updates("b"), 0);
}

TEST_F(NodeTree, RemovingAPendingChildCancelsItsRequest) {
    a1x->translate(Vector3(0, 0, 1));
    // The move above left a request with a1. Removal has to withdraw it, or the next pass would
    // still reach a node that is no longer below a1.
    a1->removeChild(a1x);
    root->_update(true, false);
    EXPECT_EQ(updates("a1x"), 0); // no longer in the tree
    for (const char* other : {"a", "a1", "a2", "b", "b1"}) EXPECT_EQ(updates(other), 0) << other;
    // Without a parent the offsets of a and a1 drop out, leaving the node's own (0, 0, 1) + (0, 0,
    // 1).
    EXPECT_TRUE(near(a1x->_getDerivedPosition(), Vector3(0, 0, 2))); // derived lazily as a root
    a1->addChild(a1x);
}

// A parent rotated, scaled non-uniformly and moved: world-space operations must act in world axes.
struct TransformedParent : ::testing::Test {
    TestSceneManager sm;
    SceneNode* parent = sm.createSceneNode("parent");
    SceneNode* child = parent->createChildSceneNode("child", Vector3(1, 2, 3));
    void SetUp() override {
        parent->setPosition(5, -1, 2);
        parent->setScale(2, 3, 4);
        // Quaternion products apply from right to left: the parent first tilts 0.3 radians about
        // X, then makes a quarter turn about Y.
        parent->setOrientation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Y) *
                               Quaternion(Radian(Real(0.3)), Vector3::UNIT_X));
        // The axis is normalised because an axis and angle give a unit quaternion only for an axis
        // of length one.
        child->setOrientation(Quaternion(Radian(Real(0.7)), Vector3(1, 1, 0).normalisedCopy()));
    }
};

TEST_F(TransformedParent, WorldTranslateMovesByExactlyTheWorldVector) {
    const Vector3 before = child->_getDerivedPosition();
    // The stored position is relative to the parent, so the world vector has to be turned back by
    // the parent's rotation and divided by its scale (2, 3, 4) before it is added. Skipping either
    // step would miss the expected sum.
    child->translate(Vector3(1, -2, 0.5), Node::SPACE_WORLD);
    EXPECT_TRUE(near(child->_getDerivedPosition(), before + Vector3(1, -2, 0.5)));
}

TEST_F(TransformedParent, LocalAndParentTranslateFollowTheirAxes) {
    const Vector3 startLocal = child->getPosition();
    child->translate(Vector3(0, 0, 1), Node::SPACE_LOCAL);
    // A local step is turned by the child's own orientation first, while the parent-space step
    // below is added as it is. Neither involves the parent's transform, since getPosition is
    // relative to the parent.
    EXPECT_TRUE(near(child->getPosition(), startLocal + child->getOrientation() * Vector3(0, 0, 1)));
    child->translate(Vector3(0, 0, 1), Node::SPACE_PARENT);
    EXPECT_TRUE(near(child->getPosition(), startLocal + child->getOrientation() * Vector3(0, 0, 1) + Vector3(0, 0, 1)));
}

TEST_F(TransformedParent, WorldRotateTurnsAboutTheWorldAxis) {
    const Quaternion before = child->_getDerivedOrientation();
    const Quaternion turn(Radian(Real(0.5)), Vector3::UNIT_Z);
    child->rotate(turn, Node::SPACE_WORLD);
    // A world rotation comes after the existing one, so it multiplies from the left; before * turn
    // would turn about the child's own Z axis instead.
    EXPECT_TRUE(sameRotation(child->_getDerivedOrientation(), turn * before));
    // The derived position does not move when turning in place.
    EXPECT_TRUE(near(child->_getDerivedPosition(), parent->convertLocalToWorldPosition(Vector3(1, 2, 3))));
}

TEST_F(TransformedParent, ConversionsInvertEachOtherAndMatchTheDerivation) {
    // Local to world must agree with how a child's derived position is computed...
    EXPECT_TRUE(near(parent->convertLocalToWorldPosition(child->getPosition()), child->_getDerivedPosition()));
    // ...and world to local must undo it.
    const Vector3 w(-3, 7, 11);
    // The round trip divides by the parent's scale and multiplies by it again, so it is compared
    // with a wider tolerance than the default.
    EXPECT_TRUE(near(parent->convertLocalToWorldPosition(parent->convertWorldToLocalPosition(w)), w, Real(1e-3)));
    const Quaternion q(Radian(1), Vector3::UNIT_X);
    EXPECT_TRUE(sameRotation(parent->convertLocalToWorldOrientation(parent->convertWorldToLocalOrientation(q)), q));

    // The setter takes a world value but the node stores a parent-relative one, so reading the
    // same value back proves the conversion.
    child->_setDerivedPosition(w);
    EXPECT_TRUE(near(child->_getDerivedPosition(), w, Real(1e-3)));
    child->_setDerivedOrientation(q);
    EXPECT_TRUE(sameRotation(child->_getDerivedOrientation(), q));
}

TEST_F(TransformedParent, FullTransformIsScaleThenRotateThenTranslate) {
    const Matrix4& m = child->_getFullTransform();
    const Vector3 local(0.5, -1, 2);
    // The scale works per component, before the rotation. With a derived scale of (2, 3, 4), the
    // point (0.5, -1, 2) becomes (1, -3, 8), which is then turned and moved.
    const Vector3 expected = child->_getDerivedOrientation() * (child->_getDerivedScale() * local) +
                             child->_getDerivedPosition();
    EXPECT_TRUE(near(m.transformAffine(local), expected, Real(1e-3)));
    EXPECT_TRUE(near(child->convertLocalToWorldPosition(local), expected, Real(1e-3)));
}

TEST(NodeInheritance, FlagsDropTheParentsScaleOrOrientationButNotItsEffectOnPosition) {
    TestSceneManager sm;
    SceneNode* parent = sm.createSceneNode("parent");
    parent->setScale(2, 2, 2);
    parent->setOrientation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z));
    // The parent doubles this offset to (2, 0, 0) and its quarter turn about Z carries it to (0,
    // 2, 0). That result holds with the inheritance flags on or off.
    SceneNode* child = parent->createChildSceneNode("child", Vector3(1, 0, 0));
    child->setScale(3, 3, 3);

    // Scales multiply down the tree: 2 * 3 = 6. Once the scale is no longer inherited, only the
    // child's own 3 remains.
    EXPECT_TRUE(near(child->_getDerivedScale(), Vector3(6, 6, 6)));
    EXPECT_TRUE(sameRotation(child->_getDerivedOrientation(), parent->getOrientation()));

    child->setInheritScale(false);
    child->setInheritOrientation(false);
    EXPECT_TRUE(near(child->_getDerivedScale(), Vector3(3, 3, 3)));
    EXPECT_TRUE(sameRotation(child->_getDerivedOrientation(), Quaternion::IDENTITY));
    // The position is still scaled and turned by the parent.
    EXPECT_TRUE(near(child->_getDerivedPosition(), Vector3(0, 2, 0)));
}

TEST(NodeChildren, AddingANodeThatHasAParentThrowsAndChangesNothing) {
    TestSceneManager sm;
    SceneNode* first = sm.createSceneNode("first");
    SceneNode* second = sm.createSceneNode("second");
    SceneNode* child = first->createChildSceneNode("child");

    try {
        second->addChild(child);
        // FAIL returns from the test, so it is reached only if addChild accepted the child. The
        // try block is used instead of EXPECT_THROW because the message is checked too.
        FAIL() << "no exception";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Node 'child' already was a child of 'first'.");
    }
    // The refusal has to come before either child list or the parent link is touched.
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(first->numChildren(), 1);
    EXPECT_EQ(second->numChildren(), 0);
}

TEST(NodeChildren, IndexPastTheEndIsNullForGetButAnErrorForRemove) {
    TestSceneManager sm;
    SceneNode* parent = sm.createSceneNode("parent");
    parent->createChildSceneNode("c1");
    parent->createChildSceneNode("c2");

    // Two children have the indices 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(parent->getChild(2), nullptr);
    // The cast selects the overload that takes an index rather than a name or a node.
    EXPECT_THROW(parent->removeChild(static_cast<unsigned short>(2)), InvalidParametersException);
    EXPECT_THROW(parent->getChild("nope"), ItemIdentityException);
    EXPECT_THROW(parent->removeChild("nope"), ItemIdentityException);

    // Removing a node that is not a child returns it untouched.
    SceneNode* stranger = sm.createSceneNode("stranger");
    EXPECT_EQ(parent->removeChild(stranger), stranger);
    EXPECT_EQ(parent->numChildren(), 2);

    Node* c1 = parent->removeChild("c1");
    EXPECT_EQ(c1->getParent(), nullptr);
    EXPECT_EQ(parent->numChildren(), 1);
}

TEST(NodeChildren, TwoChildrenOfTheSameNameAreRejected) {
    // Children are found by name, so a second one of the same name would be unreachable.
    TestSceneManager sm;
    // One manager refuses a second node of the same name, so the twin has to come from another.
    TestSceneManager other("other");
    SceneNode* parent = sm.createSceneNode("parent");
    parent->addChild(sm.createSceneNode("twin"));
    SceneNode* twin = other.createSceneNode("twin");
    EXPECT_THROW(parent->addChild(twin), ItemIdentityException);
    // The name must be checked before the parent link is set, or the rejected node would point to
    // a parent that does not list it.
    EXPECT_EQ(twin->getParent(), nullptr);
}

TEST(NodeNames, UnnamedNodesGetIncreasingGeneratedNames) {
    TestSceneManager sm;
    const String n1 = sm.createSceneNode()->getName();
    const String n2 = sm.createSceneNode()->getName();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It is an assertion because the number parsing below relies on the prefix.
    ASSERT_EQ(n1.rfind("Unnamed_", 0), 0u);
    // The prefix has 8 characters and the rest is the number. Only the difference is compared, so
    // the test does not depend on where the counter started.
    EXPECT_EQ(std::stoull(n2.substr(8)), std::stoull(n1.substr(8)) + 1);
}

} // namespace
