/*
 * Checks ray, sphere, plane, box and triangle intersection in Math, partly also through the member
 * functions that offer the same tests. Tables give a hit flag and a distance for each ray, and
 * expectHit compares both. Distances are ray parameters, measured in multiples of the direction
 * vector, so they equal lengths only for unit directions. Where two overloads answer the same
 * question, the same cases go through both. Random triangles then cover orientations that the
 * tables do not.
 */
#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "ZorvAxisAlignedBox.h"
#include "ZorvMath.h"
#include "ZorvPlane.h"
#include "ZorvPlaneBoundedVolume.h"
#include "ZorvRay.h"
#include "ZorvSphere.h"
#include "ZorvVector2.h"

#include "MathTestHelpers.h"

using namespace Zorv;

namespace {

// Expected result of a ray test. The distance matters on a miss too, because some misses report a
// value other than 0.
struct Hit {
    bool hit;
    Real distance;
};

void expectHit(std::pair<bool, Real> r, Hit expected, const char* name) {
    EXPECT_EQ(r.first, expected.hit) << name;
    // Runs for misses as well, so changing the distance returned with a miss breaks these tests.
    EXPECT_NEAR(r.second, expected.distance, 1e-5) << name;
}

} // namespace

TEST(IntersectionTest, RayAgainstPlane) {
    Plane floor(Vector3::UNIT_Y, 0);
    struct Case {
        const char* name;
        Ray ray;
        Hit expected;
    };
    // The distance is -(n · origin + d) / (n · direction). A height of 5 with a direction of (0,
    // -2, 0) gives 5 / 2 = 2.5, and the slanted ray reaches the floor at 4, not at 4 * √2. A plane
    // behind the origin keeps its negative value, -5. A slope of 1e-8 already counts as parallel
    // and reports 0.
    const Case cases[] = {
        {"straight down", Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), {true, 5}},
        {"unnormalised direction", Ray(Vector3(0, 5, 0), Vector3(0, -2, 0)), {true, 2.5f}},
        {"slanted", Ray(Vector3(1, 4, 1), Vector3(1, -1, 0)), {true, 4}},
        {"parallel", Ray(Vector3(0, 5, 0), Vector3(1, 0, 0)), {false, 0}},
        {"almost parallel", Ray(Vector3(0, 5, 0), Vector3(1, 1e-8f, 0)), {false, 0}},
        {"plane behind", Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), {false, -5}},
    };
    for (const Case& c : cases) expectHit(c.ray.intersects(floor), c.expected, c.name);
}

