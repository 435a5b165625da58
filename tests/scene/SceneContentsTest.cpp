// Scene animations and skies, through whole frames on the null render system.
#include "SceneRenderFixture.h"

#include "ZorvAnimable.h"
#include "ZorvAnimation.h"
#include "ZorvAnimationTrack.h"
#include "ZorvEntity.h"
#include "ZorvException.h"
#include "ZorvKeyFrame.h"
#include "ZorvMesh.h"
#include "ZorvRenderQueueListener.h"
#include "ZorvSceneNode.h"
#include "ZorvSubEntity.h"
#include "ZorvSubMesh.h"
#include "ZorvTextureUnitState.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Runs f and returns the description of the exception it throws. If nothing is thrown the
// placeholder text comes back, which makes the comparison fail with a readable message. Exceptions
// of types other than Ex or its subclasses pass through to the test framework.
template <typename Ex, typename F> std::string thrown(F f) {
    try {
        f();
    } catch (const Ex& e) {
        return e.getDescription();
    }
    return "<nothing thrown>";
}
// The statement is wrapped in a lambda that captures by reference, so it can use the test's local
// variables. The description must match msg exactly, not just in part.
#define EXPECT_THROW_MSG(stmt, Ex, msg) EXPECT_EQ(thrown<Ex>([&] { stmt; }), msg)

/// A number that counts how often an animation moves it.
class CountingValue : public AnimableValue {
public:
    // The base value equals the starting value of 10; animation deltas are added on top of it.
    CountingValue() : AnimableValue(REAL) { setAsBaseValue(Real(10)); }
    void setCurrentStateAsBaseValue() override { setAsBaseValue(value); }
    void setValue(Real v) override { value = v; }
    // Counting here shows how often the animation ran in a frame, which the value alone could
    // hide.
    void applyDeltaValue(Real d) override {
        value += d;
        ++applies;
    }
    Real value = 10;
    int applies = 0;
};

/// Records the renderables of every queue group as the groups are drawn.
class GroupRecorder : public RenderQueueListener {
public:
    explicit GroupRecorder(SceneManager* sm) : sm(sm) {}
    // Called as a group is about to be drawn, when its contents are already filed. Solids may sit
    // in the sorted list or under their passes, so both are read; the sets absorb repeats. The
    // bool is left alone, so no group is skipped.
    void renderQueueStarted(uint8 id, const String&, bool&) override {
        RenderQueueGroup* g = sm->getRenderQueue()->getQueueGroup(id);
        auto it = g->getIterator();
        while (it.hasMoreElements()) {
            RenderPriorityGroup* pg = it.getNext();
            for (const RenderablePass& rp : pg->getSolidsBasic()._getSortedList()) groups[rp.renderable].insert(id);
            for (auto& entry : pg->getSolidsBasic()._getGroupedPasses())
                for (Renderable* r : entry.second) groups[r].insert(id);
        }
    }
    SceneManager* sm;
    std::map<const Renderable*, std::set<uint8>> groups;
};

class SceneContentsTest : public SceneRenderTest {};

