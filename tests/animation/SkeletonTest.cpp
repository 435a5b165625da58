// Bones, posing with blended and masked animations, linked skeletons, optimisation, states and tag points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "AnimationTestSupport.h"
#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvBone.h"
#include "ZorvException.h"
#include "ZorvMatrix4.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonInstance.h"
#include "ZorvSkeletonSerializer.h"
#include "ZorvTagPoint.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Fixture for tests that build small skeletons in code and read back the resulting bones, tracks
// or states. GoogleTest constructs a new fixture object for each test, so the skeleton manager in
// env and the directory in dir start afresh and names such as "rig.skeleton" can be reused between
// tests. The posing tests keep one order: create the bones, call setBindingPose, add animations,
// fill an AnimationStateSet through _initAnimationState, enable states, then call
// setAnimationState and look at the bones. Keys hold offsets from the binding pose, so it has to
// be set before the pose is worked out.
class SkeletonTest : public ::testing::Test {
protected:
    SkeletonPtr newSkeleton(const std::string& name) {
        return env.skeletons->create(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Skeleton>();
    }
    /// An animation moving bone `handle` by `offset` at every time.
    static void constantMove(Skeleton* s, const String& name, unsigned short handle, const Vector3& offset) {
        // Both keys, at the start and at the end of the length of 1, carry the same offset.
        // Interpolating between them gives that offset again, so callers need not set a time
        // position before checking a bone.
        Animation* a = s->createAnimation(name, 1);
        NodeAnimationTrack* t = a->createNodeTrack(handle, s->getBone(handle));
        t->createNodeKeyFrame(0)->setTranslate(offset);
        t->createNodeKeyFrame(1)->setTranslate(offset);
    }
    SkeletonEnvironment env;
    TempDir dir{"skeletons"};
};

// Passes when f throws an E whose description contains text. The match is on a substring, so the
// wording around it may differ. An exception of another type is not caught here and leaves the
// test body, which GoogleTest reports as a failure.
template <class E> void expectThrowWith(const std::function<void()>& f, const std::string& text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const E& e) {
        EXPECT_NE(e.getDescription().find(text), std::string::npos) << e.getDescription();
    }
}

// The handle is an index, not a running number: creating bone 255 first makes the skeleton count
// 256 bones although one exists. The refused creations in between must not alter that count or the
// list of roots, which the later checks confirm.
TEST_F(SkeletonTest, HandlesAreCheckedAndGapsGiveIdentityMatrices) {
    SkeletonPtr s = newSkeleton("bones");
    EXPECT_NO_THROW(s->createBone(255));
    // 255 is the highest handle accepted, so 256 is the first one past the limit.
    expectThrowWith<InvalidParametersException>([&] { s->createBone(256); },
                                                "Exceeded the maximum number of bones per skeleton.");
    expectThrowWith<ItemIdentityException>([&] { s->createBone("b", 255); }, "A bone with the handle 255 already exists");
    s->createBone("hip", 5);
    expectThrowWith<ItemIdentityException>([&] { s->createBone("hip", 6); }, "A bone with the name hip already exists");
    expectThrowWith<ItemIdentityException>([&] { s->getBone("knee"); }, "Bone named 'knee' not found.");
    expectThrowWith<ItemIdentityException>([&] { s->getBone(static_cast<unsigned short>(3)); }, "no bone with the handle 3");
    EXPECT_EQ(s->getNumBones(), 256);
    s->getBone("hip")->setPosition(1, 2, 3);
    // The binding pose is taken with the hip already at (1, 2, 3). The matrices express movement
    // away from that pose, so the translate that follows yields (0, 0, 1) and not the full
    // position (1, 2, 4).
    s->setBindingPose();
    s->getBone("hip")->translate(Vector3(0, 0, 1));
    // Sized by getNumBones and not by the number of bones created, because the matrices are
    // written at the index of their handle and the gaps get an entry as well.
    std::vector<Matrix4> m(s->getNumBones());
    s->_getBoneMatrices(m.data());
    EXPECT_EQ(m[0], Matrix4::IDENTITY);
    EXPECT_EQ(m[5].getTrans(), Vector3(0, 0, 1));
    // Bone 255 and the hip have no parent and so are both roots. The unused handles between them
    // add none.
    EXPECT_EQ(s->getRootBones().size(), 2u);
}

