#include "ZorvMatrix3.h"

namespace Zorv {

const Matrix3 Matrix3::ZERO(0, 0, 0, 0, 0, 0, 0, 0, 0);
const Matrix3 Matrix3::IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

bool Matrix3::Inverse(Matrix3& rkInverse, Real fTolerance) const {
    rkInverse.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    rkInverse.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    rkInverse.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    rkInverse.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    rkInverse.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    rkInverse.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    rkInverse.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    rkInverse.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    rkInverse.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];

    Real fDet = m[0][0] * rkInverse.m[0][0] + m[0][1] * rkInverse.m[1][0] + m[0][2] * rkInverse.m[2][0];
    if (std::fabs(fDet) <= fTolerance) return false;

    Real fInvDet = Real(1) / fDet;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rkInverse.m[r][c] *= fInvDet;
    return true;
}

Matrix3 Matrix3::Inverse(Real fTolerance) const {
    Matrix3 kInverse = Matrix3::ZERO;
    Inverse(kInverse, fTolerance);
    return kInverse;
}

void Matrix3::Orthonormalize() {
    // Modified Gram–Schmidt on the columns, in double: the first column keeps its direction, each
    // later one loses its components along the ones before. Single precision loses orthogonality
    // in proportion to the condition number, which matters for nearly dependent columns.
    double q[3][3];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) q[c][r] = m[r][c];
    for (int c = 0; c < 3; ++c) {
        for (int prev = 0; prev < c; ++prev) {
            double dot = q[prev][0] * q[c][0] + q[prev][1] * q[c][1] + q[prev][2] * q[c][2];
            for (int r = 0; r < 3; ++r) q[c][r] -= dot * q[prev][r];
        }
        double len = std::sqrt(q[c][0] * q[c][0] + q[c][1] * q[c][1] + q[c][2] * q[c][2]);
        if (len > 1e-8) {
            for (int r = 0; r < 3; ++r) q[c][r] /= len;
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[r][c] = Real(q[c][r]);
}

void Matrix3::QDUDecomposition(Matrix3& kQ, Vector3& kD, Vector3& kU) const {
    // This = Q·R with Q orthogonal (Gram–Schmidt on the columns) and R upper triangular; R is
    // then split into the diagonal scale D and the unit upper-triangular shear U, so that
    // this = Q·D·U.
    Matrix3 copy = *this;
    copy.Orthonormalize();
    kQ = copy;

    // A mirror ends up in the scale rather than in the rotation.
    if (kQ.Determinant() < 0) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) kQ.m[r][c] = -kQ.m[r][c];
    }

    // R = Qᵀ·this, upper triangular.
    Matrix3 kR = kQ.Transpose() * *this;
    kD = Vector3(kR.m[0][0], kR.m[1][1], kR.m[2][2]);
    // A zero scale leaves nothing to shear: keep U finite.
    Real fInvD0 = kD.x != 0 ? Real(1) / kD.x : Real(0);
    Real fInvD1 = kD.y != 0 ? Real(1) / kD.y : Real(0);
    kU = Vector3(kR.m[0][1] * fInvD0, kR.m[0][2] * fInvD0, kR.m[1][2] * fInvD1);
}

void Matrix3::ToAxisAngle(Vector3& rkAxis, Radian& rfRadians) const {
    // The trace of a rotation by A is 1 + 2cos(A); the skew part holds sin(A) times the axis.
    Real fTrace = m[0][0] + m[1][1] + m[2][2];
    Real fCos = Real(0.5) * (fTrace - 1);
    rfRadians = Math::ACos(fCos);

    if (rfRadians > Radian(0)) {
        if (rfRadians < Radian(Math::PI)) {
            rkAxis.x = m[2][1] - m[1][2];
            rkAxis.y = m[0][2] - m[2][0];
            rkAxis.z = m[1][0] - m[0][1];
            rkAxis.normalise();
        } else {
            // A half turn has no skew part: the axis comes from the symmetric part
            // R = 2·axis·axisᵀ − I, using the largest diagonal element for precision.
            int i = 0;
            if (m[1][1] > m[0][0]) i = 1;
            if (m[2][2] > m[i][i]) i = 2;
            int j = (i + 1) % 3, k = (i + 2) % 3;
            Real comp = Real(0.5) * std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1);
            Real fHalfInverse = Real(0.5) / comp;
            rkAxis[i] = comp;
            rkAxis[j] = fHalfInverse * m[i][j];
            rkAxis[k] = fHalfInverse * m[i][k];
        }
    } else {
        // No rotation: any axis will do.
        rkAxis = Vector3(1, 0, 0);
    }
}