TEST_F(SceneContentsTest, SceneAnimationMovesNodeAlongKeyframesOncePerFrameWithTwoViewports) {
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode("moving", Vector3(1, 2, 3));
    // Fixes (1, 2, 3) as the state the keyframes are added to, so the track's translations are
    // offsets and not absolute positions.
    node->setInitialState();
    Animation* anim = sm->createAnimation("walk", 4);
    NodeAnimationTrack* track = anim->createNodeTrack(0, node);
    track->createNodeKeyFrame(0)->setTranslate(Vector3(0, 0, 0));
    track->createNodeKeyFrame(4)->setTranslate(Vector3(8, 0, -4));
    // The AnimableValuePtr below takes ownership. The raw pointer is kept for reading and must not
    // be used after the animation is destroyed.
    CountingValue* counter = new CountingValue();
    NumericAnimationTrack* numeric = anim->createNumericTrack(1, AnimableValuePtr(counter));
    numeric->createNumericKeyFrame(0)->setValue(Any(Real(0)));
    numeric->createNumericKeyFrame(4)->setValue(Any(Real(4)));

    AnimationState* state = sm->createAnimationState("walk");
    EXPECT_EQ(state->getLength(), 4);
    EXPECT_EQ(state->getTimePosition(), 0);
    EXPECT_EQ(state->getWeight(), 1);
    EXPECT_FALSE(state->getEnabled());
    // New states are disabled, so without this the frames below would leave the node alone.
    state->setEnabled(true);
    // A second viewport on the same scene: the animation must still run once per frame.
    target->addViewport(camera, 1, 0.5f, 0.5f, 0.5f, 0.5f);

    for (Real t : {Real(1), Real(3)}) {
        state->setTimePosition(t);
        counter->applies = 0;
        root->renderOneFrame();
        // Over 4 time units the offset grows to (8, 0, -4), which is (2, 0, -1) per unit. At 1 the
        // node is at (3, 2, 2) and at 3 it is at (7, 2, 0).
        EXPECT_TRUE(node->getPosition().positionEquals(Vector3(1 + 2 * t, 2, 3 - t), 1e-4f)) << t;
        EXPECT_EQ(counter->applies, 1) << t;
        // At time 3 the value is 13 and not 14, so the previous frame's delta has been taken back
        // before the new one is applied.
        EXPECT_NEAR(counter->value, 10 + t, 1e-4f) << t;
    }
    // A disabled state leaves its targets where they are.
    state->setEnabled(false);
    node->setPosition(0, 0, 0);
    root->renderOneFrame();
    EXPECT_EQ(node->getPosition(), Vector3::ZERO);

    // Names and errors; destroying the animation takes its state along, so the next frame is safe.
    EXPECT_THROW_MSG(sm->createAnimation("walk", 1), ItemIdentityException, "An animation with the name walk already exists");
    EXPECT_THROW_MSG(sm->getAnimation("run"), ItemIdentityException, "Cannot find animation with name run");
    EXPECT_THROW_MSG(sm->createAnimationState("run"), ItemIdentityException, "Cannot find animation with name run");
    // Enabled again so that a state outliving its animation would be picked up by the next frame.
    state->setEnabled(true);
    sm->destroyAnimation("walk");
    EXPECT_FALSE(sm->hasAnimation("walk"));
    EXPECT_FALSE(sm->hasAnimationState("walk"));
    EXPECT_NO_THROW(root->renderOneFrame());
    EXPECT_THROW_MSG(sm->destroyAnimation("walk"), ItemIdentityException, "Cannot find animation with name walk");

    sm->createAnimation("idle", 1);
    sm->createAnimationState("idle");
    sm->clearScene();
    EXPECT_FALSE(sm->hasAnimation("idle"));
    EXPECT_FALSE(sm->hasAnimationState("idle"));
}

