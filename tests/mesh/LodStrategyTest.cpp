// The values the LOD strategies measure for an object seen by a camera.
#include <gtest/gtest.h>

#include "MeshTestSupport.h"
#include "ZorvCamera.h"
#include "ZorvLodStrategy.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"

using namespace Zorv;

namespace {

// SceneManager can't be created by itself; the type name is the one thing this class has to add so
// that a camera and a node can be made.
class LodSceneManager : public SceneManager {
public:
    LodSceneManager() : SceneManager("lod") {}
    const String& getTypeName() const override {
        static const String type = "LodSceneManager";
        return type;
    }
};

// Has a fixed radius of 2, whose square, 4, is what the strategy takes off. Drawing is left empty
// because the test only measures.
class Ball : public MovableObject {
public:
    Ball() : MovableObject("ball") { box.setExtents(-2, -2, -2, 2, 2, 2); }
    const String& getMovableType() const override {
        static const String t = "Ball";
        return t;
    }
    const AxisAlignedBox& getBoundingBox() const override { return box; }
    Real getBoundingRadius() const override { return 2; }
    void _updateRenderQueue(RenderQueue*) override {}
    void visitRenderables(Renderable::Visitor*, bool) override {}
    AxisAlignedBox box;
};

TEST(LodStrategyTest, DistanceIsTheSquaredDepthLessTheRadiusAndPixelsNeedAViewport) {
    ZorvTest::MeshEnvironment env;
    LodSceneManager sm;
    Camera cam("cam", &sm);
    SceneNode node(&sm, "n");
    Ball ball;
    node.attachObject(&ball);
    node.setPosition(0, 0, -10);
    // Moving the node is not enough: the position in the world is worked out here, so each
    // setPosition is followed by an update.
    node._update(true, false);

    LodStrategy* distance = env.lodStrategies->getStrategy("Distance");
    // 10 squared less 2 squared is 96. Taking the radius off first would give 8 * 8 = 64.
    EXPECT_FLOAT_EQ(distance->getValue(&ball, &cam), 100 - 4);
    // Inside the object the value stops at 0, and the camera's LOD bias divides it.
    node.setPosition(0, 0, -1);
    node._update(true, false);
    EXPECT_FLOAT_EQ(distance->getValue(&ball, &cam), 0);
    node.setPosition(0, 0, -10);
    node._update(true, false);
    cam.setLodBias(2);
    // The same 96 as before, times the transformed bias of 1 / 2.
    EXPECT_FLOAT_EQ(distance->getValue(&ball, &cam), 48);
    EXPECT_FLOAT_EQ(distance->transformBias(2), 0.5f);

    LodStrategy* pixels = env.lodStrategies->getStrategy("PixelCount");
    EXPECT_EQ(pixels->getValue(&ball, &cam), pixels->getBaseValue()); // no viewport to count pixels in
    // The ball is declared after the node and is destroyed first, so it is detached before the
    // node could be left pointing at it.
    node.detachObject(&ball);
}

} // namespace
