/*
 * Renders whole frames through a viewport and checks which calls reach the render system, using a
 * journal of those calls. The fixture places one object with a single renderable in front of the
 * camera; a test then changes the pass, lights, camera or listeners, calls renderFrame() and
 * compares the journal lines picked out by calls(). Light scissor rectangles, clip planes and the
 * list of affecting lights are asked of the scene manager directly. Settings persist between
 * frames of the same test, so a test with several frames sets again whatever must differ.
 */
#include "SceneRenderFixture.h"

#include <algorithm>
#include <cmath>

#include "ZorvAutoParamDataSource.h"
#include "ZorvException.h"
#include "ZorvRenderQueueListener.h"
#include "ZorvSceneNode.h"
#include "ZorvStringConverter.h"

using namespace Zorv;
using ZorvTest::TestRenderable;

namespace {

/// A movable object that queues one test renderable.
class TestObject : public MovableObject {
public:
    // A cube of side 2 around the origin. Tests may change the box directly, but then have to tell
    // the parent node, which keeps its own merged bounds.
    explicit TestObject(const MaterialPtr& m) : MovableObject("test object"), rend(m) {
        box.setExtents(-1, -1, -1, 1, 1, 1);
    }
    const String& getMovableType() const override {
        static const String t = "TestObject";
        return t;
    }
    const AxisAlignedBox& getBoundingBox() const override { return box; }
    // Large enough for the default box, whose corners lie √3, about 1.73, from the centre.
    Real getBoundingRadius() const override { return 2; }
    void _updateRenderQueue(RenderQueue* q) override { q->addRenderable(&rend); }
    void visitRenderables(Renderable::Visitor* v, bool) override { v->visit(&rend, 0, false); }

    // Held by value while the queue is given its address, so the object has to outlive the frame
    // that draws it.
    TestRenderable rend;
    AxisAlignedBox box;
};

class ScenePipelineTest : public ZorvTest::SceneRenderTest {
protected:
    // The base set-up runs first because it supplies the scene manager and camera used below. The
    // camera then sits at z = 50 looking at the object at the origin.
    void SetUp() override {
        SceneRenderTest::SetUp();
        material = makeMaterial("pipeline");
        pass = material->getTechnique(0)->getPass(0);
        object = std::make_unique<TestObject>(material);
        sm->getRootSceneNode()->attachObject(object.get());
        camera->setPosition(0, 0, 50);
        camera->lookAt(Vector3::ZERO);
        // The lights stand at x = 0 to 4. The scene manager knows them all, but the renderable's
        // own list stays empty until giveLights() fills it.
        for (int i = 0; i < 5; ++i) {
            Light* l = sm->createLight("light" + StringConverter::toString(i));
            l->setPosition(Real(i), 0, 0);
            lights.push_back(l);
        }
    }
    void TearDown() override {
        // The node holds a plain pointer to the object, so the object is detached before it is
        // destroyed. Both steps come before the base tear-down.
        if (object) object->detachFromParent();
        object.reset();
        // Materials go before Root, which deletes the passes they leave behind.
        material.setNull();
        SceneRenderTest::TearDown();
    }

    /// Renders the viewport once with the journal on; the draws, in order.
    std::vector<std::string> renderFrame() {
        // Clearing first limits the journal to this frame, and switching recording off afterwards
        // keeps later calls out of it. The journal stays readable, so a test can still query other
        // calls after this returns.
        control->clearJournal();
        control->setRecording(true);
        viewport->update();
        control->setRecording(false);
        // The trailing space ends the call name, so a longer name beginning the same way is not
        // counted as a draw.
        return calls("_render ");
    }

    /// The light sets sent to the render system, leaving out the frame's switch-off.
    std::vector<std::string> lightsSent() const {
        // An empty result therefore means that no lights were sent for drawing, even if the
        // switch-off was recorded.
        std::vector<std::string> out;
        for (const std::string& c : calls("_useLights"))
            if (c != "_useLights 0 0") out.push_back(c);
        return out;
    }

