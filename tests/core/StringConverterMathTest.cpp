#include <gtest/gtest.h>

#include "ZorvColourValue.h"
#include "ZorvMatrix3.h"
#include "ZorvMatrix4.h"
#include "ZorvQuaternion.h"
#include "ZorvStringConverter.h"
#include "ZorvVector2.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

using namespace Zorv;

TEST(StringConverterMathTest, TextForms) {
    EXPECT_EQ(StringConverter::toString(ColourValue(1, 0.5f, 0, 1)), "1 0.5 0 1");
    EXPECT_EQ(StringConverter::toString(Vector2(1.5f, -2)), "1.5 -2");
    EXPECT_EQ(StringConverter::toString(Vector3(1.0f / 3, 2, 3)), "0.333333 2 3");
    EXPECT_EQ(StringConverter::toString(Vector4(1, 2, 3, 4)), "1 2 3 4");
    EXPECT_EQ(StringConverter::toString(Quaternion(1, 0, 0.5f, 0)), "1 0 0.5 0"); // w first
    EXPECT_EQ(StringConverter::toString(Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 9)), "1 2 3 4 5 6 7 8 9");
    Matrix4 m = Matrix4::IDENTITY;
    m[0][3] = 5; // translation lives in column 3 and prints at the end of row 0
    EXPECT_EQ(StringConverter::toString(m), "1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1");
}

TEST(StringConverterMathTest, ParsingNeedsTheExactComponentCount) {
    const Vector3 fallback(7, 8, 9);
    EXPECT_EQ(StringConverter::parseVector3("1 2", fallback), fallback);
    EXPECT_EQ(StringConverter::parseVector3("1 2 3 4", fallback), fallback);
    EXPECT_EQ(StringConverter::parseVector3("  1 \t\t2   3\t", fallback), Vector3(1, 2, 3));
    EXPECT_EQ(StringConverter::parseVector3("1 x 3", fallback), Vector3(1, 0, 3)); // a non-number is 0
    EXPECT_EQ(StringConverter::parseVector2("4 5"), Vector2(4, 5));
    EXPECT_EQ(StringConverter::parseVector4("1 2 3"), Vector4::ZERO);

    Quaternion q = StringConverter::parseQuaternion("0.5 1 2 3");
    EXPECT_EQ(q.w, 0.5f);
    EXPECT_EQ(q.z, 3.0f);
    EXPECT_EQ(StringConverter::parseQuaternion("1 2"), Quaternion::IDENTITY);

    ColourValue rgb = StringConverter::parseColourValue("0.1 0.2 0.3");
    EXPECT_EQ(rgb, ColourValue(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(StringConverter::parseColourValue("0.1 0.2 0.3 0.4"), ColourValue(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(StringConverter::parseColourValue("1 2", ColourValue::Red), ColourValue::Red);

    Matrix4 m = StringConverter::parseMatrix4("1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1");
    EXPECT_EQ(m[1][3], 6.0f);
    EXPECT_EQ(StringConverter::parseMatrix3("1 2 3"), Matrix3::IDENTITY);
    EXPECT_EQ(StringConverter::parseMatrix3("1 2 3 4 5 6 7 8 9")[2][0], 7.0f);
}

TEST(StringConverterMathTest, RoundTrip) {
    Matrix4 m(1.5f, -2, 3, 4, 5, 6.25f, 7, 8, 9, 10, 11.125f, 12, 0, 0, 0, 1);
    EXPECT_EQ(StringConverter::parseMatrix4(StringConverter::toString(m)), m);
    Vector3 v(-0.125f, 1e-3f, 12345);
    EXPECT_EQ(StringConverter::parseVector3(StringConverter::toString(v)), v);
}