// Two animations move the same bone by 1 along x, so the x position reads directly as the sum of
// the weights that were applied.
TEST_F(SkeletonTest, AverageAndCumulativeBlending) {
    SkeletonPtr s = newSkeleton("blend");
    s->createBone(0);
    s->setBindingPose();
    constantMove(s.get(), "a", 0, Vector3(1, 0, 0));
    constantMove(s.get(), "b", 0, Vector3(1, 0, 0));
    AnimationStateSet set;
    s->_initAnimationState(&set);
    set.getAnimationState("a")->setEnabled(true);
    set.getAnimationState("b")->setEnabled(true);
    // A state of an animation the skeleton lacks is ignored, in the sum too.
    set.createAnimationState("mesh-only", 0, 1, 5, true);
    struct Case {
        SkeletonAnimationBlendMode mode;
        Real weight;
        // Average mode scales weights down when their sum exceeds 1: 0.8 + 0.8 = 1.6, each becomes
        // 0.5 and x is 1. A sum below 1 is left as it is, so 0.3 + 0.3 gives 0.6. Cumulative mode
        // does not scale, hence 1.6. Had the weight 5 of "mesh-only" been counted, the second case
        // would give 0.6 / 5.6, about 0.11.
        Real x;
    } cases[] = {{BLEND_AVERAGE, 0.8f, 1.0f}, {BLEND_AVERAGE, 0.3f, 0.6f}, {BLEND_CUMULATIVE, 0.8f, 1.6f}};
    for (const Case& c : cases) {
        s->setBlendMode(c.mode);
        set.getAnimationState("a")->setWeight(c.weight);
        set.getAnimationState("b")->setWeight(c.weight);
        // The pose is rebuilt from the binding pose on this call. If it were added to the previous
        // one, the second case would end at 1.6 and not at 0.6.
        s->setAnimationState(set);
        EXPECT_FLOAT_EQ(s->getBone(static_cast<unsigned short>(0))->getPosition().x, c.x) << c.mode << " " << c.weight;
    }
}

TEST_F(SkeletonTest, BlendMaskLeavesMaskedBonesAlone) {
    SkeletonPtr s = newSkeleton("mask");
    s->createBone(0);
    s->createBone(1);
    s->createBone(2);
    s->setBindingPose();
    Animation* a = s->createAnimation("wave", 1);
    // One key at time 0 is enough for a constant move, as there is no second key to interpolate
    // towards.
    for (unsigned short h = 0; h < 3; ++h) a->createNodeTrack(h, s->getBone(h))->createNodeKeyFrame(0)->setTranslate(Vector3(0, 1, 0));
    AnimationStateSet set;
    s->_initAnimationState(&set);
    AnimationState* st = set.getAnimationState("wave");
    st->setEnabled(true);
    st->createBlendMask(2, 1.0f); // shorter than the bones: bone 2 counts as unmasked
    // The entry multiplies the weight of the state for that bone, so 0 leaves bone 1 at its
    // binding position while the state stays enabled for the others.
    st->setBlendMaskEntry(1, 0.0f);
    s->setAnimationState(set);
    EXPECT_FLOAT_EQ(s->getBone(static_cast<unsigned short>(0))->getPosition().y, 1);
    EXPECT_FLOAT_EQ(s->getBone(static_cast<unsigned short>(1))->getPosition().y, 0);
    EXPECT_FLOAT_EQ(s->getBone(static_cast<unsigned short>(2))->getPosition().y, 1);
    // Reading past the two entries of the mask gives 1, the same answer that lets bone 2 move
    // above.
    EXPECT_EQ(st->getBlendMaskEntry(200), 1.0f);
}