    void giveLights(size_t n) {
        // Replaces the previous list. The index is not checked, so n must not exceed the five
        // lights made in SetUp.
        object->rend.lights.clear();
        for (size_t i = 0; i < n; ++i) object->rend.lights.push_back(lights[i]);
    }

    MaterialPtr material;
    // A plain pointer into the material, usable only while the material keeps the pass alive.
    Pass* pass = nullptr;
    std::unique_ptr<TestObject> object;
    std::vector<Light*> lights;
};

} // namespace

// Five lights in groups of two give 2 + 2 + 1, hence three draws, the last with a single light.
// Four bias calls are expected: one from the pass set-up and one for each of the three draws.
TEST_F(ScenePipelineTest, PerLightIterationDrawsOncePerLightGroupWithGrowingDepthBias) {
    giveLights(5);
    pass->setIteratePerLight(true, false);
    pass->setLightCountPerIteration(2);
    pass->setDepthBias(1.0f);
    pass->setIterationDepthBias(0.5f);

    EXPECT_EQ(renderFrame().size(), 3u);
    // The pass set-up first, then one bias per iteration: constant + per-iteration bias * draws so far.
    EXPECT_EQ(calls("_setDepthBias"),
              (std::vector<std::string>{"_setDepthBias 1 0", "_setDepthBias 1 0", "_setDepthBias 1.5 0",
                                        "_setDepthBias 2 0"}));
    // The first number is the size of the group. The second is the pass's limit on simultaneous
    // lights, as the cases of the next test show.
    EXPECT_EQ(lightsSent(), (std::vector<std::string>{"_useLights 2 8", "_useLights 2 8", "_useLights 1 8"}));
}

