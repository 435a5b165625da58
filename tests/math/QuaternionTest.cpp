/*
 * Checks the quaternion class against rotation matrices computed in double precision and against
 * results that can be worked out by hand. Conversions are tested in both directions, followed by
 * composition, inverses, rotations between directions, interpolation, logarithms and Euler parts.
 * Rotations are compared through one shared helper that ignores the overall sign, while exact
 * comparisons are kept for cases that should involve no rounding. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ZorvMatrix3.h"
#include "ZorvQuaternion.h"
#include "ZorvVector3.h"

#include "MathTestHelpers.h"

using namespace Zorv;
using ZorvTest::Inputs;

namespace {

// q and −q are the same rotation.
void expectSameRotation(const Quaternion& a, const Quaternion& b, double tol) {
    // A negative dot product means the two lie in opposite hemispheres, so b is negated before the
    // components are compared. For a = (1, 0, 0, 0) and b = (-1, 0, 0, 0) the dot is -1 and 1 is
    // compared with 1.
    double sign = a.Dot(b) < 0 ? -1 : 1;
    EXPECT_NEAR(a.w, sign * b.w, tol) << a << " vs " << b;
    EXPECT_NEAR(a.x, sign * b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, sign * b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, sign * b.z, tol) << a << " vs " << b;
}

} // namespace

TEST(QuaternionTest, RotationMatrixRoundTripsAgainstDoubleReference) {
    Inputs in;
    // Random angles, plus angles near π where the trace is negative and the largest-diagonal
    // branch is taken for each axis.
    std::vector<double> angles;
    // The count of 200 is tied to the loop below: entries 200 to 202 are the first three fixed
    // angles and get the X, Y and Z axes.
    for (int i = 0; i < 200; ++i) angles.push_back(in.uniform(-M_PI, M_PI));
    for (double a : {M_PI, 0.999 * M_PI, -0.9 * M_PI, 2.5, 0.0}) angles.push_back(a);
    int negativeTrace = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        std::array<double, 3> axis = in.axis();
        if (i >= 200 && i < 203) axis = {{i == 200 ? 1.0 : 0.0, i == 201 ? 1.0 : 0.0, i == 202 ? 1.0 : 0.0}};
        ZorvTest::D3 ref = ZorvTest::rotationD(axis[0], axis[1], axis[2], angles[i]);
        // The trace of a rotation is 1 + 2·cos(angle), so it is negative beyond 120 degrees either
        // way. About a third of the random angles qualify, as do four of the fixed ones.
        if (ref[0][0] + ref[1][1] + ref[2][2] < 0) ++negativeTrace;
        Quaternion q(ZorvTest::toMatrix3(ref));
        EXPECT_NEAR(q.Norm(), 1.0, 1e-5);
        Matrix3 back;
        q.ToRotationMatrix(back);
        // The result is compared with the double reference rather than with the converted input
        // matrix, so rounding in both conversions counts towards the tolerance.
        EXPECT_LT(ZorvTest::maxDiff(back, ref), 2e-6) << "angle " << angles[i];

        // Rotating a vector by the quaternion matches the matrix, and the axes are its columns.
        Vector3 v(0.3f, -1.2f, 2.0f);
        EXPECT_VEC3_NEAR(q * v, back * v, 1e-5);
        EXPECT_VEC3_NEAR(q.xAxis(), back.GetColumn(0), 1e-6);
        EXPECT_VEC3_NEAR(q.yAxis(), back.GetColumn(1), 1e-6);
        EXPECT_VEC3_NEAR(q.zAxis(), back.GetColumn(2), 1e-6);
    }
    // Guards the test itself: without enough negative traces the other branches of the matrix
    // conversion would go unexercised.
    EXPECT_GT(negativeTrace, 10);
}

TEST(QuaternionTest, AngleAxisAxesAndConcatenation) {
    Quaternion q(Radian(Math::HALF_PI), Vector3::UNIT_Z);
    EXPECT_VEC3_NEAR(q * Vector3::UNIT_X, Vector3::UNIT_Y, 1e-6);
    Radian angle;
    Vector3 axis;
    q.ToAngleAxis(angle, axis);
    EXPECT_FLOAT_EQ(angle.valueRadians(), Math::HALF_PI);
    EXPECT_VEC3_NEAR(axis, Vector3::UNIT_Z, 1e-6);
    // A zero rotation has no axis of its own; the expected convention is angle 0 about X, compared
    // exactly.
    Quaternion::IDENTITY.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, Radian(0));
    EXPECT_EQ(axis, Vector3::UNIT_X);

    Vector3 axes[3];
    q.ToAxes(axes);
    expectSameRotation(Quaternion(axes), q, 1e-6);
    expectSameRotation(Quaternion(axes[0], axes[1], axes[2]), q, 1e-6);

    // p·q applies q first.
    Quaternion rx(Radian(Math::HALF_PI), Vector3::UNIT_X);
    EXPECT_VEC3_NEAR((q * rx) * Vector3::UNIT_Y, q * (rx * Vector3::UNIT_Y), 1e-6);
    // Pins the order: rx takes Y to Z, which q leaves alone. Applied the other way round, Y would
    // end at -X.
    EXPECT_VEC3_NEAR((q * rx) * Vector3::UNIT_Y, Vector3::UNIT_Z, 1e-6);

    Quaternion s(2, 0, 0, 0);
    // The inverse divides by the squared length: 2 / 4 = 0.5. A zero quaternion has nothing to
    // divide by and stays zero.
    EXPECT_EQ(s.Inverse(), Quaternion(0.5f, 0, 0, 0));
    EXPECT_EQ(Quaternion::ZERO.Inverse(), Quaternion::ZERO);
    Quaternion n(1, 2, 3, 4);
    // The value returned is the squared length before scaling, 1 + 4 + 9 + 16 = 30, not its root.
    EXPECT_FLOAT_EQ(n.normalise(), 30.0f);
    EXPECT_NEAR(n.Norm(), 1.0, 1e-6);
}

TEST(QuaternionTest, RotationBetweenDirections) {
    struct Case {
        Vector3 from, to, fallback;
    };
    const Case cases[] = {
        {Vector3(1, 0, 0), Vector3(0, 3, 0), Vector3::ZERO},
        {Vector3(1, 2, 3), Vector3(-2, 0.5f, 1), Vector3::ZERO},
        {Vector3(0, 0, 2), Vector3(0, 0, 5), Vector3::ZERO},    // same direction
        {Vector3(1, 0, 0), Vector3(-4, 0, 0), Vector3::ZERO},   // opposite: UNIT_X × source is zero
        {Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3::ZERO},   // opposite: UNIT_X × source
        {Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3::UNIT_Z}, // opposite, about the fallback
    };
    for (const Case& c : cases) {
        Quaternion q = c.from.getRotationTo(c.to, c.fallback);
        EXPECT_NEAR(q.Norm(), 1.0, 1e-5);
        EXPECT_VEC3_NEAR(q * c.from.normalisedCopy(), c.to.normalisedCopy(), 1e-5);
    }
    EXPECT_EQ(Vector3(0, 0, 2).getRotationTo(Vector3(0, 0, 5)), Quaternion::IDENTITY);
    // Many half turns reverse a direction, so the loop above cannot tell which axis was used. This
    // check can, and the helper accepts either sign of the axis.
    Quaternion aboutZ = Vector3::UNIT_Y.getRotationTo(Vector3::NEGATIVE_UNIT_Y, Vector3::UNIT_Z);
    expectSameRotation(aboutZ, Quaternion(Radian(Math::PI), Vector3::UNIT_Z), 1e-6);
}

TEST(QuaternionTest, SlerpNlerpAndSquad) {
    Quaternion p(Radian(0.2f), Vector3::UNIT_Y);
    Quaternion q(Radian(1.4f), Vector3::UNIT_Y);
    // Along a common axis the angle moves linearly.
    for (Real t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        expectSameRotation(Quaternion::Slerp(t, p, q), Quaternion(Radian(0.2f + 1.2f * t), Vector3::UNIT_Y), 1e-5);
    }
    // Same quaternion: the normalised linear path returns it unchanged.
    expectSameRotation(Quaternion::Slerp(0.3f, p, p), p, 1e-6);
    // Shortest path between q and −q stays at q; without it the long way is taken.
    EXPECT_NEAR(Quaternion::Slerp(0.5f, p, -p, true).Dot(p), 1.0, 1e-6);
    // Half of 3.0 is 1.5 and cos(1.5) is about 0.07, so the identity and -far have a negative dot
    // product and the end point must be flipped. Unflipped, the midpoint would turn about 1.64
    // radians the other way.
    Quaternion far(Radian(3.0f), Vector3::UNIT_Y);
    Quaternion shortHalf = Quaternion::Slerp(0.5f, Quaternion::IDENTITY, -far, true);
    expectSameRotation(shortHalf, Quaternion(Radian(1.5f), Vector3::UNIT_Y), 1e-5);

    // Normalised linear interpolation agrees with Slerp at the midpoint by symmetry, (0.2 + 1.4) /
    // 2 = 0.8, which is why t = 0.5 is used.
    Quaternion nl = Quaternion::nlerp(0.5f, p, q);
    expectSameRotation(nl, Quaternion(Radian(0.8f), Vector3::UNIT_Y), 1e-5);
    EXPECT_NEAR(nl.Norm(), 1.0, 1e-6);
    EXPECT_GT(Quaternion::nlerp(0.5f, p, -q, true).Dot(p), 0);

    Quaternion spun = Quaternion::SlerpExtraSpins(0.5f, p, q, 0);
    expectSameRotation(spun, Quaternion::Slerp(0.5f, p, q), 1e-5);
    EXPECT_EQ(Quaternion::SlerpExtraSpins(0.5f, p, p, 2), p);

    Quaternion a, b;
    Quaternion r(Radian(0.7f), Vector3(0, 0.6f, 0.8f));
    Quaternion::Intermediate(p, q, r, a, b);
    // The curve must meet its end points at t = 0 and t = 1 whatever the inner control quaternions
    // are.
    expectSameRotation(Quaternion::Squad(0, p, a, b, q), p, 1e-6);
    expectSameRotation(Quaternion::Squad(1, p, a, b, q), q, 1e-6);
}

TEST(QuaternionTest, ExpLogEqualsAndEulerParts) {
    Inputs in;
    for (int i = 0; i < 50; ++i) {
        Quaternion q = in.rotation();
        // Negating keeps the rotation and brings the half angle down to at most 90 degrees.
        if (q.w < 0) q = -q;
        Quaternion l = q.Log();
        EXPECT_EQ(l.w, 0);
        expectSameRotation(l.Exp(), q, 2e-5);
    }
    Quaternion q(Radian(0.5f), Vector3::UNIT_X);
    EXPECT_TRUE(q.equals(-q, Radian(1e-3f)));
    EXPECT_TRUE(q.equals(q, Radian(1e-3f)));
    EXPECT_FALSE(q.equals(Quaternion::IDENTITY, Radian(0.1f)));

    EXPECT_NEAR(Quaternion(Radian(0.4f), Vector3::UNIT_Z).getRoll().valueRadians(), 0.4, 1e-6);
    EXPECT_NEAR(Quaternion(Radian(0.4f), Vector3::UNIT_X).getPitch().valueRadians(), 0.4, 1e-6);
    EXPECT_NEAR(Quaternion(Radian(0.4f), Vector3::UNIT_Y).getYaw().valueRadians(), 0.4, 1e-6);
    // For a turn about a single axis both settings of the flag must give the same angle.
    EXPECT_NEAR(Quaternion(Radian(0.4f), Vector3::UNIT_Z).getRoll(false).valueRadians(), 0.4, 1e-6);
    EXPECT_NEAR(Quaternion(Radian(0.4f), Vector3::UNIT_X).getPitch(false).valueRadians(), 0.4, 1e-6);
    EXPECT_NEAR(Quaternion(Radian(0.4f), Vector3::UNIT_Y).getYaw(false).valueRadians(), 0.4, 1e-6);
}