TEST(IntersectionTest, RayAgainstPlaneListEntryExitRule) {
    // The slab 0 ≤ x ≤ 2 with outward normals.
    std::vector<Plane> slab = {Plane(Vector3::NEGATIVE_UNIT_X, 0), Plane(Vector3::UNIT_X, -2)};
    // A box 0..2 on every axis, outward normals.
    std::vector<Plane> box = {Plane(Vector3::NEGATIVE_UNIT_X, 0), Plane(Vector3::UNIT_X, -2),
                              Plane(Vector3::NEGATIVE_UNIT_Y, 0), Plane(Vector3::UNIT_Y, -2),
                              Plane(Vector3::NEGATIVE_UNIT_Z, 0), Plane(Vector3::UNIT_Z, -2)};
    struct Case {
        const char* name;
        // Points at one of the two vectors above, which outlive the table.
        const std::vector<Plane>* planes;
        Ray ray;
        Hit expected;
    };
    // A ray that starts outside hits when it has crossed into the last plane before it leaves
    // another. The diagonal ray enters the x and y slabs together at t = 1, and the ray from z =
    // -4 with speed 2 enters at 4 / 2 = 2. Starting inside, or exactly on a plane, reports a hit
    // at 0.
    const Case cases[] = {
        {"inside every plane", &box, Ray(Vector3(1, 1, 1), Vector3(1, 0, 0)), {true, 0}},
        {"on a plane counts as inside", &box, Ray(Vector3(0, 1, 1), Vector3(-1, 0, 0)), {true, 0}},
        {"enters the slab", &slab, Ray(Vector3(-3, 0, 0), Vector3(1, 0, 0)), {true, 3}},
        {"points away from the slab", &slab, Ray(Vector3(-3, 0, 0), Vector3(-1, 0, 0)), {false, 0}},
        {"parallel outside", &slab, Ray(Vector3(-3, 0, 0), Vector3(0, 1, 0)), {false, 0}},
        {"enters the box through a face", &box, Ray(Vector3(1, 1, -4), Vector3(0, 0, 2)), {true, 2}},
        // Enters the x slab at t = 3 but has left the y slab at t = 2: a miss at the entry distance.
        {"exit before entry", &box, Ray(Vector3(-3, 1, 1), Vector3(1, 0.5f, 0)), {false, 3}},
        {"diagonal through the corner region", &box, Ray(Vector3(-1, -1, 1), Vector3(1, 1, 0)), {true, 1}},
    };
    for (const Case& c : cases) {
        // The last argument says that the normals point outwards. The vector and list overloads,
        // and the flipped planes with the argument false, must all give the same answer.
        expectHit(Math::intersects(c.ray, *c.planes, true), c.expected, c.name);
        std::list<Plane> asList(c.planes->begin(), c.planes->end());
        expectHit(Math::intersects(c.ray, asList, true), c.expected, c.name);
        // The same volume described with inward normals.
        std::vector<Plane> inward;
        for (const Plane& p : *c.planes) inward.push_back(-p);
        expectHit(Math::intersects(c.ray, inward, false), c.expected, c.name);
    }
    // The side given here is the outside, so outward normals need POSITIVE_SIDE.
    PlaneBoundedVolume volume(Plane::POSITIVE_SIDE);
    volume.planes = box;
    expectHit(Ray(Vector3(1, 1, -4), Vector3(0, 0, 1)).intersects(volume), {true, 4}, "volume");
    // The call works from either object, and both must return the same pair.
    expectHit(volume.intersects(Ray(Vector3(1, 1, -4), Vector3(0, 0, 1))), {true, 4}, "volume");
}

TEST(IntersectionTest, RayAgainstSphere) {
    Sphere s(Vector3(0, 0, 10), 2);
    struct Case {
        const char* name;
        Ray ray;
        bool discardInside;
        Hit expected;
    };
    // The near surface lies at z = 8, so a direction of length 4 reaches it at t = 2. A ray at x =
    // 2 only touches the sphere and still counts, at t = 10. From inside, discardInside chooses
    // between an immediate hit at 0 and the distance to the far surface, here 2. A zero direction
    // is a miss instead of a division by zero.
    const Case cases[] = {
        {"head on", Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), true, {true, 8}},
        {"unnormalised direction", Ray(Vector3(0, 0, 0), Vector3(0, 0, 4)), true, {true, 2}},
        {"grazing", Ray(Vector3(2, 0, 0), Vector3(0, 0, 1)), true, {true, 10}},
        {"missing", Ray(Vector3(2.1f, 0, 0), Vector3(0, 0, 1)), true, {false, 0}},
        {"inside, discarded", Ray(Vector3(0, 1, 10), Vector3(1, 0, 0)), true, {true, 0}},
        {"inside, far surface", Ray(Vector3(0, 0, 10), Vector3(1, 0, 0)), false, {true, 2}},
        {"sphere behind the ray", Ray(Vector3(0, 0, 20), Vector3(0, 0, 1)), false, {false, 0}},
        {"sphere behind, discardInside", Ray(Vector3(0, 0, 20), Vector3(0, 0, 1)), true, {false, 0}},
        {"no direction", Ray(Vector3(0, 0, 0), Vector3(0, 0, 0)), true, {false, 0}},
    };
    for (const Case& c : cases) expectHit(Math::intersects(c.ray, s, c.discardInside), c.expected, c.name);
}