TEST_F(SceneContentsTest, SkyBoxFacesSurroundTheCameraWithoutDepthWritesInTheirQueueGroup) {
    MaterialPtr sky = makeMaterial("sky");
    TextureUnitState* unit = sky->getTechnique(0)->getPass(0)->createTextureUnitState();
    unit->setAnimatedTextureName("sky.png", 6);
    // Away from the origin, so that a box which failed to follow the camera would be noticed.
    camera->setPosition(100, 20, -50);
    camera->setFarClipDistance(0);
    EXPECT_THROW_MSG(sm->setSkyBox(true, "nothing"), InvalidParametersException, "Sky box material 'nothing' not found.");
    sm->setSkyBox(true, "sky", 50, false);
    ASSERT_TRUE(sm->isSkyBoxEnabled());
    EXPECT_EQ(sm->getSkyBoxGenParameters().skyBoxDistance, 50);
    SceneNode* node = sm->getSkyBoxNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "SkyBoxNode");
    // The sky node hangs outside the scene tree. Its position is taken from the camera during the
    // frame, which is why it is compared only after rendering.
    EXPECT_EQ(node->getParent(), nullptr);
    Entity* box = sm->_getSkyBoxEntity();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getNumSubEntities(), 6u);
    EXPECT_FALSE(box->getCastShadows());

    GroupRecorder recorder(sm);
    // Registered for a single frame and removed again, since the recorder lives on the stack and
    // the scene manager outlasts it.
    sm->addRenderQueueListener(&recorder);
    root->renderOneFrame();
    sm->removeRenderQueueListener(&recorder);
    EXPECT_TRUE(node->_getDerivedPosition().positionEquals(camera->getDerivedPosition()));

    // Each face's material is its own copy: no depth writes, clamped, showing its own frame.
    const Vector3 outward[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // One index serves for the face, its material name, its texture frame and its outward
    // direction, so the order of that table is part of the expectation.
    for (unsigned int f = 0; f < 6; ++f) {
        SubEntity* sub = box->getSubEntity(f);
        EXPECT_EQ(sub->getMaterialName(), "sceneSkyBoxPlane" + std::to_string(f));
        Pass* p = sub->getMaterial()->getTechnique(0)->getPass(0);
        EXPECT_FALSE(p->getDepthWriteEnabled()) << f;
        EXPECT_EQ(p->getTextureUnitState(0)->getCurrentFrame(), f);
        EXPECT_EQ(p->getTextureUnitState(0)->getTextureAddressingMode().u, TAM_CLAMP);
        // For a face that was never drawn, operator[] creates an empty set and the check fails
        // cleanly. The late group follows from passing false as the last argument of setSkyBox.
        EXPECT_EQ(recorder.groups[sub], std::set<uint8>{QUEUE_GROUP_SKIES_LATE}) << f;
        // The face's four corners lie on its side of the box, `distance` out from the camera.
        VertexData* vd = box->getMesh()->getSubMesh(f)->vertexData;
        ASSERT_EQ(vd->vertexCount, 4u);
        // Vertices are five floats apart, with the position in the first three. The buffer stays
        // locked while v is read and is unlocked after the corners.
        const float* v = static_cast<const float*>(vd->vertexBufferBinding->getBuffer(0)->lock(HardwareBuffer::LOCK_READ_ONLY));
        Matrix4 world;
        sub->getWorldTransforms(&world);
        for (int c = 0; c < 4; ++c) {
            const Vector3 local(v[c * 5], v[c * 5 + 1], v[c * 5 + 2]);
            // The dot product with the outward direction gives the distance of the corner's plane
            // from the centre, which has to be 50 whichever corner it is.
            EXPECT_FLOAT_EQ(local.dotProduct(outward[f]), 50) << f;
            EXPECT_TRUE((world * local).positionEquals(camera->getDerivedPosition() + local, 1e-3f));
        }
        vd->vertexBufferBinding->getBuffer(0)->unlock();
    }
    // Set again it is rebuilt, not doubled; clearScene switches it off and forgets the node.
    sm->setSkyBox(true, "sky", 80, true);
    // The node is reused, but its single attached object is a new box, so the box pointer fetched
    // earlier must not be used from here on.
    EXPECT_EQ(sm->getSkyBoxNode(), node);
    EXPECT_EQ(node->numAttachedObjects(), 1u);
    sm->clearScene();
    EXPECT_FALSE(sm->isSkyBoxEnabled());
    EXPECT_EQ(sm->getSkyBoxNode(), nullptr);
    EXPECT_NO_THROW(root->renderOneFrame());
}