// Two skeletons are written to disk with links that form a loop, then one of them is loaded
// through the manager. The load has to end, log the link it refuses, and still provide the
// animation from the valid link.
TEST_F(SkeletonTest, LinkedAnimationsScaleTranslationsAndLinksCannotLoop) {
    dir.write("media/readme.txt", "skeletons of this test");
    {
        SkeletonPtr walk = newSkeleton("walk.skeleton");
        walk->createBone("root", 0);
        walk->setBindingPose();
        Animation* a = walk->createAnimation("walk", 1);
        TransformKeyFrame* k = a->createNodeTrack(0, walk->getBone("root"))->createNodeKeyFrame(0);
        k->setTranslate(Vector3(1, 0, 0));
        k->setScale(Vector3(2, 2, 2));
        walk->addLinkedSkeletonAnimationSource("rig.skeleton"); // back to the skeleton linking it
        SkeletonSerializer().exportSkeleton(walk.get(), dir.file("media/walk.skeleton"));
        SkeletonPtr rig = newSkeleton("rig.skeleton");
        rig->createBone("root", 0);
        rig->setBindingPose();
        // The second argument is the scale applied to the linked animation's keys when they pose
        // this skeleton. The checks at the end depend on it.
        rig->addLinkedSkeletonAnimationSource("walk.skeleton", 2);
        rig->addLinkedSkeletonAnimationSource("rig.skeleton"); // itself
        SkeletonSerializer().exportSkeleton(rig.get(), dir.file("media/rig.skeleton"));
        // Drops the skeletons built in code, so that the load below reads the exported files and
        // follows their links.
        env.skeletons->removeAll();
    }
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    // Loading rig loads walk for its link, and walk in turn names rig, which is not finished yet.
    // That link and the one from rig to itself are skipped with a message and do not fail the
    // load.
    SkeletonPtr rig = env.skeletons->load("rig.skeleton", "G").staticCast<Skeleton>();
    ASSERT_TRUE(rig->hasAnimation("walk"));
    EXPECT_TRUE(env.listener.contains("links to rig.skeleton, which is itself or is being loaded around it"));
    AnimationStateSet set;
    rig->_initAnimationState(&set);
    set.getAnimationState("walk")->setEnabled(true);
    rig->setAnimationState(set);
    Bone* root = rig->getBone("root");
    // The key's translation of 1 times the link scale of 2, added to a binding position of 0.
    EXPECT_FLOAT_EQ(root->getPosition().x, 2);
    // The key scale of 2 moves towards 1 by the link scale: 1 + (2 - 1) × 2.
    EXPECT_FLOAT_EQ(root->getScale().x, 3);
}

// Covers two separate reductions: thinning a run of equal keys, and dropping a track that leaves
// its bone where it is. The flag passed to optimiseAllAnimations decides whether such identity
// tracks are kept.
TEST_F(SkeletonTest, OptimiseKeepsRunEndsAndRemovesTracksIdentityEverywhere) {
    SkeletonPtr s = newSkeleton("opt");
    s->createBone(0);
    s->createBone(1);
    s->setBindingPose();
    Animation* a = s->createAnimation("a", 5);
    NodeAnimationTrack* moving = a->createNodeTrack(0, s->getBone(static_cast<unsigned short>(0)));
    for (int i = 0; i < 5; ++i) moving->createNodeKeyFrame(static_cast<Real>(i))->setTranslate(Vector3(1, 0, 0));
    NodeAnimationTrack* still = a->createNodeTrack(1, s->getBone(static_cast<unsigned short>(1)));
    // New keys hold no movement, rotation or scaling, so these two make an identity track.
    still->createNodeKeyFrame(0);
    still->createNodeKeyFrame(1);
    s->optimiseAllAnimations(true);
    // Of the five equal keys at times 0 to 4, two remain at each end of the run: 0, 1, 3 and 4.
    // The one at 2 goes, so index 2 now holds time 3.
    EXPECT_EQ(moving->getNumKeyFrames(), 4u);
    EXPECT_FLOAT_EQ(moving->getKeyFrame(2)->getTime(), 3);
    EXPECT_TRUE(a->hasNodeTrack(1));
    // The second pass may drop identity tracks. The track of bone 1 disappears, while that of bone
    // 0 stays because its keys still move the bone by 1.
    s->optimiseAllAnimations(false);
    EXPECT_FALSE(a->hasNodeTrack(1));
    EXPECT_TRUE(a->hasNodeTrack(0));
}

