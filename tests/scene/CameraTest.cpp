/*
 * Checks a camera's projection, culling, placement, picking rays, reflection and render callbacks
 * against values that can be worked out by hand. Most tests share a fixture with a 90° square
 * view, where the frustum's edge lies as far from the axis as the point is ahead of the eye.
 * Cameras are created by a test scene manager, which also destroys them, and may be attached to
 * scene nodes whose transform they follow. Tests usually change one setting and then query again,
 * so they also show that derived matrices and planes are brought up to date.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestObjects.h"
#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvMath.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using ZorvTest::TestSceneManager;

namespace {

::testing::AssertionResult near(const Vector3& a, const Vector3& b, Real tol = Real(1e-4)) {
    // The tolerance absorbs rounding in single-precision transforms; a failure prints both vectors
    // instead of just "false".
    if (a.positionEquals(b, tol)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " differs from " << b;
}

/// A camera at the origin looking down −Z with a square 90° frustum, near 1, far 100.
struct CameraFixture : ::testing::Test {
    TestSceneManager sm;
    // Initialised through sm, so sm has to be declared first. The scene manager owns the camera,
    // and the tests do not delete it.
    Camera* cam = sm.createCamera("cam");
    void SetUp() override {
        // tan(45°) is 1, so with aspect ratio 1 the side planes are at x = ±d and y = ±d at
        // distance d. The expected numbers in the tests below follow from this.
        cam->setFOVy(Radian(Math::HALF_PI));
        cam->setAspectRatio(1);
        cam->setNearClipDistance(1);
        cam->setFarClipDistance(100);
    }
};

TEST_F(CameraFixture, InfiniteFarPlaneProjectionAndCulling) {
    // A far distance of 0 stands for no far plane at all.
    cam->setFarClipDistance(0);
    const Matrix4& p = cam->getProjectionMatrix();
    EXPECT_NEAR(p[0][0], 1, 1e-6);
    EXPECT_NEAR(p[1][1], 1, 1e-6);
    EXPECT_EQ(p[2][0], 0);
    EXPECT_EQ(p[2][1], 0);
    // As far grows without limit, these two terms tend to -1 and -2 × near = -2. The expected
    // values are 1e-5 closer to zero than those limits.
    EXPECT_NEAR(p[2][2], -0.99999, 1e-7);
    EXPECT_NEAR(p[2][3], -1.99999, 1e-7);
    EXPECT_EQ(p[3][2], -1);
    EXPECT_EQ(p[3][3], 0);

    // Nothing is too far away.
    const AxisAlignedBox farBox(-1, -1, -1e7f - 1, 1, 1, -1e7f);
    EXPECT_TRUE(cam->isVisible(farBox));
    EXPECT_TRUE(cam->isVisible(Sphere(Vector3(0, 0, -1e7f), 1)));
    EXPECT_TRUE(cam->isVisible(Vector3(0, 0, -1e7f)));
    // The bounding radius stays a finite number even though the view has no far end.
    EXPECT_EQ(cam->getBoundingRadius(), 100000);
}

TEST_F(CameraFixture, FiniteProjectionMapsNearAndFarToTheDepthRange) {
    const Matrix4& p = cam->getProjectionMatrix();
    // Multiplying a point divides by w, so depths come out between -1 and 1. At z = -100 the
    // undivided depth is 100 and w is 100, which gives 1.
    EXPECT_NEAR((p * Vector3(0, 0, -1)).z, -1, 1e-5);
    EXPECT_NEAR((p * Vector3(0, 0, -100)).z, 1, 1e-5);
    EXPECT_NEAR((p * Vector3(1, 1, -1)).x, 1, 1e-5); // the frustum edge at the near plane
}

TEST_F(CameraFixture, OrthographicWindowSetsAspectAndExtentsAndIgnoresTheOffset) {
    cam->setProjectionType(PROJECTION_ORTHOGRAPHIC);
    cam->setOrthoWindow(20, 10);
    cam->setFrustumOffset(3, 4);
    // The aspect ratio comes from the window, 20 / 10 = 2, and replaces the 1 set by the fixture.
    // The extents are half the window on each side, unmoved by the offset of 3 and 4.
    EXPECT_FLOAT_EQ(cam->getAspectRatio(), 2);
    EXPECT_FLOAT_EQ(cam->getOrthoWindowWidth(), 20);
    Real l, r, t, b;
    cam->getFrustumExtents(l, r, t, b);
    EXPECT_FLOAT_EQ(l, -10);
    EXPECT_FLOAT_EQ(r, 10);
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_FLOAT_EQ(b, -5);
    const Matrix4& p = cam->getProjectionMatrix();
    EXPECT_NEAR((p * Vector3(10, 5, -1)).x, 1, 1e-6);
    // The same height maps to the same place at depth 50 as at any other depth, since nothing
    // shrinks with distance here.
    EXPECT_NEAR((p * Vector3(10, 5, -50)).y, 1, 1e-6);
    // A 1 in this corner keeps w at 1, where the perspective matrix above has 0.
    EXPECT_EQ(p[3][3], 1);

    // Setting only the width keeps the aspect ratio of 2, so the height follows as 40 / 2 = 20.
    cam->setOrthoWindowWidth(40);
    EXPECT_FLOAT_EQ(cam->getOrthoWindowHeight(), 20);
}

TEST_F(CameraFixture, CulledBoxesReportTheFirstRejectingPlane) {
    struct Case {
        const char* name;
        AxisAlignedBox box;
        bool visible;
        // Checked only for boxes that are culled and not null; in the other rows it just fills the
        // column.
        FrustumPlane plane;
    };
    // Planes are tried in a fixed order with near and far ahead of the sides, so a box outside
    // several planes reports the earliest. The straddling box shows the other rule: at depth 11
    // the left edge is at x = -11, inside its range of -12 to -9, so it stays visible.
    const Case cases[] = {
        {"inside", AxisAlignedBox(-1, -1, -11, 1, 1, -9), true, FRUSTUM_NEAR},
        {"straddling the left plane", AxisAlignedBox(-12, -1, -11, -9, 1, -9), true, FRUSTUM_NEAR},
        {"behind the eye", AxisAlignedBox(-1, -1, 2, 1, 1, 3), false, FRUSTUM_NEAR},
        {"beyond far", AxisAlignedBox(-1, -1, -300, 1, 1, -200), false, FRUSTUM_FAR},
        {"left", AxisAlignedBox(-30, -1, -11, -20, 1, -9), false, FRUSTUM_LEFT},
        {"right", AxisAlignedBox(20, -1, -11, 30, 1, -9), false, FRUSTUM_RIGHT},
        {"above", AxisAlignedBox(-1, 20, -11, 1, 30, -9), false, FRUSTUM_TOP},
        {"below", AxisAlignedBox(-1, -30, -11, 1, -20, -9), false, FRUSTUM_BOTTOM},
        {"behind and left: near comes first", AxisAlignedBox(-30, -1, 2, -20, 1, 3), false, FRUSTUM_NEAR},
        {"left and beyond far: far comes first", AxisAlignedBox(-1000, -1, -300, -900, 1, -200), false, FRUSTUM_FAR},
        {"null", AxisAlignedBox(), false, FRUSTUM_NEAR},
        {"infinite", AxisAlignedBox(AxisAlignedBox::EXTENT_INFINITE), true, FRUSTUM_NEAR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value the call must overwrite when it culls, and keep when it does not.
        const FrustumPlane untouched = c.plane == FRUSTUM_RIGHT ? FRUSTUM_LEFT : FRUSTUM_RIGHT;
        FrustumPlane culledBy = untouched;
        EXPECT_EQ(cam->isVisible(c.box, &culledBy), c.visible);
        if (!c.visible && !c.box.isNull()) {
            EXPECT_EQ(culledBy, c.plane);
        }
        // A null box is reported as not visible, yet no plane rejected it, so the caller's
        // variable must keep its value.
        if (c.visible || c.box.isNull()) {
            EXPECT_EQ(culledBy, untouched);
        }
    }
}

TEST_F(CameraFixture, PlanesCornersAndSpheresFollowThePlacement) {
    cam->setPosition(5, 0, 0);
    cam->yaw(Radian(Math::HALF_PI)); // now looking down −X
    // The eye is at x = 5 looking towards smaller x, so this point is 15 units ahead and the next
    // one 5 units behind.
    EXPECT_TRUE(cam->isVisible(Vector3(-10, 0, 0)));
    EXPECT_FALSE(cam->isVisible(Vector3(10, 0, 0)));
    // The centre is 10 units straight out to the side, about 7.07 from the side plane and 1 behind
    // the near plane. Radius 9.5 reaches past both, and radius 0.5 past neither.
    EXPECT_TRUE(cam->isVisible(Sphere(Vector3(5, 0, -10), Real(9.5)))); // reaches into the left edge
    FrustumPlane culledBy;
    EXPECT_FALSE(cam->isVisible(Sphere(Vector3(5, 0, -10), Real(0.5)), &culledBy));

    // Corners: near top-right first, 1 unit ahead of the eye.
    const Vector3* corners = cam->getWorldSpaceCorners();
    EXPECT_TRUE(near(corners[0], Vector3(4, 1, -1)));
    // The far corner diagonally opposite: 100 units ahead gives x = 5 - 100 = -95, and the
    // half-extent at that distance is 100 as well.
    EXPECT_TRUE(near(corners[6], Vector3(-95, -100, 100)));
    // The near plane lies 1 unit ahead of the eye, so it passes through x = 4.
    EXPECT_NEAR(cam->getFrustumPlane(FRUSTUM_NEAR).getDistance(Vector3(4, 0, 0)), 0, 1e-5);
}

TEST_F(CameraFixture, ProjectSphereGivesTheTangentRectangle) {
    Real left, top, right, bottom;
    // A unit sphere 10 ahead: its silhouette half-angle is asin(0.1).
    ASSERT_TRUE(cam->projectSphere(Sphere(Vector3(0, 0, -10), 1), &left, &top, &right, &bottom));
    // About 0.1005, a little more than radius over distance, because the sight line touches the
    // sphere in front of its centre. With this 90° view the tangent is already the screen
    // coordinate.
    const Real edge = std::tan(std::asin(Real(0.1)));
    EXPECT_NEAR(right, edge, 1e-4);
    EXPECT_NEAR(left, -edge, 1e-4);
    EXPECT_NEAR(top, edge, 1e-4);
    EXPECT_NEAR(bottom, -edge, 1e-4);

    // Off to the right only the horizontal edges move inwards from the left.
    ASSERT_TRUE(cam->projectSphere(Sphere(Vector3(5, 0, -10), 1), &left, &top, &right, &bottom));
    EXPECT_GT(left, 0);
    EXPECT_GT(right, left);
    EXPECT_LT(right, 1);

    // The eye inside the sphere, or the sphere behind it: the whole screen.
    EXPECT_FALSE(cam->projectSphere(Sphere(Vector3(0, 0, -1), 5), &left, &top, &right, &bottom));
    EXPECT_FALSE(cam->projectSphere(Sphere(Vector3(0, 0, 10), 1), &left, &top, &right, &bottom));
    // The last successful call left a positive value here, so -1 shows that the outputs are also
    // written when the result is false.
    EXPECT_EQ(left, -1);
    EXPECT_EQ(top, 1);
}

TEST(CameraDirection, SetDirectionCases) {
    struct Case {
        const char* name;
        bool fixedYaw;
        Vector3 direction;
        // The up vector after the turn. Looking straight down from the default view is a pitch of
        // -90°, which carries up from +Y to -Z.
        Vector3 expectedUp; // zero: not checked
    };
    const Case cases[] = {
        // Along the yaw axis: a unit quaternion turning the shortest way (a pitch), not a rebuilt basis.
        {"straight down with fixed yaw", true, Vector3::NEGATIVE_UNIT_Y, Vector3::NEGATIVE_UNIT_Z},
        {"straight up with fixed yaw", true, Vector3(0, 3, 0), Vector3::UNIT_Z},
        {"behind without fixed yaw: half turn about up", false, Vector3::UNIT_Z, Vector3::UNIT_Y},
        {"behind with fixed yaw", true, Vector3::UNIT_Z, Vector3::UNIT_Y},
        {"oblique with fixed yaw keeps the horizon", true, Vector3(1, -2, 3), Vector3::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene and camera for each row, because the turn that setDirection makes can depend
        // on the orientation it starts from.
        TestSceneManager sm;
        Camera* cam = sm.createCamera("cam");
        cam->setFixedYawAxis(c.fixedYaw);
        cam->setDirection(c.direction);
        EXPECT_NEAR(cam->getOrientation().Norm(), 1, 1e-5);
        // The directions in the table need not have unit length, such as (0, 3, 0), so the result
        // is compared with a normalised copy.
        EXPECT_TRUE(near(cam->getDerivedDirection(), c.direction.normalisedCopy()));
        if (c.expectedUp != Vector3::ZERO) {
            EXPECT_TRUE(near(cam->getDerivedUp(), c.expectedUp));
        }
        if (c.fixedYaw) {
            // With a fixed yaw axis the camera must not roll, so its right vector stays level even
            // when it looks straight up or down.
            EXPECT_NEAR(cam->getDerivedRight().y, 0, 1e-5);
        }
    }

    TestSceneManager sm;
    Camera* cam = sm.createCamera("zero");
    cam->setDirection(Vector3::ZERO);
    // A zero vector names no direction, so the call leaves the starting orientation alone.
    EXPECT_EQ(cam->getOrientation(), Quaternion::IDENTITY);
}

TEST_F(CameraFixture, OnANodeTheCameraFollowsItsTransformButNotItsScale) {
    SceneNode* node = sm.getRootSceneNode()->createChildSceneNode(Vector3(10, 0, 0));
    // If the scale reached the camera, its offset of 1 would become 2 and the position below would
    // be x = 8 instead of 9.
    node->setScale(2, 2, 2);
    node->yaw(Radian(Math::HALF_PI));
    node->attachObject(cam);
    cam->setPosition(0, 0, -1); // one unit ahead of the node, along its −Z (world −X)

    EXPECT_TRUE(near(cam->getDerivedPosition(), Vector3(9, 0, 0)));
    EXPECT_TRUE(near(cam->getDerivedDirection(), Vector3::NEGATIVE_UNIT_X));
    node->setPosition(20, 0, 0); // seen without any notification
    EXPECT_TRUE(near(cam->getDerivedPosition(), Vector3(19, 0, 0)));

    // World-space directions stay world-space on a turned node.
    cam->lookAt(Vector3(19, 0, 10));
    // From (19, 0, 0) the target lies straight along +Z. The node's quarter turn has to be taken
    // out of the camera's own orientation for this to hold.
    EXPECT_TRUE(near(cam->getDerivedDirection(), Vector3::UNIT_Z));

    // Detached, it stands at its own position again.
    node->detachObject(cam);
    EXPECT_TRUE(near(cam->getDerivedPosition(), Vector3(0, 0, -1)));
    // A view matrix moves the camera's own position to the origin, so this confirms the position
    // through a second route.
    EXPECT_TRUE(near(cam->getViewMatrix().transformAffine(Vector3(0, 0, -1)), Vector3::ZERO));
}

TEST_F(CameraFixture, CullingFollowsTheNodeWhetherMovedDirectlyOrThroughAnAncestor) {
    // A camera and a plain frustum on the same node; the planes are cached between tests, so
    // every kind of move must reach them.
    Frustum frustum("frustum");
    // Same settings as the fixture's camera, so both must give the same answer for a box as long
    // as these are left equal.
    frustum.setFOVy(Radian(Math::HALF_PI));
    frustum.setAspectRatio(1);
    frustum.setNearClipDistance(1);
    frustum.setFarClipDistance(100);
    SceneNode* parent = sm.getRootSceneNode()->createChildSceneNode();
    SceneNode* node = parent->createChildSceneNode();
    node->attachObject(cam);
    node->attachObject(&frustum);
    sm._updateSceneGraph(cam);

    const AxisAlignedBox ahead(-1, -1, -11, 1, 1, -9), behind(-1, -1, 9, 1, 1, 11), aside(99, -1, -11, 101, 1, -9);
    // Puts the question to both objects and fails if they differ, then returns the camera's answer
    // for the caller to check.
    auto sees = [&](const AxisAlignedBox& box) {
        const bool byCamera = cam->isVisible(box);
        EXPECT_EQ(frustum.isVisible(box), byCamera) << "camera and frustum disagree";
        return byCamera;
    };
    EXPECT_TRUE(sees(ahead));
    EXPECT_FALSE(sees(behind));

    // No graph update follows this turn, so the visibility test itself has to notice that the node
    // changed.
    node->yaw(Radian(Math::PI)); // out of date, not yet derived
    EXPECT_FALSE(sees(ahead));
    EXPECT_TRUE(sees(behind));

    parent->setPosition(100, 0, 0); // reaches the node only through the graph update
    sm._updateSceneGraph(cam);
    EXPECT_FALSE(sees(behind));
    // The node still faces +Z after its half turn and now stands at x = 100, so the box 10 units
    // ahead of it is in view.
    EXPECT_TRUE(sees(AxisAlignedBox(99, -1, 9, 101, 1, 11)));

    node->resetOrientation();
    sm._updateSceneGraph(cam);
    EXPECT_TRUE(sees(aside));
    cam->setFarClipDistance(5); // a projection change on an unmoved node
    // The box is 9 to 11 units away, beyond the new limit of 5. Only the camera was changed, so
    // the comparing helper cannot be used here.
    EXPECT_FALSE(cam->isVisible(aside));

    // The frustum is a local that ends before the scene manager does, so the node must not keep a
    // pointer to it.
    node->detachObject(&frustum);
}

TEST_F(CameraFixture, TheRayThroughTheCentreStartsOnTheNearPlaneAlongTheView) {
    // A far distance of 0 means an infinite view, so the ray has to come out right without a real
    // far plane too.
    for (Real farDist : {Real(100), Real(0)}) {
        SCOPED_TRACE(farDist);
        cam->setFarClipDistance(farDist);
        cam->setPosition(1, 2, 3);
        cam->setDirection(Vector3(1, -1, -1));
        const Ray ray = cam->getCameraToViewportRay(Real(0.5), Real(0.5));
        EXPECT_TRUE(near(ray.getDirection(), cam->getDerivedDirection()));
        // The near distance is 1, so the ray starts one unit from the eye along the view.
        EXPECT_TRUE(near(ray.getOrigin(), cam->getDerivedPosition() + cam->getDerivedDirection() * 1, Real(1e-3)));
    }
    // The top-left corner ray goes through the near top-left corner.
    const Ray corner = cam->getCameraToViewportRay(0, 0);
    EXPECT_TRUE(near(corner.getOrigin(), cam->getWorldSpaceCorners()[1], Real(1e-3)));
}

TEST_F(CameraFixture, ViewportBoxVolumeBoundsTheScreenRectangle) {
    // Screen coordinates run from 0 to 1 from the top left, so this rectangle is the upper right
    // quarter. The last argument adds the far plane, which the test with z = -200 needs.
    const PlaneBoundedVolume vol = cam->getCameraToViewportBoxVolume(Real(0.5), 0, 1, Real(0.5), true);
    ASSERT_EQ(vol.planes.size(), 6u); // top, right, bottom, left, near, far
    // The planes face inwards: a negative distance to any one of them puts the point outside, and
    // a point exactly on a plane counts as inside.
    auto inside = [&vol](const Vector3& p) {
        for (const Plane& pl : vol.planes)
            if (pl.getDistance(p) < 0) return false;
        return true;
    };
    EXPECT_TRUE(inside(Vector3(5, 5, -10)));   // upper right quarter
    EXPECT_FALSE(inside(Vector3(-5, 5, -10))); // upper left
    EXPECT_FALSE(inside(Vector3(5, -5, -10))); // lower right
    EXPECT_FALSE(inside(Vector3(5, 5, -200))); // beyond far
}

TEST_F(CameraFixture, ForwardIntersectCases) {
    struct Case {
        const char* name;
        Plane plane;
        bool topAtHorizon; // frustum extents with the top edge level
        // How many returned points are real intersections and how many are directions towards
        // infinity.
        size_t finite, atInfinity;
    };
    // Plane(UNIT_Z, 10) holds the points with z + 10 = 0, so it lies 10 units ahead. Flipping both
    // normal and constant describes the same plane, and the result must not depend on that.
    const Case cases[] = {
        {"plane ahead, facing the camera", Plane(Vector3::UNIT_Z, 10), false, 4, 0},
        {"same plane with its normal flipped", Plane(Vector3::NEGATIVE_UNIT_Z, -10), false, 4, 0},
        {"plane behind the camera", Plane(Vector3::UNIT_Z, -10), false, 0, 0},
        {"ground below, upper edges straddle", Plane(Vector3::UNIT_Y, 5), false, 2, 2},
        {"ground below, upper edges parallel", Plane(Vector3::UNIT_Y, 5), true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lifts the top edge to eye level, so the upper corner rays run exactly parallel to the
        // ground. The other branch undoes this, because the same camera serves each row.
        if (c.topAtHorizon)
            cam->setFrustumExtents(-1, 1, 0, -1);
        else
            cam->resetFrustumExtents();
        std::vector<Vector4> points{Vector4(9, 9, 9, 9)}; // replaced, not appended to
        cam->forwardIntersect(c.plane, &points);
        size_t finite = 0, infinite = 0;
        for (const Vector4& p : points) {
            // A w of 1 marks a position and a w of 0 a direction, as usual for homogeneous
            // coordinates. Over the ground the two lower corner rays hit, while the other two
            // points lie at infinity.
            if (p.w == 1) {
                ++finite;
                EXPECT_NEAR(c.plane.getDistance(Vector3(p.x, p.y, p.z)), 0, 1e-3);
            } else {
                EXPECT_EQ(p.w, 0);
                ++infinite;
                // Directions to infinity run forwards, parallel to the plane.
                EXPECT_LT(p.z, 0);
                EXPECT_NEAR(c.plane.normal.dotProduct(Vector3(p.x, p.y, p.z)), 0, 1e-3);
            }
        }
        EXPECT_EQ(finite, c.finite);
        EXPECT_EQ(infinite, c.atInfinity);
    }
    cam->forwardIntersect(Plane(Vector3::UNIT_Z, 10), nullptr); // no list: nothing to do
}

TEST_F(CameraFixture, ReflectionShowsTheMirrorImage) {
    cam->setPosition(0, 5, 0);
    cam->pitch(Radian(Real(-0.3)));
    // Held as a copy, because the camera's view matrix changes once reflection is on.
    const Matrix4 plainView = cam->getViewMatrix();
    const Plane mirror(Vector3::UNIT_Y, 0);
    cam->enableReflection(mirror);
    EXPECT_TRUE(cam->isReflected());
    const Matrix4 reflectedView = cam->getViewMatrix();
    const Vector3 p(1, 2, -7);
    const Vector3 mirrored(1, -2, -7);
    // Seeing a point through the mirror is the same as seeing its mirror image directly: y = 2 and
    // y = -2 swap places about the plane y = 0.
    EXPECT_TRUE(near(reflectedView.transformAffine(p), plainView.transformAffine(mirrored)));
    // The derived position is the mirrored one, while the real position still gives where the
    // camera was put.
    EXPECT_TRUE(near(cam->getDerivedPosition(), Vector3(0, -5, 0)));
    EXPECT_TRUE(near(cam->getRealPosition(), Vector3(0, 5, 0)));
    cam->disableReflection();
    EXPECT_TRUE(near(cam->getViewMatrix().transformAffine(p), plainView.transformAffine(p)));
}

TEST_F(CameraFixture, CullingFrustumTakesOverVisibilityButNotTheOwnView) {
    Frustum culler;
    culler.setNearClipDistance(1);
    culler.setFarClipDistance(5);
    cam->setCullingFrustum(&culler);
    // The point is 10 units away, within the camera's own limit of 100 but past the culler's 5, so
    // the culler decides.
    EXPECT_FALSE(cam->isVisible(Vector3(0, 0, -10)));
    EXPECT_EQ(cam->getFarClipDistance(), 5);

    cam->setPosition(0, 0, 20);
    // Passing true asks for the camera's own view, which moved to z = 20. Without it the matrix
    // comes from the culling frustum, still at the origin.
    EXPECT_TRUE(near(cam->getViewMatrix(true).getTrans(), Vector3(0, 0, -20)));
    EXPECT_TRUE(near(cam->getViewMatrix().getTrans(), Vector3::ZERO));
    // Clears the pointer before the local frustum ends, and the camera's own frustum decides
    // again: from z = 20 the point at z = 10 is 10 units ahead.
    cam->setCullingFrustum(nullptr);
    EXPECT_TRUE(cam->isVisible(Vector3(0, 0, 10)));
}

TEST_F(CameraFixture, LodCameraWindowAndErrors) {
    Camera* other = sm.createCamera("other");
    EXPECT_EQ(cam->getLodCamera(), cam);
    cam->setLodCamera(other);
    EXPECT_EQ(cam->getLodCamera(), other);
    // Takes the other camera out of use, so that it can be destroyed further down without this one
    // still referring to it.
    cam->setLodCamera(cam);
    EXPECT_EQ(cam->getLodCamera(), cam);
    cam->setLodBias(4);
    // The bias is kept as its inverse: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(cam->_getLodBiasInverse(), Real(0.25));

    cam->setWindow(0, 0, Real(0.5), Real(0.5)); // the upper left quarter
    const std::vector<Plane>& planes = cam->getWindowPlanes();
    // Only the four sides are bounded, and the test below relies on them facing inwards.
    ASSERT_EQ(planes.size(), 4u);
    auto inside = [&planes](const Vector3& p) {
        for (const Plane& pl : planes)
            if (pl.getDistance(p) < 0) return false;
        return true;
    };
    EXPECT_TRUE(inside(Vector3(-5, 5, -10)));
    EXPECT_FALSE(inside(Vector3(5, 5, -10)));
    cam->resetWindow();
    EXPECT_FALSE(cam->isWindowSet());

    EXPECT_THROW(cam->setNearClipDistance(0), InvalidParametersException);
    EXPECT_THROW(cam->setFocalLength(-1), InvalidParametersException);
    EXPECT_THROW(cam->setOrientationMode(ORIENTATION_DEGREE_90), UnimplementedException);
    EXPECT_THROW(cam->getOrientationMode(), UnimplementedException);
    // Names are unique within a scene manager. Looking up an unknown name throws as well, but
    // destroying one does nothing.
    EXPECT_THROW(sm.createCamera("cam"), ItemIdentityException);
    EXPECT_THROW(sm.getCamera("nope"), ItemIdentityException);
    sm.destroyCamera("nope"); // ignored
    sm.destroyCamera(other);
    EXPECT_FALSE(sm.hasCamera("other"));
}

/// Records the order of the render around the scene manager.
struct RecordingScene : TestSceneManager {
    // Not owned, and must be set before the first render. Scene and listener write to the same
    // list, which is what makes their order comparable.
    std::vector<std::string>* journal = nullptr;
    // Replaces the real rendering with a journal entry and leaves the viewport unused, so the test
    // can pass a null one.
    void _renderScene(Camera* camera, Viewport*, bool includeOverlays) override {
        journal->push_back("render " + camera->getName() + (includeOverlays ? " with overlays" : ""));
    }
};

struct RecordingCameraListener : Camera::Listener {
    std::vector<std::string>* journal = nullptr;
    void cameraPreRenderScene(Camera* c) override { journal->push_back("pre " + c->getName()); }
    void cameraPostRenderScene(Camera* c) override { journal->push_back("post " + c->getName()); }
    void cameraDestroyed(Camera* c) override { journal->push_back("destroyed " + c->getName()); }
};

TEST(CameraRender, RenderSceneGoesThroughTheSceneManagerBetweenTheListeners) {
    std::vector<std::string> journal;
    // Journal and listener are declared outside the block because destroying the scene manager
    // still calls back into them.
    RecordingCameraListener listener;
    listener.journal = &journal;
    {
        RecordingScene sm;
        sm.journal = &journal;
        Camera* cam = sm.createCamera("eye");
        cam->addListener(&listener);
        cam->_renderScene(nullptr, true);
        EXPECT_EQ(cam->getSceneManager(), &sm);
    }
    // The last entry is written when the block ends and the scene manager destroys its camera, so
    // the comparison has to come after it.
    const std::vector<std::string> expected{"pre eye", "render eye with overlays", "post eye", "destroyed eye"};
    EXPECT_EQ(journal, expected);
}

} // namespace
