/**
 * @file ZorvVector4.h
 * @brief Four-component vector: homogeneous points and packed plane equations.
 */
#ifndef ZORV_VECTOR4_H
#define ZORV_VECTOR4_H

#include "ZorvVector3.h"

namespace Zorv {

/**
 * @brief A 4D vector (x, y, z, w) of `Real`; zero when default-constructed.
 *
 * Planes are packed into it as (a, b, c, d); a `Vector3` converts with w = 1.
 */
class ZORV_EXPORT Vector4 {
public:
    // Indexing and ptr() start at x and step through these four in declaration order, so 0 to 3
    // mean x, y, z, w; reordering them or putting a field between them breaks both.
    Real x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4() = default;
    constexpr Vector4(Real fX, Real fY, Real fZ, Real fW) : x(fX), y(fY), z(fZ), w(fW) {}
    // Fills w too: Vector4(2) is (2, 2, 2, 2), whereas a Vector3 gets w = 1.
    explicit constexpr Vector4(Real scalar) : x(scalar), y(scalar), z(scalar), w(scalar) {}
    // The parameter is really a pointer, so the compiler doesn't enforce the 4; the caller must
    // supply four readable values.
    explicit Vector4(const Real afCoordinate[4])
        : x(afCoordinate[0]), y(afCoordinate[1]), z(afCoordinate[2]), w(afCoordinate[3]) {}
    explicit Vector4(const int afCoordinate[4])
        : x(Real(afCoordinate[0])), y(Real(afCoordinate[1])), z(Real(afCoordinate[2])),
          w(Real(afCoordinate[3])) {}
    /// The homogeneous point (v.x, v.y, v.z, 1).
    explicit constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1) {}

    void swap(Vector4& other) {
        std::swap(x, other.x);
        std::swap(y, other.y);
        std::swap(z, other.z);
        std::swap(w, other.w);
    }

    // The index isn't checked and must be 0 to 3.
    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    Real* ptr() { return &x; }
    const Real* ptr() const { return &x; }

    /// Takes the point with w = 1.
    Vector4& operator=(const Vector3& v) {
        x = v.x;
        y = v.y;
        z = v.z;
        // Overwrites any earlier w, such as the d of a packed plane.
        w = 1;
        return *this;
    }

    // Exact comparison without tolerance; a vector holding a NaN is unequal even to itself.
    bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vector4& v) const { return !(*this == v); }

    // w is summed as well, so adding two points with w = 1 gives w = 2.
    Vector4 operator+(const Vector4& v) const { return Vector4(x + v.x, y + v.y, z + v.z, w + v.w); }
    // Subtracting two points with w = 1 leaves w = 0, a direction rather than a point.
    Vector4 operator-(const Vector4& v) const { return Vector4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vector4 operator*(Real f) const { return Vector4(x * f, y * f, z * f, w * f); }
    Vector4 operator*(const Vector4& v) const { return Vector4(x * v.x, y * v.y, z * v.z, w * v.w); }
    Vector4 operator/(Real f) const {
        // One division and four multiplications, so the last digit may differ from dividing each
        // component directly. When f is 0 the inverse is infinite, and zero components become NaN.
        Real inv = Real(1) / f;
        return Vector4(x * inv, y * inv, z * inv, w * inv);
    }
    Vector4 operator/(const Vector4& v) const { return Vector4(x / v.x, y / v.y, z / v.z, w / v.w); }
    const Vector4& operator+() const { return *this; }
    Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }

    friend Vector4 operator*(Real f, const Vector4& v) { return Vector4(f * v.x, f * v.y, f * v.z, f * v.w); }
    friend Vector4 operator/(Real f, const Vector4& v) { return Vector4(f / v.x, f / v.y, f / v.z, f / v.w); }
    friend Vector4 operator+(const Vector4& v, Real f) { return Vector4(v.x + f, v.y + f, v.z + f, v.w + f); }
    friend Vector4 operator+(Real f, const Vector4& v) { return Vector4(f + v.x, f + v.y, f + v.z, f + v.w); }
    friend Vector4 operator-(const Vector4& v, Real f) { return Vector4(v.x - f, v.y - f, v.z - f, v.w - f); }
    // Operand order matters: 1 - (1, 2, 3, 1) gives (0, -1, -2, 0).
    friend Vector4 operator-(Real f, const Vector4& v) { return Vector4(f - v.x, f - v.y, f - v.z, f - v.w); }

    Vector4& operator+=(const Vector4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    Vector4& operator-=(const Vector4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    // f is a copy, so v *= v.x scales every component by the old x.
    Vector4& operator*=(Real f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    Vector4& operator*=(const Vector4& v) {
        x *= v.x;
        y *= v.y;
        z *= v.z;
        w *= v.w;
        return *this;
    }
    Vector4& operator/=(Real f) {
        Real inv = Real(1) / f;
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
        return *this;
    }
    Vector4& operator/=(const Vector4& v) {
        x /= v.x;
        y /= v.y;
        z /= v.z;
        w /= v.w;
        return *this;
    }

    // With a packed plane and a w = 1 point this evaluates ax + by + cz + d: (0, 1, 0, -5) and (2,
    // 7, 3, 1) give 7 - 5 = 2.
    Real dotProduct(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    // One NaN component is enough.
    bool isNaN() const { return Math::isNaN(x) || Math::isNaN(y) || Math::isNaN(z) || Math::isNaN(w); }

    static const Vector4 ZERO;

    friend std::ostream& operator<<(std::ostream& o, const Vector4& v) {
        return o << "Vector4(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
    }
};

} // namespace Zorv

#endif