// Samples one track directly, with no skeleton or node behind it, and changes the modes on the
// animation between samples. The first key stays at identity, so expected values are plain
// fractions of the second key.
TEST_F(SkeletonTest, InterpolationModes) {
    Animation a("i", 2);
    NodeAnimationTrack* t = a.createNodeTrack(0);
    TransformKeyFrame* k0 = t->createNodeKeyFrame(0);
    TransformKeyFrame* k1 = t->createNodeKeyFrame(1);
    TransformKeyFrame* k2 = t->createNodeKeyFrame(2);
    k1->setTranslate(Vector3(1, 1, 0));
    k2->setTranslate(Vector3(2, 0, 0));
    k1->setRotation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z));
    (void)k0;
    TransformKeyFrame out(nullptr, 0);
    // Halfway to the second key, y is 0.5 and the turn is 45 degrees. By symmetry a linear and a
    // spherical blend of rotations agree at this point, so it does not depend on the rotation
    // mode.
    t->getInterpolatedKeyFrame(a._getTimeIndex(0.5f), &out);
    EXPECT_FLOAT_EQ(out.getTranslate().y, 0.5f);
    Radian angle;
    Vector3 axis;
    out.getRotation().ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle.valueRadians(), Math::HALF_PI / 2, 1e-5);
    a.setRotationInterpolationMode(Animation::ROTINTERP_SPHERICAL);
    // A quarter of the way is where the rotation modes differ. Spherical interpolation gives a
    // quarter of the angle, about 0.393, while a normalised linear blend would give about 0.377,
    // well outside the tolerance.
    t->getInterpolatedKeyFrame(a._getTimeIndex(0.25f), &out);
    out.getRotation().ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle.valueRadians(), Math::HALF_PI / 4, 1e-5);
    // A spline through the three points bulges above the straight line at the segment's middle.
    a.setInterpolationMode(Animation::INTERP_SPLINE);
    t->getInterpolatedKeyFrame(a._getTimeIndex(0.5f), &out);
    EXPECT_GT(out.getTranslate().y, 0.55f);
    // The keys are evenly spaced in x, but a spline need not pass between them at an even speed,
    // hence the wide tolerance.
    EXPECT_NEAR(out.getTranslate().x, 0.5f, 0.1f);
}

// Time positions are checked at the edges: negative, past the end, zero length and infinite. The
// same states then serve for the controller value and for copying between sets.
TEST_F(SkeletonTest, StatesWrapClampAndNeverTurnNaN) {
    AnimationStateSet set;
    AnimationState* looping = set.createAnimationState("l", 0, 2, 1, true);
    // A looping state wraps into its length: -0.5 + 2 = 1.5. With looping turned off, as for "o"
    // below, the same input is held at 0 and 9 is held at the end.
    looping->setTimePosition(-0.5f);
    EXPECT_FLOAT_EQ(looping->getTimePosition(), 1.5f);
    const unsigned long dirty = set.getDirtyFrameNumber();
    looping->setTimePosition(1.5f); // the time it has: nothing changes
    EXPECT_EQ(set.getDirtyFrameNumber(), dirty);
    looping->setTimePosition(0.25f);
    EXPECT_EQ(set.getDirtyFrameNumber(), dirty + 1);
    AnimationState* once = set.createAnimationState("o", 0, 2);
    once->setLoop(false);
    once->setTimePosition(-0.5f);
    EXPECT_EQ(once->getTimePosition(), 0);
    once->setTimePosition(9);
    EXPECT_TRUE(once->hasEnded());
    AnimationState* empty = set.createAnimationState("e", 0, 0);
    // Wrapping by a length of 0 would be a remainder of a division by zero, which is NaN in
    // floating point. The state reports 0 instead.
    empty->setTimePosition(3);
    EXPECT_EQ(empty->getTimePosition(), 0);
    // The remainder of infinity is NaN too, and NaN would spread to each bone blended with it, so
    // the position falls back to 0.
    looping->setTimePosition(std::numeric_limits<Real>::infinity());
    EXPECT_EQ(looping->getTimePosition(), 0);
    // The controller value is the time as a fraction of the length. For a length of 0 that would
    // be 0 / 0, so it reads 0; for the looping state of length 2, setting 0.25 gives time 0.5.
    AnimationStateControllerValue value(empty);
    EXPECT_EQ(value.getValue(), 0);
    AnimationStateControllerValue loopValue(looping);
    loopValue.setValue(0.25f);
    EXPECT_FLOAT_EQ(looping->getTimePosition(), 0.5f);
    EXPECT_FLOAT_EQ(loopValue.getValue(), 0.25f);
    expectThrowWith<ItemIdentityException>([&] { set.createAnimationState("l", 0, 1); },
                                           "State for animation named 'l' already exists.");

    // A copy of the enabled order through copyMatchingState.
    AnimationStateSet target;
    target.createAnimationState("o", 0, 2);
    // Created in the opposite order to the source's enabled list, where "l" comes first. Finding
    // "l" at the front afterwards shows that the order came from the source.
    target.createAnimationState("l", 0, 2);
    once->setEnabled(true);
    set.copyMatchingState(&target);
    ASSERT_EQ(target.getEnabledAnimationStates().size(), 2u);
    EXPECT_EQ(target.getEnabledAnimationStates().front()->getAnimationName(), "l");
    EXPECT_EQ(target.getDirtyFrameNumber(), set.getDirtyFrameNumber());
    // The copy looks up the target's states in the source. A state the target has alone, like "x",
    // is an error, whereas the source's extra "e" did not disturb the copy above.
    target.createAnimationState("x", 0, 1);
    expectThrowWith<ItemIdentityException>([&] { set.copyMatchingState(&target); }, "No animation entry found named x");
}

