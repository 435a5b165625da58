// Singular value decomposition of Matrix3: Householder bidiagonalisation followed by
// Golub–Kahan implicit-shift QR steps.
#include "ZorvMatrix3.h"

namespace Zorv {

namespace {

// Plane rotation (c, s) applied to rows r1, r2: r1' = c·r1 + s·r2, r2' = −s·r1 + c·r2.
void rotateRows(Matrix3& a, int r1, int r2, Real c, Real s) {
    for (int col = 0; col < 3; ++col) {
        Real x = a[r1][col], y = a[r2][col];
        a[r1][col] = c * x + s * y;
        a[r2][col] = -s * x + c * y;
    }
}

// The same rotation applied to columns c1, c2.
void rotateColumns(Matrix3& a, int c1, int c2, Real c, Real s) {
    for (int row = 0; row < 3; ++row) {
        Real x = a[row][c1], y = a[row][c2];
        a[row][c1] = c * x + s * y;
        a[row][c2] = -s * x + c * y;
    }
}

// (c, s) with c·f + s·g = r and −s·f + c·g = 0.
void givens(Real f, Real g, Real& c, Real& s) {
    Real r = std::hypot(f, g);
    if (r == 0) {
        c = 1;
        s = 0;
    } else {
        c = f / r;
        s = g / r;
    }
}

// The decomposition keeps this = L·B·R at every step; a rotation G applied to B from the left
// is undone by applying it to L's columns, one from the right by applying it to R's rows.
struct Decomposition {
    Matrix3 L, B, R;

    void leftRotation(int r1, int r2, Real c, Real s) {
        rotateRows(B, r1, r2, c, s);
        rotateColumns(L, r1, r2, c, s);
    }
    void rightRotation(int c1, int c2, Real c, Real s) {
        rotateColumns(B, c1, c2, c, s);
        rotateRows(R, c1, c2, c, s);
    }

    // Householder reflection on rows first..2 that maps B[first..2][col] onto one axis.
    void leftHouseholder(int first, int col) {
        Real v[3] = {0, 0, 0};
        Real norm2 = 0;
        for (int i = first; i < 3; ++i) {
            v[i] = B[i][col];
            norm2 += v[i] * v[i];
        }
        if (norm2 == 0) return;
        Real alpha = (v[first] < 0 ? Real(1) : Real(-1)) * std::sqrt(norm2);
        v[first] -= alpha;
        Real vv = 0;
        for (int i = first; i < 3; ++i) vv += v[i] * v[i];
        if (vv == 0) return;
        Real f = Real(2) / vv;
        for (int c = 0; c < 3; ++c) {
            Real dot = 0;
            for (int i = first; i < 3; ++i) dot += v[i] * B[i][c];
            for (int i = first; i < 3; ++i) B[i][c] -= f * dot * v[i];
        }
        for (int r = 0; r < 3; ++r) {
            Real dot = 0;
            for (int i = first; i < 3; ++i) dot += L[r][i] * v[i];
            for (int i = first; i < 3; ++i) L[r][i] -= f * dot * v[i];
        }
    }

    // Householder reflection on columns first..2 that maps B[row][first..2] onto one axis.
    void rightHouseholder(int row, int first) {
        Real v[3] = {0, 0, 0};
        Real norm2 = 0;
        for (int i = first; i < 3; ++i) {
            v[i] = B[row][i];
            norm2 += v[i] * v[i];
        }
        if (norm2 == 0) return;
        Real alpha = (v[first] < 0 ? Real(1) : Real(-1)) * std::sqrt(norm2);
        v[first] -= alpha;
        Real vv = 0;
        for (int i = first; i < 3; ++i) vv += v[i] * v[i];
        if (vv == 0) return;
        Real f = Real(2) / vv;
        for (int r = 0; r < 3; ++r) {
            Real dot = 0;
            for (int i = first; i < 3; ++i) dot += B[r][i] * v[i];
            for (int i = first; i < 3; ++i) B[r][i] -= f * dot * v[i];
        }
        for (int c = 0; c < 3; ++c) {
            Real dot = 0;
            for (int i = first; i < 3; ++i) dot += v[i] * R[i][c];
            for (int i = first; i < 3; ++i) R[i][c] -= f * dot * v[i];
        }
    }

    void bidiagonalize() {
        leftHouseholder(0, 0);
        rightHouseholder(0, 1);
        leftHouseholder(1, 1);
        // What is left outside the two diagonals is rounding noise.
        B[1][0] = B[2][0] = B[2][1] = 0;
        B[0][2] = 0;
    }