TEST_F(SceneContentsTest, SkyBoxIsOneSectionForACubicTextureAndSixWithoutATextureUnit) {
    MaterialPtr cubic = makeMaterial("cubic");
    cubic->getTechnique(0)->getPass(0)->createTextureUnitState()->setCubicTextureName("space.dds", true);
    makeMaterial("plain"); // no texture unit at all: one face each
    sm->setSkyBox(true, "plain", 10);
    EXPECT_EQ(sm->_getSkyBoxEntity()->getNumSubEntities(), 6u);
    sm->setSkyBox(true, "cubic", 10);
    // Fetched anew because the second setSkyBox replaced the six-section box.
    Entity* box = sm->_getSkyBoxEntity();
    ASSERT_EQ(box->getNumSubEntities(), 1u);
    // With a cubic texture the given material itself loses its depth writes, whereas the six-face
    // box changes copies.
    EXPECT_FALSE(cubic->getTechnique(0)->getPass(0)->getDepthWriteEnabled());
    VertexData* vd = box->getMesh()->getSubMesh(0)->vertexData;
    // Six faces of four corners each share the one section.
    ASSERT_EQ(vd->vertexCount, 24u);
    // Cube map coordinates: the corner's direction with z negated.
    const float* v = static_cast<const float*>(vd->vertexBufferBinding->getBuffer(0)->lock(HardwareBuffer::LOCK_READ_ONLY));
    // Six floats per vertex: three for the position, three for the texture coordinate. A corner at
    // (10, 10, -10) has the direction (0.577, 0.577, -0.577) and stores +0.577 as its last
    // coordinate, which the check negates back.
    for (int c = 0; c < 24; ++c) {
        const Vector3 dir = Vector3(v[c * 6], v[c * 6 + 1], v[c * 6 + 2]).normalisedCopy();
        EXPECT_TRUE(Vector3(v[c * 6 + 3], v[c * 6 + 4], -v[c * 6 + 5]).positionEquals(dir, 1e-5f)) << c;
    }
    vd->vertexBufferBinding->getBuffer(0)->unlock();

    // Its node destroyed by hand, the sky is off and nothing points at the freed node.
    sm->destroySceneNode("SkyBoxNode");
    EXPECT_FALSE(sm->isSkyBoxEnabled());
    EXPECT_EQ(sm->_getSkyBoxEntity(), nullptr);
    // Switching the sky on with no node behind it must not bring the old one back to life during
    // the next frame.
    sm->setSkyBoxEnabled(true);
    EXPECT_NO_THROW(root->renderOneFrame());
    sm->setSkyBox(true, "plain", 10);
    EXPECT_NE(sm->getSkyBoxNode(), nullptr);
}

TEST_F(SceneContentsTest, SkyPlaneAndDomeAreBuiltAndQueuedFirst) {
    MaterialPtr sky = makeMaterial("clouds");
    camera->setPosition(0, 0, 0);
    EXPECT_THROW_MSG(sm->setSkyPlane(true, Plane(Vector3::UNIT_Y, 100), "none"), InvalidParametersException,
                     "Sky plane material 'none' not found.");
    EXPECT_THROW_MSG(sm->setSkyDome(true, "none"), InvalidParametersException, "Sky dome material 'none' not found.");
    sm->setSkyPlane(true, Plane(-Vector3::UNIT_Y, 100), "clouds", 2, 4, true, 0.5f, 4, 4);
    sm->setSkyDome(true, "clouds", 5, 8, 400, true, Quaternion::IDENTITY, 4, 4, 2);
    // The plane and the dome were given the material directly, so its own pass has depth writes
    // switched off.
    EXPECT_FALSE(sky->getTechnique(0)->getPass(0)->getDepthWriteEnabled());
    EXPECT_EQ(sm->getSkyPlaneGenParameters().skyPlaneBow, 0.5f);
    EXPECT_EQ(sm->getSkyDomeGenParameters().skyDomeYSegments_keep, 2);
    ASSERT_NE(sm->getSkyPlaneNode(), nullptr);
    ASSERT_NE(sm->getSkyDomeNode(), nullptr);
    EXPECT_EQ(sm->getSkyPlaneNode()->getName(), "sceneSkyPlaneNode");
    EXPECT_EQ(sm->getSkyDomeNode()->numAttachedObjects(), 5u); // no bottom

    GroupRecorder recorder(sm);
    sm->addRenderQueueListener(&recorder);
    root->renderOneFrame();
    sm->removeRenderQueueListener(&recorder);
    size_t early = 0;
    for (auto& entry : recorder.groups) early += entry.second.count(QUEUE_GROUP_SKIES_EARLY);
    // One plane and five dome sides. Each renderable counts once at most, because its groups are
    // kept in a set.
    EXPECT_EQ(early, 6u);
    sm->setSkyPlaneEnabled(false);
    sm->setSkyDomeEnabled(false);
    // Clears the first frame's records, so whatever appears now was drawn in the second.
    recorder.groups.clear();
    sm->addRenderQueueListener(&recorder);
    root->renderOneFrame();
    sm->removeRenderQueueListener(&recorder);
    // The scene holds nothing but the two skies, so with both disabled no solid renderable is left
    // in the queue.
    EXPECT_TRUE(recorder.groups.empty());
}

} // namespace