TEST_F(SkeletonTest, InstancesCopyBonesShareAnimationsAndCarryTagPoints) {
    SkeletonPtr s = newSkeleton("master");
    Bone* root = s->createBone("root", 0);
    Bone* arm = root->createChild(1, Vector3(0, 1, 0));
    (void)arm;
    s->setBindingPose();
    constantMove(s.get(), "lift", 1, Vector3(0, 0, 1));
    // The instance is made from the master and gets its own bones on load, linked to one another
    // and not to the master's. Animations are looked up in the master.
    SkeletonInstance inst(s);
    inst.load();
    ASSERT_EQ(inst.getNumBones(), 2);
    EXPECT_NE(inst.getBone("root"), s->getBone("root"));
    EXPECT_EQ(inst.getBone(static_cast<unsigned short>(1))->getParent(), inst.getBone("root"));
    EXPECT_EQ(inst.getName(), "master");
    EXPECT_TRUE(inst.hasAnimation("lift"));

    TagPoint* tp = inst.createTagPointOnBone(inst.getBone(static_cast<unsigned short>(1)), Quaternion::IDENTITY, Vector3(1, 0, 0));
    AnimationStateSet set;
    inst._initAnimationState(&set);
    set.getAnimationState("lift")->setEnabled(true);
    // The track was created with the master's bone as its node, yet the pose must land on the
    // instance's bone with the same handle. The check on the master's arm below guards this.
    inst.setAnimationState(set);
    inst._updateTransforms();
    // Arm at (0, 1, 0), plus the lift of (0, 0, 1), plus the tag point's own offset of (1, 0, 0).
    EXPECT_EQ(tp->_getDerivedPosition(), Vector3(1, 1, 1));
    // The master's bones did not move.
    EXPECT_EQ(s->getBone(static_cast<unsigned short>(1))->getPosition(), Vector3(0, 1, 0));
    // Freeing detaches the tag point but does not delete it. The instance keeps it and hands the
    // same object out again on the next request, so a holder must not go on using the old pointer
    // as its own.
    inst.freeTagPoint(tp);
    EXPECT_EQ(tp->getParent(), nullptr);
    EXPECT_EQ(inst.createTagPointOnBone(inst.getBone("root")), tp); // reused
}

} // namespace