    // One implicit-shift QR step on the unreduced block p..q of the bidiagonal B.
    void golubKahanStep(int p, int q) {
        // Wilkinson shift: the eigenvalue of the trailing 2×2 of BᵀB nearer its last entry.
        Real dm = B[q - 1][q - 1], dn = B[q][q], em = B[q - 1][q];
        Real ep = (q - 1 > p) ? B[q - 2][q - 1] : Real(0);
        Real ta = dm * dm + ep * ep;
        Real tc = dn * dn + em * em;
        Real tb = dm * em;
        Real mu = tc;
        if (tb != 0) {
            Real delta = Real(0.5) * (ta - tc);
            Real root = std::hypot(delta, tb);
            mu = tc - tb * tb / (delta + (delta < 0 ? -root : root));
        }

        Real y = B[p][p] * B[p][p] - mu;
        Real z = B[p][p] * B[p][p + 1];
        for (int k = p; k < q; ++k) {
            Real c, s;
            givens(y, z, c, s);
            rightRotation(k, k + 1, c, s);
            if (k > p) B[k - 1][k + 1] = 0;
            givens(B[k][k], B[k + 1][k], c, s);
            leftRotation(k, k + 1, c, s);
            B[k + 1][k] = 0;
            if (k + 1 < q) {
                y = B[k][k + 1];
                z = B[k][k + 2];
            }
        }
    }

    // B[k][k] is zero inside the block: rotate row k against the rows below until its
    // superdiagonal element is gone, which splits the block.
    void chaseZeroDiagonalRow(int k, int q) {
        B[k][k] = 0;
        for (int j = k + 1; j <= q; ++j) {
            Real c, s;
            givens(B[j][j], B[k][j], c, s);
            leftRotation(j, k, c, s);
            B[k][j] = 0;
        }
    }

    // B[q][q] is zero: rotate column q against the columns on its left.
    void chaseZeroDiagonalColumn(int p, int q) {
        B[q][q] = 0;
        for (int j = q - 1; j >= p; --j) {
            Real c, s;
            givens(B[j][j], B[j][q], c, s);
            rightRotation(j, q, c, s);
            B[j][q] = 0;
        }
    }
};

} // namespace

void Matrix3::SingularValueDecomposition(Matrix3& kL, Vector3& kS, Matrix3& kR) const {
    Decomposition dec;
    dec.L = IDENTITY;
    dec.B = *this;
    dec.R = IDENTITY;
    dec.bidiagonalize();
    Matrix3& B = dec.B;

    Real scale = 0;
    for (int i = 0; i < 3; ++i) scale = std::max(scale, std::fabs(B[i][i]) + (i < 2 ? std::fabs(B[i][i + 1]) : 0));
    const Real tiny = Real(4) * std::numeric_limits<Real>::epsilon() * scale;

    for (unsigned int iter = 0; iter < ms_iSvdMaxIterations; ++iter) {
        for (int i = 0; i < 2; ++i) {
            if (std::fabs(B[i][i + 1]) <= ms_fSvdEpsilon * (std::fabs(B[i][i]) + std::fabs(B[i + 1][i + 1])) ||
                std::fabs(B[i][i + 1]) <= tiny) {
                B[i][i + 1] = 0;
            }
        }
        int p, q;
        if (B[0][1] == 0 && B[1][2] == 0) break;
        if (B[1][2] == 0) {
            p = 0;
            q = 1;
        } else if (B[0][1] == 0) {
            p = 1;
            q = 2;
        } else {
            p = 0;
            q = 2;
        }

        bool chased = false;
        for (int k = p; k < q && !chased; ++k) {
            if (std::fabs(B[k][k]) <= tiny) {
                dec.chaseZeroDiagonalRow(k, q);
                chased = true;
            }
        }
        if (!chased && std::fabs(B[q][q]) <= tiny) {
            dec.chaseZeroDiagonalColumn(p, q);
            chased = true;
        }
        if (!chased) dec.golubKahanStep(p, q);
    }

    kL = dec.L;
    kR = dec.R;
    for (int i = 0; i < 3; ++i) {
        kS[i] = B[i][i];
        if (kS[i] < 0) {
            // Move the sign into R so that the singular values are non-negative.
            kS[i] = -kS[i];
            for (int c = 0; c < 3; ++c) kR[i][c] = -kR[i][c];
        }
    }
}

void Matrix3::SingularValueComposition(const Matrix3& kL, const Vector3& kS, const Matrix3& kR) {
    Matrix3 kTmp;
    // kTmp = diag(S)·R, then this = L·kTmp.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) kTmp.m[r][c] = kS[r] * kR.m[r][c];
    *this = kL * kTmp;
}

} // namespace Zorv
