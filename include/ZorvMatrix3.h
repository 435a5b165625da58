/**
 * @file ZorvMatrix3.h
 * @brief 3×3 matrix: rotations, scales and their decompositions.
 */
#ifndef ZORV_MATRIX3_H
#define ZORV_MATRIX3_H

#include "ZorvVector3.h"

#include <cstring>
#include <ostream>

namespace Zorv {

/**
 * @brief A 3×3 matrix stored row-major (`m[row][column]`), applied to column vectors.
 *
 * Default-constructed it is the identity. Rotation matrices are right-handed: a positive
 * angle turns counter-clockwise when looking down the axis towards the origin.
 */
class ZORV_EXPORT Matrix3 {
public:
    Matrix3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    explicit Matrix3(const Real arr[3][3]) { std::memcpy(m, arr, 9 * sizeof(Real)); }
    Matrix3(Real fEntry00, Real fEntry01, Real fEntry02, Real fEntry10, Real fEntry11, Real fEntry12,
            Real fEntry20, Real fEntry21, Real fEntry22)
        : m{{fEntry00, fEntry01, fEntry02}, {fEntry10, fEntry11, fEntry12}, {fEntry20, fEntry21, fEntry22}} {}

    void swap(Matrix3& other) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) std::swap(m[r][c], other.m[r][c]);
    }

    /// Row `iRow`, indexable by column.
    Real* operator[](size_t iRow) { return m[iRow]; }
    const Real* operator[](size_t iRow) const { return m[iRow]; }

    Vector3 GetColumn(size_t iCol) const { return Vector3(m[0][iCol], m[1][iCol], m[2][iCol]); }
    void SetColumn(size_t iCol, const Vector3& vec) {
        m[0][iCol] = vec.x;
        m[1][iCol] = vec.y;
        m[2][iCol] = vec.z;
    }
    /// Makes the three vectors the columns.
    void FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis) {
        SetColumn(0, xAxis);
        SetColumn(1, yAxis);
        SetColumn(2, zAxis);
    }

    bool operator==(const Matrix3& rkMatrix) const {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (m[r][c] != rkMatrix.m[r][c]) return false;
        return true;
    }
    bool operator!=(const Matrix3& rkMatrix) const { return !operator==(rkMatrix); }

    Matrix3 operator+(const Matrix3& rkMatrix) const {
        Matrix3 s;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) s.m[r][c] = m[r][c] + rkMatrix.m[r][c];
        return s;
    }
    Matrix3 operator-(const Matrix3& rkMatrix) const {
        Matrix3 d;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) d.m[r][c] = m[r][c] - rkMatrix.m[r][c];
        return d;
    }
    /// Concatenation: (A·B)·v applies B first.
    Matrix3 operator*(const Matrix3& rkMatrix) const {
        Matrix3 p;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.m[r][c] = m[r][0] * rkMatrix.m[0][c] + m[r][1] * rkMatrix.m[1][c] + m[r][2] * rkMatrix.m[2][c];
        return p;
    }
    /// Matrix times column vector.
    Vector3 operator*(const Vector3& v) const {
        return Vector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                       m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                       m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    }
    /// Row vector times matrix (the transpose applied to `v`).
    friend Vector3 operator*(const Vector3& v, const Matrix3& mat) {
        return Vector3(v.x * mat.m[0][0] + v.y * mat.m[1][0] + v.z * mat.m[2][0],
                       v.x * mat.m[0][1] + v.y * mat.m[1][1] + v.z * mat.m[2][1],
                       v.x * mat.m[0][2] + v.y * mat.m[1][2] + v.z * mat.m[2][2]);
    }
    Matrix3 operator-() const {
        Matrix3 n;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) n.m[r][c] = -m[r][c];
        return n;
    }
    Matrix3 operator*(Real fScalar) const {
        Matrix3 p;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) p.m[r][c] = m[r][c] * fScalar;
        return p;
    }
    friend Matrix3 operator*(Real fScalar, const Matrix3& rkMatrix) { return rkMatrix * fScalar; }

    Matrix3 Transpose() const {
        return Matrix3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
    }
    /**
     * @brief Cofactor inverse into `rkInverse`.
     * @return false when abs(determinant) ≤ `fTolerance`; `rkInverse` then holds the unscaled
     * cofactor matrix.
     */
    bool Inverse(Matrix3& rkInverse, Real fTolerance = Real(1e-06)) const;
    /// The result of the two-argument form (the cofactor matrix when singular).
    Matrix3 Inverse(Real fTolerance = Real(1e-06)) const;
    Real Determinant() const {
        Real c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
        Real c10 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
        Real c20 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
        return m[0][0] * c00 + m[0][1] * c10 + m[0][2] * c20;
    }

    /**
     * @brief Singular value decomposition: this = L · diag(S) · R with L, R orthogonal and
     * S ≥ 0 (in no particular order).
     */
    void SingularValueDecomposition(Matrix3& rkL, Vector3& rkS, Matrix3& rkR) const;
    /// Rebuilds this matrix as L · diag(S) · R.
    void SingularValueComposition(const Matrix3& rkL, const Vector3& rkS, const Matrix3& rkR);
    /// Gram–Schmidt on the columns; the first column keeps its direction.
    void Orthonormalize();
    /**
     * @brief Splits this matrix into Q·D·U: Q a rotation, D the diagonal scale and U the unit
     * upper-triangular shear, given as its entries (U01, U02, U12).
     */
    void QDUDecomposition(Matrix3& rkQ, Vector3& rkD, Vector3& rkU) const;
    /// The largest singular value.
    Real SpectralNorm() const;

    /// Axis and angle of this rotation matrix.
    void ToAxisAngle(Vector3& rkAxis, Radian& rfAngle) const;
    void ToAxisAngle(Vector3& rkAxis, Degree& rfAngle) const {
        Radian r;
        ToAxisAngle(rkAxis, r);
        rfAngle = r;
    }
    /// Rotation by `fRadians` about the unit axis `rkAxis`.
    void FromAxisAngle(const Vector3& rkAxis, const Radian& fRadians);

    /**
     * @name Euler angles
     * `FromEulerAnglesXYZ(a, b, c)` builds Rx(a)·Ry(b)·Rz(c), and likewise for the other
     * orders: the first angle turns about the first axis named. The `To` forms return the
     * angles that rebuild this matrix, true when they are unique and false at gimbal lock
     * (the third angle is then set to 0).
     */
    ///@{
    bool ToEulerAnglesXYZ(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const;
    bool ToEulerAnglesXZY(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const;
    bool ToEulerAnglesYXZ(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const;
    bool ToEulerAnglesYZX(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const;
    bool ToEulerAnglesZXY(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const;
    bool ToEulerAnglesZYX(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const;
    void FromEulerAnglesXYZ(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle);
    void FromEulerAnglesXZY(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle);
    void FromEulerAnglesYXZ(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle);
    void FromEulerAnglesYZX(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle);
    void FromEulerAnglesZXY(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle);
    void FromEulerAnglesZYX(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle);
    ///@}

    /**
     * @brief Eigenvalues and unit eigenvectors of this matrix, which must be symmetric
     * (tridiagonal reduction, then the QL algorithm with implicit shifts).
     */
    void EigenSolveSymmetric(Real afEigenvalue[3], Vector3 akEigenvector[3]) const;
    /// rkProduct[i][j] = rkU[i]·rkV[j].
    static void TensorProduct(const Vector3& rkU, const Vector3& rkV, Matrix3& rkProduct);

    /// True when a column's length differs from 1 by more than 1e-4.
    bool hasScale() const;

    static constexpr Real EPSILON = Real(1e-06);
    /// Convergence tolerance of the singular value decomposition.
    static constexpr Real ms_fSvdEpsilon = Real(1e-04);
    /// Iteration limit of the singular value decomposition.
    static constexpr unsigned int ms_iSvdMaxIterations = 32;
    static const Matrix3 ZERO;
    static const Matrix3 IDENTITY;

    friend std::ostream& operator<<(std::ostream& o, const Matrix3& mat) {
        o << "Matrix3(";
        for (int r = 0; r < 3; ++r) {
            o << (r ? ", (" : "(") << mat.m[r][0] << ", " << mat.m[r][1] << ", " << mat.m[r][2] << ")";
        }
        return o << ")";
    }

protected:
    // Householder reduction of a symmetric matrix to (diagonal, subdiagonal); this becomes the
    // accumulated orthogonal transform.
    void Tridiagonal(Real afDiag[3], Real afSubDiag[3]);
    // Implicit-shift QL on the tridiagonal form; false when it did not converge.
    bool QLAlgorithm(Real afDiag[3], Real afSubDiag[3]);

    Real m[3][3];

    friend class Matrix4;
    friend class Quaternion;
};

} // namespace Zorv

#endif