void Matrix3::FromAxisAngle(const Vector3& rkAxis, const Radian& fRadians) {
    Real fCos = std::cos(fRadians.valueRadians());
    Real fSin = std::sin(fRadians.valueRadians());
    Real fOneMinusCos = Real(1) - fCos;
    Real fX2 = rkAxis.x * rkAxis.x, fY2 = rkAxis.y * rkAxis.y, fZ2 = rkAxis.z * rkAxis.z;
    Real fXYM = rkAxis.x * rkAxis.y * fOneMinusCos;
    Real fXZM = rkAxis.x * rkAxis.z * fOneMinusCos;
    Real fYZM = rkAxis.y * rkAxis.z * fOneMinusCos;
    Real fXSin = rkAxis.x * fSin, fYSin = rkAxis.y * fSin, fZSin = rkAxis.z * fSin;

    m[0][0] = fX2 * fOneMinusCos + fCos;
    m[0][1] = fXYM - fZSin;
    m[0][2] = fXZM + fYSin;
    m[1][0] = fXYM + fZSin;
    m[1][1] = fY2 * fOneMinusCos + fCos;
    m[1][2] = fYZM - fXSin;
    m[2][0] = fXZM - fYSin;
    m[2][1] = fYZM + fXSin;
    m[2][2] = fZ2 * fOneMinusCos + fCos;
}

void Matrix3::TensorProduct(const Vector3& rkU, const Vector3& rkV, Matrix3& rkProduct) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rkProduct.m[r][c] = rkU[r] * rkV[c];
}

bool Matrix3::hasScale() const {
    for (int c = 0; c < 3; ++c) {
        Real t = m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c];
        if (!Math::RealEqual(t, Real(1), Real(1e-04))) return true;
    }
    return false;
}

Real Matrix3::SpectralNorm() const {
    // The largest singular value is the square root of the largest eigenvalue of Aᵀ·A.
    Matrix3 kP = Transpose() * *this;
    Real afEigen[3];
    Vector3 akVectors[3];
    kP.EigenSolveSymmetric(afEigen, akVectors);
    Real fMax = std::max(afEigen[0], std::max(afEigen[1], afEigen[2]));
    return std::sqrt(std::max(fMax, Real(0)));
}

void Matrix3::Tridiagonal(Real afDiag[3], Real afSubDiag[3]) {
    // One Householder reflection H = [1 0 0; 0 b c; 0 c −b] (b² + c² = 1) clears the corner
    // element: H·A·H is tridiagonal. This matrix becomes H.
    Real fA = m[0][0], fB = m[0][1], fC = m[0][2];
    Real fD = m[1][1], fE = m[1][2], fF = m[2][2];

    afDiag[0] = fA;
    afSubDiag[2] = 0;
    // Any non-zero corner is cleared: an absolute threshold would ignore it for small matrices.
    if (fC != 0) {
        Real fLength = std::sqrt(fB * fB + fC * fC);
        Real fInvLength = Real(1) / fLength;
        fB *= fInvLength;
        fC *= fInvLength;
        Real fQ = Real(2) * fB * fE + fC * (fF - fD);
        afDiag[1] = fD + fC * fQ;
        afDiag[2] = fF - fC * fQ;
        afSubDiag[0] = fLength;
        afSubDiag[1] = fE - fB * fQ;
        *this = Matrix3(1, 0, 0, 0, fB, fC, 0, fC, -fB);
    } else {
        afDiag[1] = fD;
        afDiag[2] = fF;
        afSubDiag[0] = fB;
        afSubDiag[1] = fE;
        *this = IDENTITY;
    }
}