TEST_F(ScenePipelineTest, StartLightAndMaximumChooseTheLightsOfASinglePass) {
    struct Case {
        const char* name;
        size_t lightCount;
        unsigned short start, max;
        size_t draws;
        const char* lightsSent;
    };
    // Starting at light 2 of a list of two leaves nothing, and the object is then skipped instead
    // of being drawn unlit. Starting at 1 of five leaves four, which the limit cuts to two.
    const Case cases[] = {
        {"all lights", 3, 0, 8, 1, "_useLights 3 8"},
        {"start past the list", 2, 2, 8, 0, nullptr},
        {"start 1, at most 2", 5, 1, 2, 1, "_useLights 2 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        giveLights(c.lightCount);
        // The cases share one pass, so both values are set each time and nothing carries over from
        // the case before.
        pass->setStartLight(c.start);
        pass->setMaxSimultaneousLights(c.max);
        EXPECT_EQ(renderFrame().size(), c.draws);
        const std::vector<std::string> sent = lightsSent();
        // A null expectation stands for a case that must send no lights at all.
        if (c.lightsSent) {
            EXPECT_EQ(sent, std::vector<std::string>{c.lightsSent});
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
}

// The light is at the origin, straight ahead of the first camera and 20 units to the left of the
// second. If a rectangle stored for the first camera were returned for the second, the two would
// be equal and the strict comparisons would fail.
TEST_F(ScenePipelineTest, ScissorRectanglesAreKeptPerCameraWithinAFrame) {
    Light* l = lights[0];
    l->setPosition(0, 0, 0);
    l->setAttenuation(5, 1, 0, 0);
    Camera* other = sm->createCamera("other");
    other->setNearClipDistance(1);
    other->setPosition(20, 0, 50);
    other->lookAt(Vector3(20, 0, 0));
    // Stored as a copy, so the second query cannot change the first result.
    const SceneManager::LightClippingInfo a = sm->getLightScissorRect(l, camera);
    const SceneManager::LightClippingInfo b = sm->getLightScissorRect(l, other);
    // Centred for the first camera, off to the left for the second.
    EXPECT_NEAR(a.scissorLeft, -a.scissorRight, 1e-4f);
    EXPECT_LT(b.scissorRight, a.scissorRight);
    EXPECT_LT(b.scissorLeft, a.scissorLeft);
}

TEST_F(ScenePipelineTest, LightClipPlanesBoundThePointLightCubeAndTheSpotlightCone) {
    Light* point = lights[1];
    point->setPosition(3, 4, 5);
    point->setAttenuation(2, 1, 0, 0);
    const PlaneList& planes = sm->getLightClippingPlanes(point);
    ASSERT_EQ(planes.size(), 6u);
    // The light's range is 2, so its own position lies 2 from each face of the cube. The distances
    // are positive because the plane normals point inwards.
    for (const Plane& p : planes) EXPECT_NEAR(p.getDistance(Vector3(3, 4, 5)), 2.0f, 1e-4f);

    // A direction that is not unit length must not move the far plane or bend the sides.
    Light* spot = lights[2];
    spot->setType(Light::LT_SPOTLIGHT);
    spot->setPosition(0, 0, 0);
    // Length 0.5 on purpose: scaling this vector directly by the range of 10 would give a far
    // plane at 5 instead of 10.
    spot->setDirection(0, -0.5f, 0);
    spot->setAttenuation(10, 1, 0, 0);
    spot->setSpotlightRange(Degree(30), Degree(40));
    const PlaneList& cone = sm->getLightClippingPlanes(spot);
    ASSERT_EQ(cone.size(), 6u);
    // The far plane is expected at index 1. The point lies 9.9 along the axis, which leaves 10 −
    // 9.9 = 0.1 to the plane.
    EXPECT_NEAR(cone[1].getDistance(Vector3(0, -9.9f, 0)), 0.1f, 1e-3f) << "far plane at the range";
    for (const Plane& p : cone) {
        // Plane distances are true lengths only with unit normals, so this also backs the distance
        // checks.
        EXPECT_NEAR(p.normal.length(), 1.0f, 1e-4f);
        EXPECT_GE(p.getDistance(Vector3(0, -5, 0)), 0.0f) << "a point on the axis is inside";
    }
}

// The world position (1010, 0, 0) minus the camera position (1000, 0, 50) gives the expected
// translation (10, 0, −50).
TEST_F(ScenePipelineTest, CameraRelativeRenderingRemovesTheCameraPositionFromWorldMatrices) {
    camera->setPosition(1000, 0, 50);
    camera->lookAt(Vector3(1000, 0, 0));
    Matrix4 world = Matrix4::IDENTITY;
    world.setTrans(Vector3(1010, 0, 0));
    object->rend.transforms = {world};
    // The node stays at the origin while the camera moves to x = 1000, so the box is stretched
    // across that view; otherwise the object would be culled and no matrix sent.
    object->box.setExtents(-1000, -10, -10, 2000, 10, 10);
    // The box was changed without the node's knowledge, so the node has to be told to rebuild its
    // bounds.
    object->getParentSceneNode()->needUpdate();
    sm->setCameraRelativeRendering(true);
    ASSERT_EQ(renderFrame().size(), 1u);
    Matrix4 expected = Matrix4::IDENTITY;
    expected.setTrans(Vector3(10, 0, -50));
    // Matrices are compared as text, so the result must print exactly like the expected matrix.
    EXPECT_EQ(calls("_setWorldMatrix").back(), "_setWorldMatrix " + StringConverter::toString(expected));
}

// Mirroring the view reverses the order in which triangle corners appear, so the winding has to be
// swapped for culling to keep the right faces. The second frame checks that the flag is reset, not
// left over.
TEST_F(ScenePipelineTest, AReflectedCameraInvertsTheWinding) {
    camera->enableReflection(Plane(Vector3::UNIT_Y, 0));
    renderFrame();
    EXPECT_TRUE(rs->getInvertVertexWinding());
    camera->disableReflection();
    renderFrame();
    EXPECT_FALSE(rs->getInvertVertexWinding());
}

TEST_F(ScenePipelineTest, ListenersSkipOrRepeatAGroup) {
    struct Listener : RenderQueueListener {
        int starts = 0, ends = 0, repeats = 0;
        bool skip = false;
        void renderQueueStarted(uint8 id, const String&, bool& s) override {
            // Both actions belong to the condition, joined by the comma; for other groups the skip
            // flag is left as it came in.
            if (id == QUEUE_GROUP_MAIN) ++starts, s = skip;
        }
        void renderQueueEnded(uint8 id, const String&, bool& r) override {
            if (id != QUEUE_GROUP_MAIN) return;
            ++ends;
            // With repeats at 1, the first end asks for another pass and lowers the count to 0,
            // and the second declines. That gives two starts, two ends and two draws.
            r = repeats-- > 0;
        }
    } listener;
    sm->addRenderQueueListener(&listener);
    listener.repeats = 1;
    EXPECT_EQ(renderFrame().size(), 2u);
    EXPECT_EQ(listener.starts, 2);
    EXPECT_EQ(listener.ends, 2);

    // Resets the counters by assigning to the same object, so the pointer registered with the
    // scene manager stays valid.
    listener = Listener();
    listener.skip = true;
    EXPECT_EQ(renderFrame().size(), 0u);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_EQ(listener.ends, 0) << "a skipped group is not ended";
    sm->removeRenderQueueListener(&listener);

    // Include mode with nothing listed draws nothing.
    sm->setSpecialCaseRenderQueueMode(SceneManager::SCRQM_INCLUDE);
    EXPECT_EQ(renderFrame().size(), 0u);
    sm->addSpecialCaseRenderQueue(QUEUE_GROUP_MAIN);
    EXPECT_EQ(renderFrame().size(), 1u);
}

// The exception must still reach the caller, but only after the frame has been closed and the
// current scene manager cleared.
TEST_F(ScenePipelineTest, AnExceptionInsideTheFrameEndsItAndLeavesNoCurrentSceneManager) {
    struct Thrower : RenderQueueListener {
        void renderQueueStarted(uint8, const String&, bool&) override {
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "listener failed", "Thrower::renderQueueStarted");
        }
    } thrower;
    sm->addRenderQueueListener(&thrower);
    // Recording is switched by hand because the exception would leave renderFrame() before it
    // could turn recording off.
    control->clearJournal();
    control->setRecording(true);
    EXPECT_THROW(viewport->update(), InternalErrorException);
    control->setRecording(false);
    sm->removeRenderQueueListener(&thrower);
    EXPECT_EQ(root->_getCurrentSceneManager(), nullptr);
    // Taking the last entry of an empty journal would be undefined, so this stops the test first.
    ASSERT_FALSE(control->getJournal().empty());
    EXPECT_EQ(control->getJournal().back(), "_endFrame");
}

// A listener draws an extra renderable in the middle of a frame with its own matrices. The
// parameter source must name the frame's camera again afterwards, or the groups that follow would
// use wrong values.
TEST_F(ScenePipelineTest, ManualRenderFromAListenerLeavesTheFrameCameraInPlace) {
    struct Listener : RenderQueueListener {
        SceneManager* sm;
        Pass* pass;
        Renderable* extra;
        // Starts as null, so the test also fails if the listener is never called.
        const Camera* cameraAfter = nullptr;
        void renderQueueStarted(uint8, const String&, bool&) override {
            sm->manualRender(extra, pass, nullptr, Matrix4::IDENTITY, Matrix4::IDENTITY);
            cameraAfter = sm->_getAutoParamDataSource()->getCurrentCamera();
        }
    } listener;
    TestRenderable extra(material);
    listener.sm = sm;
    listener.pass = pass;
    listener.extra = &extra;
    sm->addRenderQueueListener(&listener);
    renderFrame();
    sm->removeRenderQueueListener(&listener);
    EXPECT_EQ(listener.cameraAfter, camera);
}

TEST_F(ScenePipelineTest, ARenderableWithMoreWorldMatricesThanTheBufferStillDraws) {
    // Gives the renderable 300 matrices, the last one unlike the others, and expects a single
    // draw.
    object->rend.transforms.assign(300, Matrix4::IDENTITY);
    object->rend.transforms[299].setTrans(Vector3(1, 2, 3));
    EXPECT_EQ(renderFrame().size(), 1u);
}

// The camera is at z = 50 looking down −Z. The first light is in view at the origin; the second,
// at z = 5000 with a range of 5, lies far behind the camera. The directional light has no range
// limit, so it counts wherever it stands.
TEST_F(ScenePipelineTest, OnlyLightsWhoseRangeReachesTheFrustumAffectIt) {
    Light* near = lights[0];
    near->setPosition(0, 0, 0);
    near->setAttenuation(5, 1, 0, 0);
    Light* far = lights[1];
    far->setPosition(0, 0, 5000);
    far->setAttenuation(5, 1, 0, 0);
    Light* sun = lights[2];
    sun->setType(Light::LT_DIRECTIONAL);
    // Hides the remaining lights so that the final count of two is exact.
    for (size_t i = 3; i < lights.size(); ++i) lights[i]->setVisible(false);
    // A frame is rendered first so that the list read below reflects the lights as set up here.
    renderFrame();
    const LightList& affecting = sm->_getLightsAffectingFrustum();
    EXPECT_NE(std::find(affecting.begin(), affecting.end(), near), affecting.end());
    EXPECT_EQ(std::find(affecting.begin(), affecting.end(), far), affecting.end());
    EXPECT_NE(std::find(affecting.begin(), affecting.end(), sun), affecting.end());
    EXPECT_EQ(affecting.size(), 2u);
}

namespace {
/// A renderable that names its material and leaves the technique to the base class.
class MaterialOnlyRenderable : public Renderable {
public:
    // Overrides getMaterial() but not getTechnique(), so the technique has to come from the base
    // class's own lookup.
    explicit MaterialOnlyRenderable(const MaterialPtr& m) : material(m) {}
    const MaterialPtr& getMaterial() const override { return material; }
    void getRenderOperation(RenderOperation& op) override {
        op.operationType = RenderOperation::OP_TRIANGLE_LIST;
        op.useIndexes = false;
        op.vertexData = nullptr;
    }
    void getWorldTransforms(Matrix4* xform) const override { *xform = Matrix4::IDENTITY; }
    Real getSquaredViewDepth(const Camera*) const override { return 0; }
    const LightList& getLights() const override { return lights; }
    MaterialPtr material;
    LightList lights;
};

class MaterialOnlyObject : public TestObject {
public:
    // The inherited renderable gets an empty material because it is never handed out: both
    // overrides below pass on the plain one instead.
    explicit MaterialOnlyObject(const MaterialPtr& m) : TestObject(MaterialPtr()), plain(m) {}
    void _updateRenderQueue(RenderQueue* q) override { q->addRenderable(&plain); }
    void visitRenderables(Renderable::Visitor* v, bool) override { v->visit(&plain, 0, false); }
    MaterialOnlyRenderable plain;
};
} // namespace

// Simple renderables, overlays and billboards name only their material: they must draw with it,
// not with the plain white default.
TEST_F(ScenePipelineTest, ARenderableThatNamesOnlyItsMaterialDrawsWithThatMaterialsBestTechnique) {
    // Three different values, none of them white, which can be represented exactly and so print
    // without rounding in the journal.
    pass->setDiffuse(0.25f, 0.5f, 0.75f, 1.0f);
    // Takes the fixture's object out of the scene, so the single surface set-up expected below can
    // only come from the plain renderable.
    object->detachFromParent();
    MaterialOnlyObject plainObject(material);
    sm->getRootSceneNode()->attachObject(&plainObject);
    EXPECT_EQ(plainObject.plain.getTechnique(), material->getTechnique(0));

    renderFrame();
    const std::vector<std::string> surfaces = calls("_setSurfaceParams");
    // Detached before the assertion, which would leave the test at once on failure and destroy the
    // object while the root node still pointed to it.
    plainObject.detachFromParent();
    ASSERT_EQ(surfaces.size(), 1u);
    // ambient, then the diffuse set above
    EXPECT_NE(surfaces[0].find(" 0.25 0.5 0.75 1 "), std::string::npos) << surfaces[0];
}
