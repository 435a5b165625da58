/*
 * Pins the behaviour of axis aligned boxes, planes, plane bounded volumes and spheres, with most
 * weight on the null and infinite boxes. Four constant boxes serve as shared inputs; tests that
 * modify a box work on a copy or on a box of their own. Expected values are mostly small exact
 * numbers compared with EXPECT_EQ, while results that carry rounding use a tolerance. Touching
 * counts as intersecting in the sphere checks.
 */
#include <gtest/gtest.h>

#include "ZorvAxisAlignedBox.h"
#include "ZorvPlane.h"
#include "ZorvPlaneBoundedVolume.h"
#include "ZorvSphere.h"

#include "MathTestHelpers.h"

using namespace Zorv;

namespace {

// A default constructed box is null, which the tests below also use as their empty starting point.
const AxisAlignedBox kNull;
const AxisAlignedBox kInfinite(AxisAlignedBox::EXTENT_INFINITE);
const AxisAlignedBox kUnit(Vector3(0, 0, 0), Vector3(1, 1, 1));
const AxisAlignedBox kFar(Vector3(5, -2, 0), Vector3(6, 0, 3));

} // namespace

TEST(AxisAlignedBoxTest, MergeRulesForNullFiniteAndInfinite) {
    struct Case {
        const char* name;
        AxisAlignedBox into, other, expected;
    };
    // Null is the neutral element of merge and infinite absorbs whatever it meets, in either
    // order. The finite pair takes the smaller minimum and larger maximum on each axis: y runs
    // from min(0, -2) = -2 to max(1, 0) = 1.
    const Case cases[] = {
        {"null into finite", kUnit, kNull, kUnit},
        {"finite into null", kNull, kFar, kFar},
        {"null into null", kNull, kNull, kNull},
        {"finite into infinite", kInfinite, kUnit, kInfinite},
        {"infinite into finite", kUnit, kInfinite, kInfinite},
        {"infinite into null", kNull, kInfinite, kInfinite},
        {"finite into finite", kUnit, kFar, AxisAlignedBox(Vector3(0, -2, 0), Vector3(6, 1, 3))},
    };
    for (const Case& c : cases) {
        AxisAlignedBox box = c.into;
        box.merge(c.other);
        EXPECT_EQ(box, c.expected) << c.name;
    }

    // Merging a point into a null box must give a box of zero size at that point. The extents a
    // null box still stores must not leak into the result.
    AxisAlignedBox grow;
    grow.merge(Vector3(1, 2, 3));
    EXPECT_EQ(grow, AxisAlignedBox(Vector3(1, 2, 3), Vector3(1, 2, 3)));
    grow.merge(Vector3(-1, 5, 3));
    EXPECT_EQ(grow, AxisAlignedBox(Vector3(-1, 2, 3), Vector3(1, 5, 3)));
    AxisAlignedBox inf = kInfinite;
    inf.merge(Vector3(100, 0, 0));
    EXPECT_TRUE(inf.isInfinite());
}

