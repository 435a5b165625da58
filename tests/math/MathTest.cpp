/*
 * Checks the static Math functions against hand-worked values, the standard library and identities
 * such as a view matrix cancelling its camera transform. Three things live behind static calls and
 * so carry over between checks: the angle unit, the trig tables and the random seed. The tests
 * therefore build a Math object before expecting table lookups, return the unit to degrees and
 * seed before comparing random sequences. The matrix checks take their rotation from the seeded
 * Inputs generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ZorvAxisAlignedBox.h"
#include "ZorvMath.h"
#include "ZorvMatrix4.h"
#include "ZorvPlane.h"
#include "ZorvVector4.h"

#include "MathTestHelpers.h"

using namespace Zorv;

TEST(MathTest, ConstantsAndAngleConversions) {
    EXPECT_FLOAT_EQ(Math::PI, 3.1415927f);
    EXPECT_FLOAT_EQ(Math::TWO_PI, 6.2831855f);
    EXPECT_FLOAT_EQ(Math::HALF_PI, 1.5707964f);
    EXPECT_EQ(Math::fDeg2Rad, 0.017453292f);
    EXPECT_EQ(Math::fRad2Deg, 57.295776f);
    EXPECT_TRUE(std::isinf(Math::POS_INFINITY) && Math::POS_INFINITY > 0);
    EXPECT_TRUE(std::isinf(Math::NEG_INFINITY) && Math::NEG_INFINITY < 0);

    EXPECT_FLOAT_EQ(Radian(Degree(180)).valueRadians(), Math::PI);
    EXPECT_FLOAT_EQ(Degree(Radian(Math::HALF_PI)).valueDegrees(), 90.0f);
    EXPECT_FLOAT_EQ((Radian(1) + Degree(90)).valueRadians(), 1 + Math::HALF_PI);
}

TEST(MathTest, AngleUnitSelectsConversions) {
    Math math(16);
    EXPECT_EQ(Math::getAngleUnit(), Math::AU_DEGREE);
    // In degree mode the generic conversions treat 180 as half a turn, while AngleUnitsToDegrees
    // passes its argument through. After the switch to radians below, the two swap roles: 2 passes
    // through as radians and PI becomes 180.
    EXPECT_FLOAT_EQ(Math::AngleUnitsToRadians(180), Math::PI);
    EXPECT_FLOAT_EQ(Math::RadiansToAngleUnits(Math::PI), 180);
    EXPECT_FLOAT_EQ(Math::AngleUnitsToDegrees(90), 90);
    EXPECT_FLOAT_EQ(Radian(Angle(90)).valueRadians(), Math::HALF_PI);
    Math::setAngleUnit(Math::AU_RADIAN);
    EXPECT_FLOAT_EQ(Math::AngleUnitsToRadians(2), 2);
    EXPECT_FLOAT_EQ(Math::AngleUnitsToDegrees(Math::PI), 180);
    EXPECT_FLOAT_EQ(Math::DegreesToAngleUnits(180), Math::PI);
    EXPECT_FLOAT_EQ(Degree(Angle(Math::PI)).valueDegrees(), 180);
    // The unit is set through a static call and outlives this test, so it goes back to degrees
    // here. EXPECT failures do not return early, so this line is reached even when a check above
    // fails.
    Math::setAngleUnit(Math::AU_DEGREE);
}

TEST(MathTest, ClampedInverseTrigAndSmallHelpers) {
    // Inputs beyond [-1, 1] must act like the nearest limit: 1.5 gives the results of 1 (0 and
    // π/2), and -2 those of -1 (π and -π/2). The library functions would return NaN for them.
    struct Case {
        Real x;
        Real acos;
        Real asin;
    };
    const Case cases[] = {{1.5f, 0, Math::HALF_PI},   {1, 0, Math::HALF_PI},        {-2, Math::PI, -Math::HALF_PI},
                          {-1, Math::PI, -Math::HALF_PI}, {0.5f, std::acos(0.5f), std::asin(0.5f)}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Math::ACos(c.x).valueRadians(), c.acos) << c.x;
        EXPECT_FLOAT_EQ(Math::ASin(c.x).valueRadians(), c.asin) << c.x;
    }
    EXPECT_EQ(Math::Sign(-3.0f), -1);
    EXPECT_EQ(Math::Sign(0.0f), 0);
    EXPECT_EQ(Math::ISign(7), 1);
    EXPECT_FLOAT_EQ(Math::InvSqrt(4), 0.5f);
    EXPECT_TRUE(Math::RealEqual(1.0f, 1.0f + 1e-8f));
    EXPECT_FALSE(Math::RealEqual(1.0f, 1.001f));
    // 2.5066283 is √(2π), so this is the peak of the standard normal density.
    EXPECT_FLOAT_EQ(Math::gaussianDistribution(0), 1.0f / 2.5066283f);
    // Arguments are x, mean and deviation: (3 - 1) / 2 = 1 deviation from the mean, hence
    // exp(-0.5), divided by the deviation 2 as well as √(2π).
    EXPECT_FLOAT_EQ(Math::gaussianDistribution(3, 1, 2), std::exp(-0.5f) / (2 * 2.5066283f));
}

TEST(MathTest, TrigTablesLookUpAndWrap) {
    {
        // The enclosing block limits the lifetime of the tables; the last two checks of the test
        // rely on this object being destroyed. With 360 entries, one step is one degree.
        Math math(360);
        const Real step = Math::TWO_PI / 360;
        EXPECT_EQ(Math::Sin(0.0f, true), 0.0f);
        // Entry (int)(x·factor): 10.6 steps reads entry 10.
        EXPECT_NEAR(Math::Sin(10.6f * step, true), std::sin(10 * step), 1e-6);
        // Negative angles mirror from the end of the table: entry 360 − 10 − 1.
        EXPECT_NEAR(Math::Sin(-10.6f * step, true), std::sin(349 * step), 1e-6);
        EXPECT_NEAR(Math::Cos(0.0f, true), 1, 1e-6);
        EXPECT_NEAR(Math::Tan(5.2f * step, true), std::tan(5 * step), 1e-6);

        // Arguments outside one turn, negative tangents, huge and non-finite values stay in the
        // table (or fall back to the library) instead of indexing outside it.
        EXPECT_NEAR(Math::Sin(3 * Math::TWO_PI + 10.6f * step, true), std::sin(10 * step), 2e-2);
        // Tangent drops the fraction towards zero, so -30.5 steps reads as -30, whereas the sine
        // check above expects -10.6 steps to land on entry 349, which is -11 steps.
        EXPECT_NEAR(Math::Tan(-30.5f * step, true), std::tan(-30 * step), 1e-3);
        EXPECT_NEAR(Math::Tan(-3 * Math::TWO_PI - 30.5f * step, true), std::tan(-30 * step), 2e-2);
        // Scaled to table steps, these values do not fit in an int, so a plain cast could not
        // yield a valid index. Sine and cosine must stay within [-1, 1], which NaN also fails;
        // tangent has no bound and must only not be NaN.
        for (Real huge : {1e20f, -1e20f, std::numeric_limits<Real>::max(), -std::numeric_limits<Real>::max()}) {
            Real s = Math::Sin(huge, true), t = Math::Tan(huge, true), c = Math::Cos(huge, true);
            EXPECT_TRUE(s >= -1 && s <= 1) << huge;
            EXPECT_TRUE(c >= -1 && c <= 1) << huge;
            EXPECT_FALSE(std::isnan(t)) << huge;
        }
        EXPECT_TRUE(std::isnan(Math::Sin(std::numeric_limits<Real>::quiet_NaN(), true)));
        EXPECT_TRUE(std::isnan(Math::Tan(Math::POS_INFINITY, true)));
    }
    // Without a Math instance the tables are gone and the library functions answer.
    EXPECT_FLOAT_EQ(Math::Sin(0.3f, true), std::sin(0.3f));
    // Table and library differ visibly here: -0.3 is about -17.2 steps of a 360-entry table, and
    // tan(-17°) is -0.3057 against the expected -0.3093.
    EXPECT_FLOAT_EQ(Math::Tan(-0.3f, true), std::tan(-0.3f));
}

TEST(MathTest, RandomNumbersStayInRangeAndRepeatWithTheSeed) {
    Math::seedRandom(42);
    std::vector<Real> first;
    for (int i = 0; i < 10; ++i) first.push_back(Math::UnitRandom());
    Math::seedRandom(42);
    for (Real f : first) EXPECT_EQ(Math::UnitRandom(), f);
    Math::seedRandom(43);
    EXPECT_NE(Math::UnitRandom(), first[0]);

    // Starting at the opposite ends lets the first draw replace both.
    Real lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        Real u = Math::UnitRandom();
        // ASSERT ends the test at the first bad draw instead of reporting up to 20000 of them.
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        Real r = Math::RangeRandom(-3, 5);
        ASSERT_GE(r, -3.0f);
        ASSERT_LE(r, 5.0f);
        Real s = Math::SymmetricRandom();
        ASSERT_GE(s, -1.0f);
        ASSERT_LE(s, 1.0f);
    }
    // Covers the range rather than a sliver of it (rand() ÷ 32767 would exceed 1 on Linux).
    EXPECT_LT(lo, 0.01f);
    // Uniform draws would put about 200 of the 20000 in the top hundredth.
    EXPECT_GT(hi, 0.99f);
}

TEST(MathTest, ViewAndReflectionMatrices) {
    ZorvTest::Inputs in;
    Quaternion q = in.rotation();
    Vector3 pos(3, -2, 7);
    Matrix4 view = Math::makeViewMatrix(pos, q);
    Matrix4 camera;
    camera.makeTransform(pos, Vector3::UNIT_SCALE, q);
    // The view matrix undoes the camera's transform.
    Matrix4 product = view * camera;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product[r][c], r == c ? 1 : 0, 1e-5) << r << "," << c;

    Plane mirror(Vector3(0, 1, 0), -2); // y = 2
    Matrix4 reflect = Math::buildReflectionMatrix(mirror);
    // The point lies 3 above the plane y = 2, so it moves down by 6, from y = 5 to -1.
    EXPECT_VEC3_NEAR(reflect * Vector3(1, 5, 3), Vector3(1, -1, 3), 1e-6);
    // The reflection applies to the world point before the view, so (1, 5, 3) must land where the
    // plain view puts its mirror image (1, -1, 3).
    Matrix4 reflectedView = Math::makeViewMatrix(pos, q, &reflect);
    EXPECT_VEC3_NEAR(reflectedView * Vector3(1, 5, 3), view * Vector3(1, -1, 3), 1e-5);
}

TEST(MathTest, FaceNormalsTangentsAndBoundingRadius) {
    Vector3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    EXPECT_EQ(Math::calculateBasicFaceNormal(a, b, c), Vector3(0, 0, 1));
    // The raw cross product of the edges (2, 0, 0) and (0, 2, 0) has length 4, twice the
    // triangle's area.
    EXPECT_EQ(Math::calculateBasicFaceNormalWithoutNormalize(a, b, c), Vector3(0, 0, 4));
    Vector3 a1(0, 0, 5), b1(2, 0, 5), c1(0, 2, 5);
    // The fourth component is minus the normal dotted with a corner: -5 for the unit normal, -20
    // for the one of length 4.
    EXPECT_EQ(Math::calculateFaceNormal(a1, b1, c1), Vector4(0, 0, 1, -5));
    EXPECT_EQ(Math::calculateFaceNormalWithoutNormalize(a1, b1, c1), Vector4(0, 0, 4, -20));

    // u along +x, v along +y: the tangent follows u.
    EXPECT_VEC3_NEAR(Math::calculateTangentSpaceVector(a, b, c, 0, 0, 1, 0, 0, 1), Vector3(1, 0, 0), 1e-6);
    // Mirrored u: the tangent still agrees with the face's handedness.
    EXPECT_VEC3_NEAR(Math::calculateTangentSpaceVector(a, b, c, 1, 0, 0, 0, 1, 1), Vector3(-1, 0, 0), 1e-6);

    AxisAlignedBox box(Vector3(-1, -4, 2), Vector3(3, 1, 2));
    // The radius is measured from the origin, not the box centre, using the larger absolute
    // coordinate per axis: 3, 4 and 2.
    EXPECT_FLOAT_EQ(Math::boundingRadiusFromAABB(box), std::sqrt(9.0f + 16.0f + 4.0f));
}
