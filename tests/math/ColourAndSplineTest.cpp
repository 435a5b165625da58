/*
 * Tests colour packing and hue conversion, then the position and rotation splines. The colour
 * tests compare tables of inputs with expected channels and send values through a setter and back
 * through its getter. The spline tests build up points one at a time, so they cover the empty and
 * single-point cases before real segments exist. Both spline types need tangents before they can
 * interpolate between points; with automatic calculation off, reading too early throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZorvColourValue.h"
#include "ZorvException.h"
#include "ZorvRotationalSpline.h"
#include "ZorvSimpleSpline.h"

#include "MathTestHelpers.h"

using namespace Zorv;

TEST(ColourValueTest, PackingOrdersAndClamping) {
    struct Case {
        const char* name;
        ColourValue colour;
        uint32 rgba, argb, bgra, abgr;
    };
    // The method name lists channels from the highest byte down. Conversion truncates: 0.5 * 255 =
    // 127.5 becomes 0x7F, so the first colour is 0xFF7F00FF as RGBA and 0xFFFF7F00 as ARGB. A
    // channel that is not a number packs as 0.
    const Case cases[] = {
        {"half green truncates", ColourValue(1, 0.5f, 0, 1), 0xFF7F00FF, 0xFFFF7F00, 0x007FFFFF, 0xFF007FFF},
        {"distinct channels", ColourValue(0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f), 0x12345678,
         0x78123456, 0x56341278, 0x78563412},
        // Out of range values clamp instead of wrapping round in the byte.
        {"out of range", ColourValue(1.5f, -0.25f, 2, -1), 0xFF00FF00, 0x00FF00FF, 0xFF00FF00, 0x00FF00FF},
        {"not a number", ColourValue(std::numeric_limits<Real>::quiet_NaN(), 1, 1, 1), 0x00FFFFFF, 0xFF00FFFF,
         0xFFFF00FF, 0xFFFFFF00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.getAsRGBA(), c.rgba) << c.name;
        EXPECT_EQ(c.colour.getAsARGB(), c.argb) << c.name;
        EXPECT_EQ(c.colour.getAsBGRA(), c.bgra) << c.name;
        EXPECT_EQ(c.colour.getAsABGR(), c.abgr) << c.name;
    }
    ColourValue c;
    c.setAsARGB(0xFFFF7F00);
    EXPECT_EQ(c, ColourValue(1, 127 / 255.0f, 0, 1));
    c.setAsRGBA(0x12345678);
    EXPECT_EQ(c.getAsRGBA(), 0x12345678u);
    // Reading back in another order shows that the bytes reached the right channels, which a round
    // trip alone cannot: blue 0x12, green 0x34, red 0x56 and alpha 0x78 read as 0x56341278 in
    // RGBA.
    c.setAsBGRA(0x12345678);
    EXPECT_EQ(c.getAsBGRA(), 0x12345678u);
    EXPECT_EQ(c.getAsRGBA(), 0x56341278u);
    c.setAsABGR(0x12345678);
    EXPECT_EQ(c.getAsABGR(), 0x12345678u);

    ColourValue over(1.5f, -0.5f, 0.25f, 2);
    EXPECT_EQ(over.saturateCopy(), ColourValue(1, 0, 0.25f, 1));
    // Black is opaque while ZERO has alpha 0, so the two are not interchangeable.
    EXPECT_EQ(ColourValue::Black, ColourValue(0, 0, 0, 1));
    EXPECT_EQ(ColourValue::ZERO.a, 0);
}

TEST(ColourValueTest, HueSaturationBrightness) {
    struct Case {
        Real h, s, b;
        ColourValue rgb;
    };
    // Hue wraps round while saturation and brightness clamp to 1. Both -0.25 and -1.25 become
    // 0.75, and 0.75 * 6 = 4.5 lies halfway through the sector from blue to magenta, giving (0.5,
    // 0, 1). In the last case saturation 2 and brightness 3 count as 1, and 0.1 * 6 = 0.6 becomes
    // the green value.
    const Case cases[] = {
        {0, 1, 1, ColourValue(1, 0, 0)},           {1.0f / 3, 1, 1, ColourValue(0, 1, 0)},
        {2.0f / 3, 1, 1, ColourValue(0, 0, 1)},     {0.5f, 0.5f, 0.8f, ColourValue(0.4f, 0.8f, 0.8f)},
        {1, 1, 1, ColourValue(1, 0, 0)},            {-0.25f, 1, 1, ColourValue(0.5f, 0, 1)},
        {-1.25f, 1, 1, ColourValue(0.5f, 0, 1)},    {2.5f, 1, 0.5f, ColourValue(0, 0.5f, 0.5f)},
        {0.3f, 0, 0.6f, ColourValue(0.6f, 0.6f, 0.6f)}, {0.3f, 1, 0, ColourValue(0, 0, 0)},
        {0.1f, 2, 3, ColourValue(1, 0.6f, 0)},
    };
    for (const Case& c : cases) {
        // The 9s are far from any expected channel, so one that setHSB left unwritten would show.
        // Alpha must keep its 0.25.
        ColourValue col(9, 9, 9, 0.25f);
        col.setHSB(c.h, c.s, c.b);
        EXPECT_NEAR(col.r, c.rgb.r, 1e-5) << c.h << " " << c.s << " " << c.b;
        EXPECT_NEAR(col.g, c.rgb.g, 1e-5) << c.h << " " << c.s << " " << c.b;
        EXPECT_NEAR(col.b, c.rgb.b, 1e-5) << c.h << " " << c.s << " " << c.b;
        EXPECT_EQ(col.a, 0.25f);
    }
    ZorvTest::Inputs in;
    for (int i = 0; i < 100; ++i) {
        // The ranges avoid inputs that cannot be recovered: hue 1 is the same as hue 0, and hue is
        // lost as saturation or brightness reaches 0.
        Real h = Real(in.uniform(0, 0.999)), s = Real(in.uniform(0.1, 1)), b = Real(in.uniform(0.1, 1));
        ColourValue col;
        col.setHSB(h, s, b);
        Real h2, s2, b2;
        col.getHSB(&h2, &s2, &b2);
        EXPECT_NEAR(h2, h, 1e-4);
        EXPECT_NEAR(s2, s, 1e-4);
        EXPECT_NEAR(b2, b, 1e-5);
    }
    // The starting values differ from the expected ones, so getHSB has to write all three outputs
    // even for a grey, which has no hue of its own.
    Real h = 1, s = 1, b = 0;
    ColourValue(0.3f, 0.3f, 0.3f).getHSB(&h, &s, &b);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_FLOAT_EQ(b, 0.3f);
}

TEST(SimpleSplineTest, PassesThroughPointsAndClampsItsInput) {
    SimpleSpline spline;
    // With no points the result is zero, and with one point it is that point whatever the
    // parameter.
    EXPECT_EQ(spline.interpolate(0.5f), Vector3::ZERO);
    spline.addPoint(Vector3(1, 2, 3));
    EXPECT_EQ(spline.interpolate(0.7f), Vector3(1, 2, 3));
    spline.addPoint(Vector3(4, 0, 0));
    spline.addPoint(Vector3(4, 4, 0));
    spline.addPoint(Vector3(0, 4, 2));

    for (unsigned short i = 0; i < 4; ++i) {
        // The single parameter spans the whole spline: with four points there are three segments,
        // so i / 3 lands on point i. The comparison is exact, so interpolation error at the points
        // is not accepted.
        EXPECT_EQ(spline.interpolate(Real(i) / 3), spline.getPoint(i)) << i;
        EXPECT_EQ(spline.interpolate(i, 0), spline.getPoint(i));
    }
    EXPECT_EQ(spline.interpolate(1, 1), spline.getPoint(2));
    // The curve is continuous across segment joints.
    EXPECT_VEC3_NEAR(spline.interpolate(0, 0.9999f), spline.interpolate(1, 0.0001f), 1e-3);
    EXPECT_EQ(spline.interpolate(-2.0f), spline.getPoint(0));
    EXPECT_EQ(spline.interpolate(7.0f), spline.getPoint(3));
    // A parameter that is not a number is treated like one before the start.
    EXPECT_EQ(spline.interpolate(std::numeric_limits<Real>::quiet_NaN()), spline.getPoint(0));
    EXPECT_EQ(spline.interpolate(1, 5.0f), spline.getPoint(2));
    // The last point starts no segment, so its index returns the point itself and ignores the
    // parameter. An index equal to the number of points throws.
    EXPECT_EQ(spline.interpolate(3, 0.5f), spline.getPoint(3));
    EXPECT_THROW(spline.interpolate(4, 0.5f), InvalidParametersException);
    EXPECT_THROW(spline.getPoint(4), InvalidParametersException);
    EXPECT_THROW(spline.updatePoint(9, Vector3::ZERO), InvalidParametersException);

    // Two points: tangents of half the chord, so the curve stays on the line, symmetric about its
    // middle, and eases in: h01(¼)·2 + h10(¼)·1 + h11(¼)·1 = 0.3125 + 0.140625 − 0.046875.
    SimpleSpline line;
    line.addPoint(Vector3(0, 0, 0));
    line.addPoint(Vector3(2, 0, 0));
    // At the middle the tangent terms cancel: 0.5 * 2 + 0.125 * 1 - 0.125 * 1 = 1.
    EXPECT_VEC3_NEAR(line.interpolate(0.5f), Vector3(1, 0, 0), 1e-6);
    EXPECT_VEC3_NEAR(line.interpolate(0.25f), Vector3(0.40625f, 0, 0), 1e-6);
    EXPECT_VEC3_NEAR(line.interpolate(0.75f), Vector3(2 - 0.40625f, 0, 0), 1e-6);

    // Without automatic tangents a new point has none until recalcTangents.
    SimpleSpline manual;
    manual.setAutoCalculate(false);
    manual.addPoint(Vector3(0, 0, 0));
    manual.addPoint(Vector3(2, 0, 0));
    EXPECT_THROW(manual.interpolate(0.5f), InvalidStateException);
    manual.recalcTangents();
    EXPECT_VEC3_NEAR(manual.interpolate(0.5f), Vector3(1, 0, 0), 1e-6);
}

TEST(SimpleSplineTest, ClosedSplineSharesItsEndTangent) {
    SimpleSpline loop;
    // Repeating the first point at the end is what makes the spline closed.
    const Vector3 pts[] = {Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(4, 4, 0), Vector3(0, 4, 0), Vector3(0, 0, 0)};
    for (const Vector3& p : pts) loop.addPoint(p);
    // Equal tangents at the shared point: leaving and arriving move the same way.
    Vector3 leaving = loop.interpolate(0, 0.001f) - loop.getPoint(0);
    // Segment 3 runs from point 3 to point 4. Each small step moves about 0.002 in x and y, so the
    // tolerance of 1e-4 still tells directions apart.
    Vector3 arriving = loop.getPoint(4) - loop.interpolate(3, 0.999f);
    EXPECT_VEC3_NEAR(leaving, arriving, 1e-4);
    // Catmull-Rom at the start uses the point before the end: (p1 − p3)/2 = (2, −2, 0).
    EXPECT_VEC3_NEAR(leaving.normalisedCopy(), Vector3(1, -1, 0).normalisedCopy(), 1e-2);
}

TEST(RotationalSplineTest, InterpolatesThroughOrientations) {
    RotationalSpline spline;
    EXPECT_EQ(spline.interpolate(0.5f), Quaternion::IDENTITY);
    Quaternion q0 = Quaternion::IDENTITY;
    Quaternion q1(Radian(1.0f), Vector3::UNIT_Y);
    Quaternion q2(Radian(1.0f), Vector3::UNIT_X);
    spline.addPoint(q0);
    EXPECT_EQ(spline.interpolate(0.3f), q0);
    spline.addPoint(q1);
    spline.addPoint(q2);

    EXPECT_EQ(spline.interpolate(0.0f), q0);
    // Three orientations make two segments, so 0.5 * 2 = 1 lands on the second one.
    EXPECT_EQ(spline.interpolate(0.5f), q1);
    EXPECT_EQ(spline.interpolate(1.0f), q2);
    EXPECT_EQ(spline.interpolate(-1.0f), q0);
    EXPECT_EQ(spline.interpolate(3.0f), q2);
    Quaternion mid = spline.interpolate(0.25f);
    EXPECT_NEAR(mid.Norm(), 1.0, 1e-4);
    // Halfway along the first segment: rotated part of the way towards q1.
    Vector3 v = mid * Vector3::UNIT_Z;
    // Turning the z axis by an angle about y gives x = sin(angle). The full turn of 1 radian gives
    // about 0.84, and the lower bound 0.2 stands for about 0.2 radians, so the check accepts a
    // range rather than one exact curve.
    EXPECT_GT(v.x, 0.2f);
    EXPECT_LT(v.x, (q1 * Vector3::UNIT_Z).x);
    EXPECT_THROW(spline.interpolate(3, 0.5f, true), InvalidParametersException);
    // As with the position spline, the last index returns its own orientation and an index past it
    // throws.
    EXPECT_EQ(spline.interpolate(2, 0.5f, true), q2);

    RotationalSpline manual;
    manual.setAutoCalculate(false);
    manual.addPoint(q0);
    manual.addPoint(q1);
    EXPECT_THROW(manual.interpolate(0.5f), InvalidStateException);
}