bool Matrix3::QLAlgorithm(Real afDiag[3], Real afSubDiag[3]) {
    // QL iteration with implicit Wilkinson shifts on the symmetric tridiagonal matrix
    // (diag, subdiag), rotating the columns of this matrix along.
    for (int i0 = 0; i0 < 3; ++i0) {
        const unsigned int iMaxIter = 32;
        unsigned int iIter;
        for (iIter = 0; iIter < iMaxIter; ++iIter) {
            int i1;
            for (i1 = i0; i1 <= 1; ++i1) {
                Real fSum = std::fabs(afDiag[i1]) + std::fabs(afDiag[i1 + 1]);
                if (std::fabs(afSubDiag[i1]) <= std::numeric_limits<Real>::epsilon() * fSum) break;
            }
            if (i1 == i0) break;

            Real fTmp0 = (afDiag[i0 + 1] - afDiag[i0]) / (Real(2) * afSubDiag[i0]);
            Real fTmp1 = std::sqrt(fTmp0 * fTmp0 + Real(1));
            fTmp0 = afDiag[i1] - afDiag[i0] + afSubDiag[i0] / (fTmp0 < 0 ? fTmp0 - fTmp1 : fTmp0 + fTmp1);
            Real fSin = 1, fCos = 1, fTmp2 = 0;
            bool deflated = false;
            for (int i2 = i1 - 1; i2 >= i0; --i2) {
                Real fTmp3 = fSin * afSubDiag[i2];
                Real fTmp4 = fCos * afSubDiag[i2];
                Real fR = std::hypot(fTmp3, fTmp0);
                afSubDiag[i2 + 1] = fR;
                if (fR == 0) {
                    // Underflow: the matrix has split; restart on the smaller problem.
                    afDiag[i2 + 1] -= fTmp2;
                    afSubDiag[i1] = 0;
                    deflated = true;
                    break;
                }
                fSin = fTmp3 / fR;
                fCos = fTmp0 / fR;
                fTmp0 = afDiag[i2 + 1] - fTmp2;
                fR = (afDiag[i2] - fTmp0) * fSin + Real(2) * fTmp4 * fCos;
                fTmp2 = fSin * fR;
                afDiag[i2 + 1] = fTmp0 + fTmp2;
                fTmp0 = fCos * fR - fTmp4;
                for (int iRow = 0; iRow < 3; ++iRow) {
                    Real fTmp = m[iRow][i2 + 1];
                    m[iRow][i2 + 1] = fSin * m[iRow][i2] + fCos * fTmp;
                    m[iRow][i2] = fCos * m[iRow][i2] - fSin * fTmp;
                }
            }
            if (deflated) continue;
            afDiag[i0] -= fTmp2;
            afSubDiag[i0] = fTmp0;
            afSubDiag[i1] = 0;
        }
        if (iIter == iMaxIter) return false;
    }
    return true;
}

void Matrix3::EigenSolveSymmetric(Real afEigenvalue[3], Vector3 akEigenvector[3]) const {
    Matrix3 kMatrix = *this;
    Real afSubDiag[3];
    kMatrix.Tridiagonal(afEigenvalue, afSubDiag);
    kMatrix.QLAlgorithm(afEigenvalue, afSubDiag);
    for (int i = 0; i < 3; ++i) {
        akEigenvector[i] = kMatrix.GetColumn(i);
    }
    // Right-handed eigenvector set, so that the columns form a rotation.
    if (akEigenvector[0].crossProduct(akEigenvector[1]).dotProduct(akEigenvector[2]) < 0) {
        akEigenvector[2] = -akEigenvector[2];
    }
}

} // namespace Zorv
