/**
 * @file ZorvMatrix4.h
 * @brief 4×4 matrix: affine and projective transforms.
 */
#ifndef ZORV_MATRIX4_H
#define ZORV_MATRIX4_H

#include "ZorvMatrix3.h"
#include "ZorvQuaternion.h"
#include "ZorvVector4.h"

#include <ostream>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Zorv {

class Plane;

/**
 * @brief A 4×4 matrix stored row-major (`m[row][column]`), applied to column vectors.
 *
 * The rotation-and-scale part is rows 0–2, columns 0–2, the translation is column 3, and an
 * affine matrix has the last row (0, 0, 0, 1). A·B applies B first. Identity by default.
 */
class ZORV_EXPORT Matrix4 {
public:
    Real m[4][4];

    Matrix4() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    Matrix4(Real m00, Real m01, Real m02, Real m03, Real m10, Real m11, Real m12, Real m13, Real m20, Real m21,
            Real m22, Real m23, Real m30, Real m31, Real m32, Real m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}
    /// The 3×3 matrix in the upper part, no translation, last row (0, 0, 0, 1).
    explicit Matrix4(const Matrix3& m3x3) : Matrix4() { operator=(m3x3); }
    /// The rotation matrix of `rot`, no translation.
    explicit Matrix4(const Quaternion& rot) : Matrix4() {
        Matrix3 m3x3;
        rot.ToRotationMatrix(m3x3);
        operator=(m3x3);
    }