namespace {

// The source has the same root and arm as the destination, one extra bone, and an arm bound at
// another distance. Merging has to match bones by name, add the missing one and correct the keys.
TEST_F(SkeletonTest, MergingAnimationsByNameAdjustsForTheBindingPoses) {
    SkeletonPtr dst = newSkeleton("dst");
    Bone* root = dst->createBone("root", 0);
    root->addChild(dst->createBone("arm", 1));
    dst->getBone("arm")->setPosition(0, 1, 0);
    dst->setBindingPose();

    SkeletonPtr src = newSkeleton("src");
    Bone* sroot = src->createBone("root", 0);
    Bone* sarm = src->createBone("arm", 1);
    Bone* shand = src->createBone("hand", 2);
    sroot->addChild(sarm);
    sarm->addChild(shand);
    sarm->setPosition(0, 2, 0); // bound one unit further out than in dst
    shand->setPosition(0, 1, 0);
    src->setBindingPose();
    TransformKeyFrame* k = src->createAnimation("reach", 2)->createNodeTrack(1, sarm)->createNodeKeyFrame(1);
    k->setTranslate(Vector3(1, 0, 0));

    Skeleton::BoneHandleMap map;
    // The map is indexed by source handle and holds destination handles. The destination has no
    // hand yet, so that entry gets the free handle 2, and the merge then creates the bone under
    // the arm.
    dst->_buildMapBoneByName(src.get(), map);
    EXPECT_EQ(map, (Skeleton::BoneHandleMap{0, 1, 2}));
    dst->_mergeSkeletonAnimations(src.get(), map);
    ASSERT_TRUE(dst->hasBone("hand"));
    EXPECT_EQ(dst->getBone("hand")->getParent(), dst->getBone("arm"));
    const NodeAnimationTrack* t = dst->getAnimation("reach")->getNodeTrack(1);
    EXPECT_EQ(t->getAssociatedNode(), dst->getBone("arm"));
    // Keys are relative to the binding pose, so the difference (0, 2, 0) - (0, 1, 0) is made up in
    // the key. The arm then reaches (1, 2, 0) in both skeletons.
    EXPECT_EQ(t->getNodeKeyFrame(0)->getTranslate(), Vector3(1, 1, 0)); // the delta (0, 1, 0) added
    // A second merge of the same name clashes; a map of the wrong length is refused.
    expectThrowWith<ItemIdentityException>([&] { dst->_mergeSkeletonAnimations(src.get(), map); },
                                           "An animation with the name reach already exists");
    expectThrowWith<InvalidParametersException>(
        [&] { dst->_mergeSkeletonAnimations(src.get(), Skeleton::BoneHandleMap{0}); },
        "Number of bones in the bone handle map must equal to number of bones in the source skeleton.");
    // Swapped parents are a different hierarchy.
    SkeletonPtr odd = newSkeleton("odd");
    Bone* a = odd->createBone("root", 0);
    Bone* b = odd->createBone("arm", 1);
    // Here root hangs below arm, the reverse of dst. The map still pairs the bones by name, so the
    // mismatch shows up when their parents are compared.
    b->addChild(a);
    Skeleton::BoneHandleMap same{0, 1};
    expectThrowWith<InvalidParametersException>([&] { dst->_mergeSkeletonAnimations(odd.get(), same); },
                                                "difference hierarchy between bone 'root' and 'root'");
    dst->_dumpContents(dir.file("dump.txt"));
    const std::string dump = readFile(dir.file("dump.txt"));
    EXPECT_NE(dump.find("-= Debug output of skeleton dst =-"), std::string::npos);
    EXPECT_NE(dump.find("-- Animation 'reach' (length 2) --"), std::string::npos);
}

} // namespace

#include "ZorvLodStrategyManager.h"
#include "ZorvMeshManager.h"

namespace {

// Follows a skeleton name set on a mesh to a loaded skeleton, then to a name that cannot be
// loaded.
TEST_F(SkeletonTest, MeshesFindTheirSkeletonThroughTheManager) {
    // Declared before the mesh manager and therefore destroyed after it. The mesh pointer further
    // down is released before both.
    LodStrategyManager lods;
    MeshManager meshes;
    dir.write("media/readme.txt", "skeletons of this test");
    {
        SkeletonPtr rig = newSkeleton("rig.skeleton");
        rig->createBone("root", 0);
        rig->setBindingPose();
        rig->createAnimation("idle", 3);
        SkeletonSerializer().exportSkeleton(rig.get(), dir.file("media/rig.skeleton"));
        env.skeletons->removeAll();
    }
    env.groups->addResourceLocation(dir.file("media"), "FileSystem", "G");
    env.groups->initialiseResourceGroup("G");
    MeshPtr mesh = meshes.createManual("m", "G");
    mesh->createAnimation("blink", 0.5f);
    // Setting the name finds and loads the skeleton at once, with no separate load call on the
    // mesh.
    mesh->setSkeletonName("rig.skeleton");
    ASSERT_FALSE(mesh->getSkeleton().isNull());
    EXPECT_TRUE(mesh->getSkeleton()->isLoaded());
    AnimationStateSet set;
    // Collects states from both sources: "idle" from the skeleton and "blink" from the mesh
    // itself.
    mesh->_initAnimationState(&set);
    EXPECT_TRUE(set.hasAnimationState("idle"));
    EXPECT_FLOAT_EQ(set.getAnimationState("blink")->getLength(), 0.5f);

    // A failed load does not throw. The earlier skeleton is let go and a message is logged, so
    // code that needs bones must test getSkeleton, since hasSkeleton answers from the name.
    mesh->setSkeletonName("missing.skeleton");
    EXPECT_TRUE(mesh->getSkeleton().isNull());
    EXPECT_TRUE(mesh->hasSkeleton()); // the name stays, for tools to write
    EXPECT_TRUE(env.listener.contains("Unable to load skeleton missing.skeleton for Mesh m. This Mesh will not be "
                                      "animated. You can ignore this message if you are using an offline tool."));
}

} // namespace