TEST(IntersectionTest, RayAgainstBox) {
    AxisAlignedBox box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    struct Case {
        const char* name;
        AxisAlignedBox box;
        Ray ray;
        // Result of the form that returns only the nearest distance. The slab form also reports
        // where the ray leaves, so its expectations are kept apart in slabHit, d1 and d2.
        Hit nearest;
        bool slabHit;
        Real d1, d2;
    };
    // From z = -5 the faces at -1 and 1 are met at 4 and 6, or at 2 and 3 when the direction is
    // twice as long. An origin inside clamps the entry to 0. Running along the face y = 1 counts
    // as a hit, because the box includes its surface. An infinite box is entered at 0 and never
    // left.
    const Case cases[] = {
        {"null box", AxisAlignedBox(), Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), {false, 0}, false, 0, 0},
        {"infinite box", AxisAlignedBox(AxisAlignedBox::EXTENT_INFINITE), Ray(Vector3(9, 9, 9), Vector3(1, 0, 0)),
         {true, 0}, true, 0, Math::POS_INFINITY},
        {"inside", box, Ray(Vector3(0, 0, 0), Vector3(0, 1, 0)), {true, 0}, true, 0, 1},
        {"front face", box, Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), {true, 4}, true, 4, 6},
        {"unnormalised", box, Ray(Vector3(0, 0, -5), Vector3(0, 0, 2)), {true, 2}, true, 2, 3},
        {"from +x", box, Ray(Vector3(5, 0.5f, 0.5f), Vector3(-1, 0, 0)), {true, 4}, true, 4, 6},
        {"diagonal", box, Ray(Vector3(-3, -3, 0), Vector3(1, 1, 0)), {true, 2}, true, 2, 4},
        {"edge graze", box, Ray(Vector3(-3, 1, 0), Vector3(1, 0, 0)), {true, 2}, true, 2, 4},
        {"pointing away", box, Ray(Vector3(0, 0, -5), Vector3(0, 0, -1)), {false, 0}, false, 0, 0},
        {"passing beside", box, Ray(Vector3(0, 2, -5), Vector3(0, 0, 1)), {false, 0}, false, 0, 0},
        {"parallel inside slab", box, Ray(Vector3(-5, 0.5f, 0.5f), Vector3(1, 0, 0)), {true, 4}, true, 4, 6},
    };
    for (const Case& c : cases) {
        expectHit(Math::intersects(c.ray, c.box), c.nearest, c.name);
        // A hit must overwrite these values, since no expected distance is -1. After a miss they
        // are not examined.
        Real d1 = -1, d2 = -1;
        EXPECT_EQ(Math::intersects(c.ray, c.box, &d1, &d2), c.slabHit) << c.name;
        if (c.slabHit) {
            EXPECT_NEAR(d1, c.d1, 1e-5) << c.name;
            // Infinity minus infinity is not a number, so infinite exits are compared by kind and
            // only finite ones by difference.
            EXPECT_EQ(std::isinf(d2), std::isinf(c.d2)) << c.name;
            if (!std::isinf(c.d2)) {
                EXPECT_NEAR(d2, c.d2, 1e-5) << c.name;
            }
        }
        // Both outputs are optional, and leaving them out must not change the answer.
        EXPECT_EQ(Math::intersects(c.ray, c.box, nullptr, nullptr), c.slabHit) << c.name;
    }
}

