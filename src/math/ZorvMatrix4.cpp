/*
 * Supplies 4×4 matrix constants, inversion, plane transformation, and conversion between a matrix
 * and position, scale and orientation. Vectors are columns, so the translation sits in the fourth
 * column. The general inverse, the adjoint and the determinant share one set of 2×2 minors, while
 * the affine inverse works on the 3×3 part alone. Composing builds translation·rotation·scale;
 * decomposing hands the 3×3 part to the QDU split of Matrix3.
 */
#include "ZorvMatrix4.h"

#include "ZorvPlane.h"

namespace Zorv {

const Matrix4 Matrix4::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
const Matrix4 Matrix4::ZEROAFFINE(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
const Matrix4 Matrix4::IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
// Maps x to 0.5x + 0.5 and y to −0.5y + 0.5, which flips y: clip corner (−1, 1) lands on (0, 0)
// and (1, −1) on (1, 1).
const Matrix4 Matrix4::CLIPSPACE2DTOIMAGESPACE(0.5, 0, 0, 0.5, 0, -0.5, 0, 0.5, 0, 0, 1, 0, 0, 0, 0, 1);

namespace {

// The 2×2 minors of the top two rows (s) and of the bottom two rows (c); the 4×4 determinant
// and every cofactor are sums of their products.
struct Minors {
    // Index 0 to 5 stands for the column pairs 01, 02, 03, 12, 13, 23 in both sets.
    Real s0, s1, s2, s3, s4, s5;
    Real c0, c1, c2, c3, c4, c5;

    explicit Minors(const Real (&a)[4][4]) {
        s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
        s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
        s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
        s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
        s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
        s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
        c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
        c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
        c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
        c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
        c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
        c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    }
    // Laplace expansion over row pairs: each s is multiplied by the c of the two remaining
    // columns, so the indices add up to 5.
    Real determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

// Returns the cofactors already transposed, so a times the result is determinant·identity. The
// minors must come from the same a. Nothing is divided, so a singular matrix works too.
Matrix4 adjugate(const Real (&a)[4][4], const Minors& k) {
    return Matrix4(a[1][1] * k.c5 - a[1][2] * k.c4 + a[1][3] * k.c3,
                   -a[0][1] * k.c5 + a[0][2] * k.c4 - a[0][3] * k.c3,
                   a[3][1] * k.s5 - a[3][2] * k.s4 + a[3][3] * k.s3,
                   -a[2][1] * k.s5 + a[2][2] * k.s4 - a[2][3] * k.s3,

                   -a[1][0] * k.c5 + a[1][2] * k.c2 - a[1][3] * k.c1,
                   a[0][0] * k.c5 - a[0][2] * k.c2 + a[0][3] * k.c1,
                   -a[3][0] * k.s5 + a[3][2] * k.s2 - a[3][3] * k.s1,
                   a[2][0] * k.s5 - a[2][2] * k.s2 + a[2][3] * k.s1,

                   a[1][0] * k.c4 - a[1][1] * k.c2 + a[1][3] * k.c0,
                   -a[0][0] * k.c4 + a[0][1] * k.c2 - a[0][3] * k.c0,
                   a[3][0] * k.s4 - a[3][1] * k.s2 + a[3][3] * k.s0,
                   -a[2][0] * k.s4 + a[2][1] * k.s2 - a[2][3] * k.s0,

                   -a[1][0] * k.c3 + a[1][1] * k.c1 - a[1][2] * k.c0,
                   a[0][0] * k.c3 - a[0][1] * k.c1 + a[0][2] * k.c0,
                   -a[3][0] * k.s3 + a[3][1] * k.s1 - a[3][2] * k.s0,
                   a[2][0] * k.s3 - a[2][1] * k.s1 + a[2][2] * k.s0);
}

} // namespace

Plane Matrix4::operator*(const Plane& p) const {
    // Planes transform by the inverse transpose so that points on the plane stay on it.
    Matrix4 invTrans = inverse().transpose();
    Vector4 v4 = invTrans * Vector4(p.normal.x, p.normal.y, p.normal.z, p.d);
    Plane ret;
    ret.normal = Vector3(v4.x, v4.y, v4.z);
    // The normal and d must shrink by the same length to describe the same plane. With a uniform
    // scale of 2, the plane x = 3 (normal (1, 0, 0), d = −3) becomes (0.5, 0, 0), −3, then (1, 0,
    // 0), −6, which is x = 6.
    ret.d = v4.w / ret.normal.normalise();
    return ret;
}

bool Matrix4::hasScale() const {
    for (int c = 0; c < 3; ++c) {
        Real t = m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c];
        if (!Math::RealEqual(t, Real(1), Real(1e-04))) return true;
    }
    return false;
}

Matrix4 Matrix4::adjoint() const { return adjugate(m, Minors(m)); }

Real Matrix4::determinant() const { return Minors(m).determinant(); }

// Requires a non-zero determinant; no check is made here.
Matrix4 Matrix4::inverse() const {
    Minors k(m);
    Real invDet = Real(1) / k.determinant();
    return adjugate(m, k) * invDet;
}

// Valid only when the bottom row is 0, 0, 0, 1: that row is never read, just written to the
// result.
Matrix4 Matrix4::inverseAffine() const {
    // Inverse of the 3×3 part by cofactors; the translation becomes −R⁻¹·t.
    Real t00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    Real t10 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    Real t20 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // The three cofactors form the first column of the adjugate, so their product with the first
    // row is the determinant.
    Real invDet = Real(1) / (m[0][0] * t00 + m[0][1] * t10 + m[0][2] * t20);

    Real r00 = t00 * invDet, r10 = t10 * invDet, r20 = t20 * invDet;
    Real r01 = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * invDet;
    Real r02 = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * invDet;
    Real r11 = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * invDet;
    Real r12 = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * invDet;
    Real r21 = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * invDet;
    Real r22 = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * invDet;

    Real tx = m[0][3], ty = m[1][3], tz = m[2][3];
    return Matrix4(r00, r01, r02, -(r00 * tx + r01 * ty + r02 * tz),
                   r10, r11, r12, -(r10 * tx + r11 * ty + r12 * tz),
                   r20, r21, r22, -(r20 * tx + r21 * ty + r22 * tz),
                   0, 0, 0, 1);
}

void Matrix4::makeTransform(const Vector3& position, const Vector3& scale, const Quaternion& orientation) {
    Matrix3 rot3x3;
    orientation.ToRotationMatrix(rot3x3);
    for (int i = 0; i < 3; ++i) {
        // Scaling columns rather than rows applies the scale before the rotation, along the
        // object's own axes.
        m[i][0] = rot3x3.m[i][0] * scale.x;
        m[i][1] = rot3x3.m[i][1] * scale.y;
        m[i][2] = rot3x3.m[i][2] * scale.z;
        m[i][3] = position[i];
    }
    m[3][0] = m[3][1] = m[3][2] = 0;
    m[3][3] = 1;
}

void Matrix4::makeInverseTransform(const Vector3& position, const Vector3& scale, const Quaternion& orientation) {
    Vector3 invScale(1 / scale.x, 1 / scale.y, 1 / scale.z);
    Quaternion invRot = orientation.Inverse();
    // Undoes the steps in reverse order: translation, rotation, then scale. Position (4, 0, 0)
    // with scale 2 and no rotation gives −2, so x = 6 returns to 3 − 2 = 1. No scale component may
    // be zero.
    Vector3 invTranslate = (invRot * -position) * invScale;
    Matrix3 rot3x3;
    invRot.ToRotationMatrix(rot3x3);
    for (int i = 0; i < 3; ++i) {
        m[i][0] = invScale[i] * rot3x3.m[i][0];
        m[i][1] = invScale[i] * rot3x3.m[i][1];
        m[i][2] = invScale[i] * rot3x3.m[i][2];
        m[i][3] = invTranslate[i];
    }
    m[3][0] = m[3][1] = m[3][2] = 0;
    m[3][3] = 1;
}

// The shear in vecU is dropped, so a sheared matrix can't be rebuilt from the three results. A
// mirror shows up as negative scale: diag(−1, 1, 1) yields scale (−1, −1, −1) and a half turn
// about x.
void Matrix4::decomposition(Vector3& position, Vector3& scale, Quaternion& orientation) const {
    Matrix3 m3x3;
    extract3x3Matrix(m3x3);
    Matrix3 matQ;
    Vector3 vecU;
    m3x3.QDUDecomposition(matQ, scale, vecU);
    orientation = Quaternion(matQ);
    position = Vector3(m[0][3], m[1][3], m[2][3]);
}

} // namespace Zorv