    void swap(Matrix4& other) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) std::swap(m[r][c], other.m[r][c]);
    }

    /// Row `iRow`, indexable by column.
    Real* operator[](size_t iRow) { return m[iRow]; }
    const Real* operator[](size_t iRow) const { return m[iRow]; }

    /// this · m2 (m2 is applied first).
    Matrix4 concatenate(const Matrix4& m2) const {
        Matrix4 r;
        for (int i = 0; i < 4; ++i) {
            Real a0 = m[i][0], a1 = m[i][1], a2 = m[i][2], a3 = m[i][3];
            for (int j = 0; j < 4; ++j) {
                r.m[i][j] = a0 * m2.m[0][j] + a1 * m2.m[1][j] + a2 * m2.m[2][j] + a3 * m2.m[3][j];
            }
        }
        return r;
    }
    Matrix4 operator*(const Matrix4& m2) const { return concatenate(m2); }

    /// Transforms a point, dividing by the resulting w.
    Vector3 operator*(const Vector3& v) const {
        Real fInvW = Real(1) / (m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3]);
        return Vector3((m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3]) * fInvW,
                       (m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3]) * fInvW,
                       (m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]) * fInvW);
    }
    Vector4 operator*(const Vector4& v) const {
        return Vector4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
                       m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w);
    }
    /// Row vector times matrix.
    friend Vector4 operator*(const Vector4& v, const Matrix4& mat) {
        return Vector4(v.x * mat.m[0][0] + v.y * mat.m[1][0] + v.z * mat.m[2][0] + v.w * mat.m[3][0],
                       v.x * mat.m[0][1] + v.y * mat.m[1][1] + v.z * mat.m[2][1] + v.w * mat.m[3][1],
                       v.x * mat.m[0][2] + v.y * mat.m[1][2] + v.z * mat.m[2][2] + v.w * mat.m[3][2],
                       v.x * mat.m[0][3] + v.y * mat.m[1][3] + v.z * mat.m[2][3] + v.w * mat.m[3][3]);
    }
    /// Transforms a plane (by the inverse transpose); the result has a unit normal.
    Plane operator*(const Plane& p) const;

    Matrix4 operator+(const Matrix4& m2) const {
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] + m2.m[i][j];
        return r;
    }
    Matrix4 operator-(const Matrix4& m2) const {
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] - m2.m[i][j];
        return r;
    }
    Matrix4 operator*(Real scalar) const {
        Matrix4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.m[i][j] = m[i][j] * scalar;
        return r;
    }
    bool operator==(const Matrix4& m2) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != m2.m[i][j]) return false;
        return true;
    }
    bool operator!=(const Matrix4& m2) const { return !operator==(m2); }

    /// Replaces the upper 3×3 part, leaving translation and last row alone.
    void operator=(const Matrix3& mat3) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = mat3.m[i][j];
    }

    Matrix4 transpose() const {
        return Matrix4(m[0][0], m[1][0], m[2][0], m[3][0], m[0][1], m[1][1], m[2][1], m[3][1], m[0][2], m[1][2],
                       m[2][2], m[3][2], m[0][3], m[1][3], m[2][3], m[3][3]);
    }

    void setTrans(const Vector3& v) {
        m[0][3] = v.x;
        m[1][3] = v.y;
        m[2][3] = v.z;
    }
    Vector3 getTrans() const { return Vector3(m[0][3], m[1][3], m[2][3]); }
    /// Becomes the translation matrix for `v`.
    void makeTrans(const Vector3& v) { makeTrans(v.x, v.y, v.z); }
    void makeTrans(Real tx, Real ty, Real tz) {
        *this = IDENTITY;
        m[0][3] = tx;
        m[1][3] = ty;
        m[2][3] = tz;
    }
    /// A translation matrix.
    static Matrix4 getTrans(const Vector3& v) { return getTrans(v.x, v.y, v.z); }
    static Matrix4 getTrans(Real tx, Real ty, Real tz) {
        Matrix4 r;
        r.makeTrans(tx, ty, tz);
        return r;
    }
    /// Sets the diagonal of the upper 3×3 part.
    void setScale(const Vector3& v) {
        m[0][0] = v.x;
        m[1][1] = v.y;
        m[2][2] = v.z;
    }
    /// A scale matrix.
    static Matrix4 getScale(const Vector3& v) { return getScale(v.x, v.y, v.z); }
    static Matrix4 getScale(Real sx, Real sy, Real sz) {
        return Matrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    }

    void extract3x3Matrix(Matrix3& m3x3) const {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m3x3.m[i][j] = m[i][j];
    }
    /// True when a column of the upper 3×3 part has a length differing from 1 by more than 1e-4.
    bool hasScale() const;
    /// True when the upper 3×3 part mirrors (negative determinant).
    bool hasNegativeScale() const { return determinant() < 0; }
    /// The rotation of the upper 3×3 part, which must be free of scale.
    Quaternion extractQuaternion() const {
        Matrix3 m3x3;
        extract3x3Matrix(m3x3);
        return Quaternion(m3x3);
    }

    /// The adjugate (transposed cofactor) matrix.
    Matrix4 adjoint() const;
    Real determinant() const;
    /// General inverse; a singular matrix gives non-finite values.
    Matrix4 inverse() const;

    /// Builds translate · rotate · scale.
    void makeTransform(const Vector3& position, const Vector3& scale, const Quaternion& orientation);
    /// Builds the inverse of `makeTransform` with the same arguments.
    void makeInverseTransform(const Vector3& position, const Vector3& scale, const Quaternion& orientation);
    /// Splits an affine matrix into translation, scale and rotation (scale may be negative).
    void decomposition(Vector3& position, Vector3& scale, Quaternion& orientation) const;

    bool isAffine() const { return m[3][0] == 0 && m[3][1] == 0 && m[3][2] == 0 && m[3][3] == 1; }
    /// Inverse of an affine matrix (the last row is taken as (0, 0, 0, 1)).
    Matrix4 inverseAffine() const;
    /// this · m2 for two affine matrices.
    Matrix4 concatenateAffine(const Matrix4& m2) const {
        Matrix4 r;
        for (int i = 0; i < 3; ++i) {
            Real a0 = m[i][0], a1 = m[i][1], a2 = m[i][2];
            for (int j = 0; j < 4; ++j) {
                r.m[i][j] = a0 * m2.m[0][j] + a1 * m2.m[1][j] + a2 * m2.m[2][j];
            }
            r.m[i][3] += m[i][3];
        }
        return r;
    }
    /// Transforms a point by an affine matrix (no division by w).
    Vector3 transformAffine(const Vector3& v) const {
#if defined(__SSE2__)
        // Each result is a row times (v, 1): three 4-wide products, then their horizontal sums
        // gathered into one register. Runs on every vertex and bound, so it is worth the shuffles.
        __m128 vv = _mm_set_ps(1.0f, v.z, v.y, v.x);
        __m128 p0 = _mm_mul_ps(_mm_loadu_ps(m[0]), vv);
        __m128 p1 = _mm_mul_ps(_mm_loadu_ps(m[1]), vv);
        __m128 p2 = _mm_mul_ps(_mm_loadu_ps(m[2]), vv);
        // (p0x + p0z, p1x + p1z, p0y + p0w, p1y + p1w)
        __m128 a = _mm_add_ps(_mm_unpacklo_ps(p0, p1), _mm_unpackhi_ps(p0, p1));
        // (p2x + p2z, p2y + p2w, ...)
        __m128 b = _mm_add_ps(p2, _mm_movehl_ps(p2, p2));
        __m128 sum = _mm_add_ps(_mm_movelh_ps(a, b), _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 1, 3, 2)));
        alignas(16) float r[4];
        _mm_store_ps(r, sum);
        return Vector3(r[0], r[1], r[2]);
#else
        return Vector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]);
#endif
    }
    /// Transforms a homogeneous vector by an affine matrix; w is kept.
    Vector4 transformAffine(const Vector4& v) const {
        return Vector4(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w, v.w);
    }

    static const Matrix4 ZERO;
    /// All zero except [3][3] = 1: the neutral start for summing affine matrices.
    static const Matrix4 ZEROAFFINE;
    static const Matrix4 IDENTITY;
    /// Maps clip-space x, y in [−1, 1] to texture space [0, 1] with y flipped.
    static const Matrix4 CLIPSPACE2DTOIMAGESPACE;

    friend std::ostream& operator<<(std::ostream& o, const Matrix4& mat) {
        o << "Matrix4(";
        for (int r = 0; r < 4; ++r) {
            o << (r ? ", (" : "(") << mat.m[r][0] << ", " << mat.m[r][1] << ", " << mat.m[r][2] << ", "
              << mat.m[r][3] << ")";
        }
        return o << ")";
    }
};

} // namespace Zorv

#endif
