/*
 * Tests Matrix3 and Matrix4 mostly through properties that any correct result must have: inverses
 * multiply back to the identity, decompositions rebuild their input, and factors stay orthogonal.
 * Elsewhere, results are compared with double-precision references from the helper header. Random
 * matrices come from a seeded Inputs local to each test, so the tests do not depend on each
 * other's order. Nearly singular samples are left out of checks whose rounding error would grow
 * without bound, and fixed matrices cover the singular and diagonal cases.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ZorvMatrix3.h"
#include "ZorvMatrix4.h"
#include "ZorvPlane.h"
#include "ZorvQuaternion.h"

#include "MathTestHelpers.h"

using namespace Zorv;
using ZorvTest::Inputs;

namespace {

// Nothing keeps the result invertible, so callers that need an inverse test the determinant
// themselves.
Matrix3 randomMatrix3(Inputs& in) {
    Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = Real(in.uniform(-2, 2));
    return m;
}

Matrix4 randomMatrix4(Inputs& in) {
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = Real(in.uniform(-2, 2));
    return m;
}

// Zero when the columns are unit length and mutually perpendicular. A reflection passes as well as
// a rotation, so handedness has to be checked separately through the determinant or a triple
// product.
double orthogonalityError(const Matrix3& m) { return ZorvTest::maxDiff3(m.Transpose() * m, Matrix3::IDENTITY); }

} // namespace

TEST(Matrix3Test, InverseAndSingularity) {
    Inputs in;
    for (int i = 0; i < 100; ++i) {
        Matrix3 m = randomMatrix3(in);
        // Rounding errors in the inverse grow as the determinant shrinks, and the fixed 1e-4 bound
        // below would not hold for nearly singular samples.
        if (std::fabs(m.Determinant()) < 0.1f) continue;
        Matrix3 inv;
        ASSERT_TRUE(m.Inverse(inv));
        EXPECT_LT(ZorvTest::maxDiff3(inv * m, Matrix3::IDENTITY), 1e-4);
        EXPECT_EQ(m.Inverse(), inv);
    }
    // Singular: false, with the unscaled cofactor matrix left in the result.
    Matrix3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    Matrix3 cof;
    EXPECT_FALSE(singular.Inverse(cof));
    // These are the transposed cofactors before division by the determinant, which is 0 because
    // row two is twice row one. Entry [0][1], for example, is 3·1 - 2·1 = 1.
    EXPECT_EQ(cof, Matrix3(-2, 1, 0, -2, 1, 0, 2, -1, 0));
    EXPECT_EQ(singular.Inverse(), cof);
}

TEST(Matrix3Test, EulerAnglesRoundTripInEveryOrder) {
    // Pointers to members let one loop body run all six axis orders from the table below.
    typedef void (Matrix3::*From)(const Radian&, const Radian&, const Radian&);
    typedef bool (Matrix3::*To)(Radian&, Radian&, Radian&) const;
    struct Order {
        const char* name;
        From from;
        To to;
        // Row indices into `unit`, in the order of the angles: {2, 0, 1} means a turns about z, b
        // about x and c about y.
        int axes[3];
    };
    const Order orders[] = {
        {"XYZ", &Matrix3::FromEulerAnglesXYZ, &Matrix3::ToEulerAnglesXYZ, {0, 1, 2}},
        {"XZY", &Matrix3::FromEulerAnglesXZY, &Matrix3::ToEulerAnglesXZY, {0, 2, 1}},
        {"YXZ", &Matrix3::FromEulerAnglesYXZ, &Matrix3::ToEulerAnglesYXZ, {1, 0, 2}},
        {"YZX", &Matrix3::FromEulerAnglesYZX, &Matrix3::ToEulerAnglesYZX, {1, 2, 0}},
        {"ZXY", &Matrix3::FromEulerAnglesZXY, &Matrix3::ToEulerAnglesZXY, {2, 0, 1}},
        {"ZYX", &Matrix3::FromEulerAnglesZYX, &Matrix3::ToEulerAnglesZYX, {2, 1, 0}},
    };
    const double unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Inputs in;
    for (const Order& o : orders) {
        for (int i = 0; i < 40; ++i) {
            // The middle angle stays inside ±π/2 (about 1.5708), away from gimbal lock, and the
            // outer ones inside ±π, so the same three angles must come back rather than an
            // equivalent set.
            Real a = Real(in.uniform(-3, 3)), b = Real(in.uniform(-1.5, 1.5)), c = Real(in.uniform(-3, 3));
            Matrix3 m;
            (m.*o.from)(Radian(a), Radian(b), Radian(c));
            // The product of the three axis rotations, first axis leftmost.
            const int* ax = o.axes;
            ZorvTest::D3 ra = ZorvTest::rotationD(unit[ax[0]][0], unit[ax[0]][1], unit[ax[0]][2], a);
            ZorvTest::D3 rb = ZorvTest::rotationD(unit[ax[1]][0], unit[ax[1]][1], unit[ax[1]][2], b);
            ZorvTest::D3 rc = ZorvTest::rotationD(unit[ax[2]][0], unit[ax[2]][1], unit[ax[2]][2], c);
            Matrix3 ref = ZorvTest::toMatrix3(ra) * ZorvTest::toMatrix3(rb) * ZorvTest::toMatrix3(rc);
            EXPECT_LT(ZorvTest::maxDiff3(m, ref), 1e-5) << o.name;

            Radian a2, b2, c2;
            EXPECT_TRUE((m.*o.to)(a2, b2, c2)) << o.name;
            // Looser than the matrix check: with the middle angle near ±1.5 its cosine is only
            // about 0.07, which magnifies rounding in the outer angles roughly 14 times.
            EXPECT_NEAR(a2.valueRadians(), a, 1e-4) << o.name;
            EXPECT_NEAR(b2.valueRadians(), b, 1e-4) << o.name;
            EXPECT_NEAR(c2.valueRadians(), c, 1e-4) << o.name;
        }
        // Gimbal lock: not unique, but the angles still rebuild the matrix.
        for (Real b : {Math::HALF_PI, -Math::HALF_PI}) {
            Matrix3 m;
            (m.*o.from)(Radian(0.7f), Radian(b), Radian(-0.4f));
            Radian a2, b2, c2;
            // With the middle angle at ±π/2 the outer axes line up and only the sum or difference
            // of their angles is determined. The false result reports this, and the test compares
            // matrices instead of expecting 0.7 and -0.4 back.
            EXPECT_FALSE((m.*o.to)(a2, b2, c2)) << o.name;
            Matrix3 rebuilt;
            (rebuilt.*o.from)(a2, b2, c2);
            EXPECT_LT(ZorvTest::maxDiff3(rebuilt, m), 1e-5) << o.name;
        }
    }
}

TEST(Matrix3Test, DecompositionsReconstruct) {
    Inputs in;
    for (int i = 0; i < 200; ++i) {
        Matrix3 m = randomMatrix3(in);
        // The third column is a combination of the other two, so one singular value is zero up to
        // rounding.
        if (i % 20 == 0) m.SetColumn(2, m.GetColumn(0) * 2 - m.GetColumn(1)); // rank 2
        // Singular values cannot be negative, so the sign of -2 has to end up in l or r.
        if (i % 20 == 1) m = Matrix3(3, 0, 0, 0, -2, 0, 0, 0, 0.5f);         // already diagonal

        Matrix3 l, r;
        Vector3 s;
        m.SingularValueDecomposition(l, s, r);
        EXPECT_LT(orthogonalityError(l), 1e-5) << m;
        EXPECT_LT(orthogonalityError(r), 1e-5) << m;
        EXPECT_GE(s.x, 0);
        EXPECT_GE(s.y, 0);
        EXPECT_GE(s.z, 0);
        // Convergence stops once each superdiagonal element is below 1e-4 of its neighbours on
        // the diagonal, so the reconstruction is good to about 2e-4 of the largest singular value.
        Real largest = std::max(s.x, std::max(s.y, s.z));
        Matrix3 back;
        back.SingularValueComposition(l, s, r);
        EXPECT_LT(ZorvTest::maxDiff3(back, m), 2e-4 * largest + 1e-5) << m;
        EXPECT_NEAR(m.SpectralNorm(), largest, 1e-3 * largest + 1e-5);

        Matrix3 q;
        Vector3 d, u;
        m.QDUDecomposition(q, d, u);
        // The decomposition runs for the rank 2 samples too, but its factors are only checked when
        // the determinant is clearly non-zero.
        if (std::fabs(m.Determinant()) > 1e-2f) {
            EXPECT_LT(orthogonalityError(q), 1e-5) << m;
            // q must be a proper rotation. As um has determinant 1, a negative determinant of m
            // must show up in d: for the diagonal sample above, the product of d is -3.
            EXPECT_GT(q.Determinant(), 0);
            Matrix3 dm(d.x, 0, 0, 0, d.y, 0, 0, 0, d.z);
            // u packs the entries above the unit diagonal in the order [0][1], [0][2], [1][2].
            Matrix3 um(1, u.x, u.y, 0, 1, u.z, 0, 0, 1);
            EXPECT_LT(ZorvTest::maxDiff3(q * dm * um, m), 1e-4) << m;
        }
    }
}

TEST(Matrix3Test, SymmetricEigenSolveAndOrthonormalize) {
    Inputs in;
    for (int i = 0; i < 100; ++i) {
        Matrix3 a = randomMatrix3(in);
        // Adding the transpose makes any matrix symmetric, as the solver requires.
        Matrix3 sym = a + a.Transpose();
        // Any direction in the xy plane is an eigenvector for the value 2, so the loop below
        // checks the defining equation instead of particular vectors.
        if (i == 0) sym = Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 5); // repeated eigenvalue, already diagonal
        Real values[3];
        Vector3 vectors[3];
        sym.EigenSolveSymmetric(values, vectors);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(vectors[k].length(), 1.0, 1e-5);
            EXPECT_VEC3_NEAR(sym * vectors[k], vectors[k] * values[k], 1e-4);
        }
        // A triple product of +1 from unit vectors means they are perpendicular and right-handed;
        // a mirrored set would give -1.
        EXPECT_NEAR(vectors[0].crossProduct(vectors[1]).dotProduct(vectors[2]), 1.0, 1e-4);

        Matrix3 o = a;
        o.Orthonormalize();
        if (std::fabs(a.Determinant()) > 1e-2f) {
            EXPECT_LT(orthogonalityError(o), 1e-5);
            // The first column may only be scaled, never turned; the other columns are adjusted to
            // fit it.
            EXPECT_VEC3_NEAR(o.GetColumn(0), a.GetColumn(0).normalisedCopy(), 1e-6);
        }
    }
}

TEST(Matrix3Test, AxisAngleIncludingHalfTurns) {
    Inputs in;
    std::vector<Real> angles = {0.0f, 0.3f, 2.0f, Math::PI};
    for (Real angle : angles) {
        for (int i = 0; i < 10; ++i) {
            std::array<double, 3> a = in.axis();
            Vector3 axis{Real(a[0]), Real(a[1]), Real(a[2])};
            Matrix3 m;
            m.FromAxisAngle(axis, Radian(angle));
            EXPECT_LT(ZorvTest::maxDiff(m, ZorvTest::rotationD(a[0], a[1], a[2], angle)), 1e-6);
            Vector3 axis2;
            Radian angle2;
            m.ToAxisAngle(axis2, angle2);
            EXPECT_NEAR(angle2.valueRadians(), angle, 2e-3) << axis;
            if (angle == 0) {
                // With no rotation every axis is equally valid, and x is the agreed answer.
                EXPECT_EQ(axis2, Vector3::UNIT_X);
            } else if (angle == Math::PI) {
                // The axis of a half turn is defined up to its sign.
                EXPECT_NEAR(std::fabs(axis2.dotProduct(axis)), 1.0, 1e-3) << axis;
            } else {
                // For 0.3 and 2.0, strictly between 0 and π, the axis sign is fixed: flipping it
                // would need a negative angle.
                EXPECT_VEC3_NEAR(axis2, axis, 1e-4);
            }
        }
    }
    Matrix3 t;
    Matrix3::TensorProduct(Vector3(1, 2, 3), Vector3(4, 5, 6), t);
    // Entry [r][c] is the first vector's r times the second's c, so [2][1] is 3·5 = 15.
    EXPECT_EQ(t, Matrix3(4, 5, 6, 8, 10, 12, 12, 15, 18));
}

TEST(Matrix4Test, ConcatenationAndInversesAgainstDoubleReference) {
    Inputs in;
    for (int i = 0; i < 100; ++i) {
        Matrix4 a = randomMatrix4(in), b = randomMatrix4(in);
        EXPECT_LT(ZorvTest::maxDiff(a * b, ZorvTest::mulD(ZorvTest::toD4(a), ZorvTest::toD4(b))), 1e-5);
        if (std::fabs(a.determinant()) < 0.2f) continue;
        ZorvTest::D4 ref = ZorvTest::inverseD(ZorvTest::toD4(a));
        Matrix4 inv = a.inverse();
        // The largest entry of the reference inverse. A small change E in a matrix alters its
        // inverse by about inverse·E·inverse, which is why the tolerance below grows with the
        // square of this value.
        double scale = 0;
        for (auto& row : ref)
            for (double v : row) scale = std::max(scale, std::fabs(v));
        EXPECT_LT(ZorvTest::maxDiff(inv, ref), 1e-5 * scale * scale) << a;
        // The adjoint is the inverse times the determinant. An off-diagonal entry is used because
        // a diagonal one would not reveal a missing transposition.
        EXPECT_NEAR(a.adjoint()[1][2], ref[1][2] * a.determinant(), 1e-4 * scale * std::fabs(a.determinant()));
    }
    // Row two is twice row one, and these small integers are exact in float, so the determinant
    // can be compared with exactly 0.
    Matrix4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 3, 0, 1, 2);
    EXPECT_EQ(singular.determinant(), 0);
}

TEST(Matrix4Test, TransformsComposeDecomposeAndInvert) {
    Inputs in;
    for (int i = 0; i < 100; ++i) {
        Vector3 pos = in.vector(-50, 50);
        // Bounded away from zero so that the transform can be inverted.
        Vector3 scale = in.vector(0.2, 4);
        if (i % 10 == 0) scale.y = -scale.y; // a mirror goes into the scale
        Quaternion rot = in.rotation();
        Matrix4 m;
        m.makeTransform(pos, scale, rot);
        EXPECT_TRUE(m.isAffine());

        // T·R·S applied to a point, computed step by step.
        Vector3 p = in.vector(-3, 3);
        EXPECT_VEC3_NEAR(m.transformAffine(p), pos + rot * (scale * p), 1e-4);
        EXPECT_VEC3_NEAR(m * p, m.transformAffine(p), 1e-4);

        Matrix4 inv;
        // Built from the parts rather than from m, which gives a separate reference for
        // inverseAffine below.
        inv.makeInverseTransform(pos, scale, rot);
        Matrix4 product = inv * m;
        Matrix4 affineInv = m.inverseAffine();
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(product[r][c], r == c ? 1 : 0, 1e-4) << r << "," << c;
                // The bound grows with the entry, because the inverse's translation can be large:
                // dividing a position some 86 units long by a scale of 0.2 gives about 430, where
                // a flat 1e-4 is too strict for float.
                EXPECT_NEAR(affineInv[r][c], inv[r][c], 1e-4 * (1 + std::fabs(inv[r][c]))) << r << "," << c;
            }
        }

        Vector3 pos2, scale2;
        Quaternion rot2;
        m.decomposition(pos2, scale2, rot2);
        EXPECT_EQ(pos2, pos);
        Matrix4 rebuilt;
        // A mirror along y equals a mirror along x plus a rotation, so a flipped scale may come
        // back on another axis. Rebuilding the matrix accepts any such split; the scale itself is
        // compared only when nothing was flipped.
        rebuilt.makeTransform(pos2, scale2, rot2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(rebuilt[r][c], m[r][c], 1e-4);
        if (i % 10 != 0) {
            EXPECT_VEC3_NEAR(scale2, scale, 1e-4);
        }
        EXPECT_EQ(m.hasNegativeScale(), i % 10 == 0);

        Matrix4 other;
        other.makeTransform(in.vector(-5, 5), in.vector(0.5, 2), in.rotation());
        // Concatenating the affine way must agree with the full 4x4 product when both operands are
        // affine, including the last row.
        Matrix4 full = m * other, affine = m.concatenateAffine(other);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(affine[r][c], full[r][c], 1e-4 * (1 + std::fabs(full[r][c])));
    }
}

TEST(Matrix4Test, PlanesAndHomogeneousVectors) {
    Matrix4 m;
    m.makeTransform(Vector3(1, 2, 3), Vector3(2, 2, 2), Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z));
    Plane p(Vector3::UNIT_X, Vector3(4, 0, 0)); // x = 4
    // The point (4, 0, 0) scales to (8, 0, 0), turns to (0, 8, 0) and moves to (1, 10, 3), so the
    // plane x = 4 becomes y = 10.
    Plane moved = m * p;
    // Points of the plane stay on it.
    for (const Vector3& onPlane : {Vector3(4, 0, 0), Vector3(4, 7, -2), Vector3(4, -1, 9)}) {
        EXPECT_NEAR(moved.getDistance(m * onPlane), 0, 1e-4);
    }
    // The scale of 2 must not leak into the normal, since getDistance gives true distances only
    // for a unit normal.
    EXPECT_NEAR(moved.normal.length(), 1, 1e-6);

    Vector4 h(1, 2, 3, 1);
    EXPECT_EQ(m * h, Vector4(m * Vector3(1, 2, 3)));
    // A vector with w = 0 is a direction, and an affine transform must keep it one.
    EXPECT_EQ(m.transformAffine(Vector4(1, 2, 3, 0)).w, 0);
    // Maps [-1, 1] to [0, 1] and flips y: the top left corner (-1, 1) becomes (0, 0), and the
    // bottom right (1, -1) becomes (1, 1).
    EXPECT_EQ(Matrix4::CLIPSPACE2DTOIMAGESPACE * Vector3(-1, 1, 0), Vector3(0, 0, 0));
    EXPECT_EQ(Matrix4::CLIPSPACE2DTOIMAGESPACE * Vector3(1, -1, 0), Vector3(1, 1, 0));
    EXPECT_TRUE(m.isAffine());
    EXPECT_TRUE(m.hasScale());
    EXPECT_FALSE(Matrix4(Quaternion(Radian(1), Vector3::UNIT_Y)).hasScale());
}
