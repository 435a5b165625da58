// Double-precision references and random inputs for the math tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "ZorvMatrix3.h"
#include "ZorvMatrix4.h"
#include "ZorvQuaternion.h"
#include "ZorvVector3.h"

namespace ZorvTest {

// Indexed [row][column], like the matrices they are compared with.
typedef std::array<std::array<double, 3>, 3> D3;
typedef std::array<std::array<double, 4>, 4> D4;

/// Rotation by `angle` about the unit axis (ax, ay, az), computed in double (Rodrigues).
inline D3 rotationD(double ax, double ay, double az, double angle) {
    // The axis must have length 1, or the result is not a rotation. A quarter turn about z has c =
    // 0, s = 1, t = 1 and gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1), which turn +x into +y
    // for column vectors.
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {{{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
             {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
             {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}}};
}

inline Zorv::Matrix3 toMatrix3(const D3& d) {
    Zorv::Matrix3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = Zorv::Real(d[r][c]);
    return m;
}

inline D4 toD4(const Zorv::Matrix4& m) {
    D4 d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d[r][c] = m[r][c];
    return d;
}

inline D4 mulD(const D4& a, const D4& b) {
    // Zeroed because the loops accumulate into it.
    D4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

/// Gauss–Jordan inverse with partial pivoting, in double.
inline D4 inverseD(D4 a) {
    // Every row operation on the working copy `a` is repeated on inv, which starts as the
    // identity; once `a` has become the identity, inv holds the inverse. The input must be
    // invertible, so callers check the determinant first.
    D4 inv{};
    for (int i = 0; i < 4; ++i) inv[i][i] = 1;
    for (int col = 0; col < 4; ++col) {
        // Taking the largest remaining entry of the column also copes with a zero on the diagonal
        // of an invertible matrix.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(inv[col], inv[pivot]);
        // Saved first, because the loop overwrites a[col][col] while still dividing by it.
        double p = a[col][col];
        for (int c = 0; c < 4; ++c) {
            a[col][c] /= p;
            inv[col][c] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            // Rows above the pivot are cleared too, so no back substitution is needed.
            if (r == col) continue;
            double f = a[r][col];
            for (int c = 0; c < 4; ++c) {
                a[r][c] -= f * a[col][c];
                inv[r][c] -= f * inv[col][c];
            }
        }
    }
    return inv;
}

/// Largest absolute difference between a float matrix and a double reference.
template <typename M, typename D> double maxDiff(const M& m, const D& d) {
    // The size comes from the reference, so one template serves D3 and D4.
    double worst = 0;
    for (size_t r = 0; r < d.size(); ++r)
        for (size_t c = 0; c < d.size(); ++c) worst = std::max(worst, std::fabs(double(m[r][c]) - d[r][c]));
    return worst;
}

inline double maxDiff3(const Zorv::Matrix3& a, const Zorv::Matrix3& b) {
    double worst = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(double(a[r][c]) - double(b[r][c])));
    return worst;
}

/// Deterministic random inputs.
class Inputs {
public:
    // The fixed default seed gives each default-built Inputs the same sequence, so adding or
    // removing a draw shifts all the inputs that follow it.
    explicit Inputs(unsigned seed = 1234) : mEngine(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(mEngine); }
    /// A unit axis, as doubles.
    std::array<double, 3> axis() {
        for (;;) {
            double x = uniform(-1, 1), y = uniform(-1, 1), z = uniform(-1, 1);
            double len = std::sqrt(x * x + y * y + z * z);
            // Keeping only points inside the unit ball makes directions uniform instead of
            // crowding towards the cube's corners; the lower bound avoids dividing by a length
            // near zero.
            if (len > 0.1 && len <= 1) return {x / len, y / len, z / len};
        }
    }
    Zorv::Vector3 vector(double lo, double hi) {
        return Zorv::Vector3(Zorv::Real(uniform(lo, hi)), Zorv::Real(uniform(lo, hi)), Zorv::Real(uniform(lo, hi)));
    }
    Zorv::Quaternion rotation() {
        std::array<double, 3> a = axis();
        double angle = uniform(-M_PI, M_PI);
        // The order is w, x, y, z with half angles. Since the axis has length 1, cos² + sin² makes
        // this a unit quaternion.
        return Zorv::Quaternion(Zorv::Real(std::cos(angle / 2)), Zorv::Real(a[0] * std::sin(angle / 2)),
                                Zorv::Real(a[1] * std::sin(angle / 2)), Zorv::Real(a[2] * std::sin(angle / 2)));
    }

private:
    std::mt19937 mEngine;
};

// Both arguments are copied first, so each expression is evaluated once even though its value is
// used several times. The do/while wrapper makes the macro a single statement, usable under an
// unbraced if.
#define EXPECT_VEC3_NEAR(a, b, tol)                                                                                    \
    do {                                                                                                               \
        const Zorv::Vector3 va_ = (a), vb_ = (b);                                                                      \
        EXPECT_NEAR(va_.x, vb_.x, tol) << va_ << " vs " << vb_;                                                        \
        EXPECT_NEAR(va_.y, vb_.y, tol) << va_ << " vs " << vb_;                                                        \
        EXPECT_NEAR(va_.z, vb_.z, tol) << va_ << " vs " << vb_;                                                        \
    } while (false)

} // namespace ZorvTest