TEST(AxisAlignedBoxTest, ConstantsCopiesAndCorners) {
    EXPECT_TRUE(AxisAlignedBox::BOX_NULL.isNull());
    EXPECT_TRUE(AxisAlignedBox::BOX_INFINITE.isInfinite());
    // Null and infinite boxes both report ordinary half-unit extents here, so code must ask isNull
    // or isInfinite before it uses the numbers.
    EXPECT_EQ(AxisAlignedBox::BOX_NULL.getMinimum(), Vector3(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(AxisAlignedBox::BOX_INFINITE.getMaximum(), Vector3(0.5f, 0.5f, 0.5f));

    AxisAlignedBox box(Vector3(-1, -2, -3), Vector3(1, 2, 3));
    const Vector3* corners = box.getAllCorners();
    AxisAlignedBox copy = box;
    // The copy builds its own corner array: the two never share one.
    const Vector3* copyCorners = copy.getAllCorners();
    EXPECT_NE(copyCorners, corners);
    for (int i = 0; i < 8; ++i) {
        // The enum values double as indices into the corner array, so the two orders have to stay
        // in step.
        EXPECT_EQ(corners[i], box.getCorner(AxisAlignedBox::CornerEnum(i)));
        EXPECT_EQ(copyCorners[i], corners[i]);
        EXPECT_TRUE(box.contains(corners[i]));
    }
    // Far means the smallest z and near the largest, so the minimum is far left bottom and the
    // maximum near right top.
    EXPECT_EQ(corners[AxisAlignedBox::FAR_LEFT_BOTTOM], box.getMinimum());
    EXPECT_EQ(corners[AxisAlignedBox::NEAR_RIGHT_TOP], box.getMaximum());
    EXPECT_EQ(corners[AxisAlignedBox::NEAR_LEFT_BOTTOM], Vector3(-1, -2, 3));
    // Corners follow later changes of the extents.
    box.setExtents(Vector3(0, 0, 0), Vector3(1, 1, 1));
    EXPECT_EQ(box.getAllCorners()[AxisAlignedBox::FAR_RIGHT_TOP], Vector3(1, 1, 0));

    AxisAlignedBox n;
    // Setting one extent is enough to turn a null box into a finite one.
    n.setMinimum(Vector3(0, 0, 0));
    EXPECT_TRUE(n.isFinite());
}

TEST(AxisAlignedBoxTest, TransformsSizesAndIntersections) {
    ZorvTest::Inputs in;
    for (int i = 0; i < 50; ++i) {
        Matrix4 m;
        // The matrix combines translation, positive scale and rotation, so it is affine and both
        // transform methods must produce the same enclosing box up to rounding.
        m.makeTransform(in.vector(-10, 10), in.vector(0.5, 3), in.rotation());
        AxisAlignedBox box(Vector3(-1, 0, 2), Vector3(3, 1, 4));
        AxisAlignedBox viaCorners = box, affine = box;
        viaCorners.transform(m);
        affine.transformAffine(m);
        EXPECT_VEC3_NEAR(affine.getMinimum(), viaCorners.getMinimum(), 1e-4);
        EXPECT_VEC3_NEAR(affine.getMaximum(), viaCorners.getMaximum(), 1e-4);
    }
    AxisAlignedBox n = kNull, inf = kInfinite;
    n.transformAffine(Matrix4::getTrans(1, 2, 3));
    inf.transform(Matrix4::getTrans(1, 2, 3));
    EXPECT_TRUE(n.isNull());
    EXPECT_TRUE(inf.isInfinite());

    EXPECT_EQ(kNull.volume(), 0);
    EXPECT_EQ(kInfinite.volume(), Math::POS_INFINITY);
    EXPECT_EQ(kFar.volume(), 6);
    EXPECT_EQ(kNull.getSize(), Vector3::ZERO);
    EXPECT_EQ(kFar.getHalfSize(), Vector3(0.5f, 1, 1.5f));
    EXPECT_EQ(kFar.getCenter(), Vector3(5.5f, -1, 1.5f));

    AxisAlignedBox overlapping(Vector3(0.5f, 0.5f, -1), Vector3(2, 2, 0.5f));
    EXPECT_TRUE(kUnit.intersects(overlapping));
    // Takes the larger minimum and the smaller maximum: z runs from max(0, -1) = 0 to min(1, 0.5)
    // = 0.5.
    EXPECT_EQ(kUnit.intersection(overlapping), AxisAlignedBox(Vector3(0.5f, 0.5f, 0), Vector3(1, 1, 0.5f)));
    EXPECT_FALSE(kUnit.intersects(kFar));
    EXPECT_TRUE(kUnit.intersection(kFar).isNull());
    EXPECT_TRUE(kUnit.intersection(kNull).isNull());
    EXPECT_EQ(kUnit.intersection(kInfinite), kUnit);
    // Null takes precedence over infinite when testing for overlap. Containment differs: a null
    // box lies inside a finite one.
    EXPECT_FALSE(kInfinite.intersects(kNull));
    EXPECT_TRUE(kInfinite.intersects(kUnit));
    EXPECT_TRUE(kUnit.contains(kNull));
    EXPECT_FALSE(kUnit.contains(kInfinite));
    EXPECT_TRUE(kInfinite.contains(Vector3(1e30f, 0, 0)));
    EXPECT_FALSE(kNull.contains(Vector3(0, 0, 0)));

    AxisAlignedBox scaled = kUnit;
    // The factor -1 maps y from 0..1 to 0..-1, so the ends must be swapped to keep the minimum
    // below the maximum.
    scaled.scale(Vector3(2, -1, 1));
    EXPECT_EQ(scaled, AxisAlignedBox(Vector3(0, -1, 0), Vector3(2, 0, 1)));
}

TEST(PlaneTest, SidesDistancesAndProjection) {
    Plane p(Vector3(0, 0, 1), Vector3(0, 0, 2)); // z = 2
    // The signed distance is normal · point + d, so d is -(1 * 2) = -2 and the point at z = 3 lies
    // at +1.
    EXPECT_EQ(p.d, -2);
    EXPECT_EQ(p.getSide(Vector3(0, 0, 3)), Plane::POSITIVE_SIDE);
    EXPECT_EQ(p.getSide(Vector3(0, 0, 1)), Plane::NEGATIVE_SIDE);
    EXPECT_EQ(p.getSide(Vector3(5, 5, 2)), Plane::NO_SIDE);
    EXPECT_EQ(p.getSide(kUnit), Plane::NEGATIVE_SIDE);
    EXPECT_EQ(p.getSide(AxisAlignedBox(Vector3(0, 0, 1), Vector3(1, 1, 3))), Plane::BOTH_SIDE);
    // A null box yields the same answer as a point on the plane, so NO_SIDE alone does not tell
    // the two apart.
    EXPECT_EQ(p.getSide(kNull), Plane::NO_SIDE);
    EXPECT_EQ(p.getSide(kInfinite), Plane::BOTH_SIDE);
    EXPECT_TRUE(kInfinite.intersects(p));
    EXPECT_FALSE(kUnit.intersects(p));
    EXPECT_EQ(Plane(Vector3(0, 0, 1), -2), p);

    // The winding sets the normal: (1, 0, 0) × (0, 1, 0) = (0, 0, 1). Swapping two points would
    // flip it.
    Plane three(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2));
    EXPECT_EQ(three, p);
    // Only the part along the normal is removed and d plays no role, so the result has z = 0
    // rather than lying on z = 2.
    EXPECT_VEC3_NEAR(p.projectVector(Vector3(1, 2, 3)), Vector3(1, 2, 0), 1e-6);
    Plane unnormalised(0, 0, 4, -8);
    // Returns the old length and divides d as well: -8 / 4 = -2.
    EXPECT_FLOAT_EQ(unnormalised.normalise(), 4);
    EXPECT_EQ(unnormalised, p);
    EXPECT_EQ(-p, Plane(0, 0, -1, 2));
}

TEST(PlaneBoundedVolumeTest, BoxesAndSpheresAgainstAUnitCube) {
    // Normals point inwards, so the negative side is outside.
    PlaneBoundedVolume cube;
    // Each pair bounds one axis: x + 0 ≥ 0 and -x + 1 ≥ 0 together keep x between 0 and 1.
    cube.planes = {Plane(Vector3::UNIT_X, 0), Plane(Vector3::NEGATIVE_UNIT_X, 1), Plane(Vector3::UNIT_Y, 0),
                   Plane(Vector3::NEGATIVE_UNIT_Y, 1), Plane(Vector3::UNIT_Z, 0), Plane(Vector3::NEGATIVE_UNIT_Z, 1)};
    EXPECT_TRUE(cube.intersects(AxisAlignedBox(Vector3(0.8f, 0.8f, 0.8f), Vector3(2, 2, 2))));
    EXPECT_FALSE(cube.intersects(AxisAlignedBox(Vector3(1.5f, 0, 0), Vector3(2, 1, 1))));
    EXPECT_FALSE(cube.intersects(kNull));
    EXPECT_TRUE(cube.intersects(kInfinite));
    // The centre is 0.5 beyond the face x = 1, so a radius of 0.6 reaches it and 0.4 does not.
    EXPECT_TRUE(cube.intersects(Sphere(Vector3(1.5f, 0.5f, 0.5f), 0.6f)));
    EXPECT_FALSE(cube.intersects(Sphere(Vector3(1.5f, 0.5f, 0.5f), 0.4f)));

    Sphere s(Vector3(0, 0, 0), 1);
    EXPECT_TRUE(s.intersects(Sphere(Vector3(2, 0, 0), 1)));
    EXPECT_FALSE(s.intersects(Sphere(Vector3(2.1f, 0, 0), 1)));
    EXPECT_TRUE(s.intersects(Vector3(0, 1, 0)));
    Sphere merged = s;
    // Together the spheres span x from -1 to 5, which gives centre 2 and radius 3.
    merged.merge(Sphere(Vector3(4, 0, 0), 1));
    EXPECT_VEC3_NEAR(merged.getCenter(), Vector3(2, 0, 0), 1e-6);
    EXPECT_FLOAT_EQ(merged.getRadius(), 3);
}