TEST(IntersectionTest, RayAgainstTriangle) {
    Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0); // normal +z
    struct Case {
        const char* name;
        Ray ray;
        bool positiveSide, negativeSide;
        Hit expected;
    };
    // The two flags choose which faces can be hit: a ray coming from +z needs positiveSide and one
    // from -z needs negativeSide. Edges and vertices belong to the triangle. The hypotenuse is x +
    // y = 4, so (2, 2) hits and (2.1, 2) misses.
    const Case cases[] = {
        {"front", Ray(Vector3(1, 1, 5), Vector3(0, 0, -1)), true, true, {true, 5}},
        {"front culled", Ray(Vector3(1, 1, 5), Vector3(0, 0, -1)), false, true, {false, 0}},
        {"back", Ray(Vector3(1, 1, -5), Vector3(0, 0, 1)), true, true, {true, 5}},
        {"back culled", Ray(Vector3(1, 1, -5), Vector3(0, 0, 1)), true, false, {false, 0}},
        {"on an edge", Ray(Vector3(2, 0, 5), Vector3(0, 0, -1)), true, true, {true, 5}},
        {"on the hypotenuse", Ray(Vector3(2, 2, 5), Vector3(0, 0, -1)), true, true, {true, 5}},
        {"on a vertex", Ray(Vector3(4, 0, 5), Vector3(0, 0, -1)), true, true, {true, 5}},
        {"outside", Ray(Vector3(2.1f, 2, 5), Vector3(0, 0, -1)), true, true, {false, 0}},
        {"behind", Ray(Vector3(1, 1, 5), Vector3(0, 0, 1)), true, true, {false, 0}},
        {"parallel", Ray(Vector3(1, 1, 5), Vector3(1, 0, 0)), true, true, {false, 0}},
        {"slanted", Ray(Vector3(-2, 1, 2), Vector3(1, 0, -1)), true, true, {true, 2}},
    };
    for (const Case& cs : cases) {
        expectHit(Math::intersects(cs.ray, a, b, c, cs.positiveSide, cs.negativeSide), cs.expected, cs.name);
        // The same cases go through the overload that takes the normal, which must agree with the
        // one that does not.
        expectHit(Math::intersects(cs.ray, a, b, c, Vector3(0, 0, 1), cs.positiveSide, cs.negativeSide),
                  cs.expected, cs.name);
    }
    // Triangles facing each axis (the projection drops a different axis for each).
    ZorvTest::Inputs in;
    for (int i = 0; i < 200; ++i) {
        Vector3 p0 = in.vector(-5, 5), p1 = in.vector(-5, 5), p2 = in.vector(-5, 5);
        Real u = Real(in.uniform(0.05, 0.45)), v = Real(in.uniform(0.05, 0.45));
        // Both weights are at most 0.45, so their sum stays at or below 0.9 and the point keeps
        // away from the edge where it would be 1.
        Vector3 inside = p0 + (p1 - p0) * u + (p2 - p0) * v;
        Vector3 normal = (p1 - p0).crossProduct(p2 - p0);
        // The cross product is twice the area, so this drops triangles smaller than half a unit,
        // where rounding would dominate.
        if (normal.length() < 1) continue;
        // Starts about 3 units from the triangle on its positive side. The small offset keeps the
        // ray from being exactly perpendicular.
        Vector3 origin = inside + normal.normalisedCopy() * 3 + in.vector(-0.01, 0.01);
        std::pair<bool, Real> r = Math::intersects(Ray(origin, inside - origin), p0, p1, p2);
        EXPECT_TRUE(r.first) << i;
        // The direction runs from the origin to the target point, so the crossing lies at
        // parameter 1 whatever the real distance.
        EXPECT_NEAR(r.second, 1, 0.02) << i;
        // The weight 1 + u is already above 1, which puts this target in the triangle's plane but
        // beyond its far edge.
        Vector3 outside = p0 + (p1 - p0) * (1 + u) + (p2 - p0) * v;
        EXPECT_FALSE(Math::intersects(Ray(origin, outside - origin), p0, p1, p2).first) << i;
    }
}

TEST(IntersectionTest, TriangleFormsAgreeOnRandomRays) {
    // The six-argument form works without the normal; the form given the normal projects the
    // crossing point to 2D. Away from the edges they must agree on hit and distance.
    ZorvTest::Inputs in(99);
    int hits = 0, compared = 0;
    for (int i = 0; i < 2000; ++i) {
        Vector3 a = in.vector(-3, 3), b = in.vector(-3, 3), c = in.vector(-3, 3);
        Vector3 origin = in.vector(-10, 10);
        // The range reaches below 0 and above 1, so targets fall both inside and outside the
        // triangle.
        Real u = Real(in.uniform(-0.3, 1.1)), v = Real(in.uniform(-0.3, 1.1));
        Vector3 target = a + (b - a) * u + (c - a) * v;
        if (i % 4 == 0) origin = target + (target - origin); // triangle behind the ray
        Ray ray(origin, (target - origin).normalisedCopy());
        Vector3 normal = (b - a).crossProduct(c - a);
        // Skips thin triangles and rays nearly parallel to the plane, where the two methods may
        // differ through rounding alone.
        if (normal.length() < 0.5f || std::fabs(normal.normalisedCopy().dotProduct(ray.getDirection())) < 0.05f)
            continue;
        // The edges are u = 0, v = 0 and u + v = 1. Close to them either method may round to the
        // other side.
        if (std::fabs(u) < 1e-3f || std::fabs(v) < 1e-3f || std::fabs(u + v - 1) < 1e-3f) continue;
        // Cycles through both faces, negative only and positive only. The two flags are never both
        // off, as that could not produce a hit.
        bool pos = i % 3 != 1, neg = i % 3 != 2;
        std::pair<bool, Real> fast = Math::intersects(ray, a, b, c, pos, neg);
        // The normal is passed without normalising it, so the distance must not depend on its
        // length.
        std::pair<bool, Real> projected = Math::intersects(ray, a, b, c, normal, pos, neg);
        ++compared;
        hits += fast.first;
        // Stops at the first disagreement, because comparing distances makes sense only when both
        // forms agree on the hit.
        ASSERT_EQ(fast.first, projected.first) << i;
        EXPECT_NEAR(fast.second, projected.second, 1e-4 * (1 + std::fabs(projected.second))) << i;
    }
    // Guards against an empty test: if the skips above discarded too much, or few rays hit, the
    // agreement would prove little.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(hits, 200);
}

TEST(IntersectionTest, VolumesAndPointsInTriangles) {
    AxisAlignedBox box(Vector3(0, 0, 0), Vector3(2, 2, 2));
    // The closest point of the box is (2, 1, 1), exactly one radius away, so touching counts.
    EXPECT_TRUE(Math::intersects(Sphere(Vector3(3, 1, 1), 1), box));
    // The closest point is (2, 2, 1) on an edge, at √2 ≈ 1.414. Radius 1.4 misses and 1.42 hits,
    // which a test against each face separately would not tell apart.
    EXPECT_FALSE(Math::intersects(Sphere(Vector3(3, 3, 1), 1.4f), box));
    EXPECT_TRUE(Math::intersects(Sphere(Vector3(3, 3, 1), 1.42f), box));
    EXPECT_TRUE(Math::intersects(Sphere(Vector3(1, 1, 1), 0.1f), box));
    // Null and infinite boxes decide the result before any distance does: even a radius of 100
    // misses the first, and a tiny sphere far away hits the second.
    EXPECT_FALSE(Math::intersects(Sphere(Vector3(1, 1, 1), 100), AxisAlignedBox()));
    EXPECT_TRUE(Math::intersects(Sphere(Vector3(1e6f, 0, 0), 0.1f), AxisAlignedBox(AxisAlignedBox::EXTENT_INFINITE)));
    EXPECT_TRUE(box.intersects(Sphere(Vector3(3, 1, 1), 1)));

    Plane p(Vector3::UNIT_X, -1);
    EXPECT_TRUE(Math::intersects(p, box));
    EXPECT_FALSE(Math::intersects(Plane(Vector3::UNIT_X, -3), box));
    // The plane is x = 1. A centre at x = 2 is exactly one radius away and touches, while 2.5
    // leaves a gap of 0.5.
    EXPECT_TRUE(Math::intersects(Sphere(Vector3(2, 0, 0), 1), p));
    EXPECT_FALSE(Math::intersects(Sphere(Vector3(2.5f, 0, 0), 1), p));

    Vector2 a(0, 0), b(4, 0), c(0, 4);
    EXPECT_TRUE(Math::pointInTri2D(Vector2(1, 1), a, b, c));
    EXPECT_TRUE(Math::pointInTri2D(Vector2(1, 1), a, c, b)); // either winding
    EXPECT_TRUE(Math::pointInTri2D(Vector2(2, 0), a, b, c)); // on an edge
    EXPECT_FALSE(Math::pointInTri2D(Vector2(3, 3), a, b, c));
    EXPECT_FALSE(Math::pointInTri2D(Vector2(-0.1f, 1), a, b, c));
    Vector3 n(0, 0, 1);
    // The point already lies in the triangle's plane, so this repeats the 2D check with the normal
    // supplied: 1 + 1 is within 4 and 3 + 3 is not.
    EXPECT_TRUE(Math::pointInTri3D(Vector3(1, 1, 0), Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 4, 0), n));
    EXPECT_FALSE(Math::pointInTri3D(Vector3(3, 3, 0), Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(0, 4, 0), n));
}
