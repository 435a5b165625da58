/**
 * @file ZorvVector2.h
 * @brief Two-component vector.
 */
#ifndef ZORV_VECTOR2_H
#define ZORV_VECTOR2_H

#include "ZorvMath.h"

#include <cstddef>
#include <ostream>

namespace Zorv {

/**
 * @brief A 2D vector (x, y) of `Real`; zero when default-constructed.
 */
class ZORV_EXPORT Vector2 {
public:
    // The order matters: operator[] and ptr() reach y as the element right after x, so a member
    // placed between them or a swapped order would change what index 1 means.
    Real x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(Real fX, Real fY) : x(fX), y(fY) {}
    // Being explicit, this keeps a bare number from silently turning into a vector with two equal
    // components.
    explicit constexpr Vector2(Real scalar) : x(scalar), y(scalar) {}
    // The array bound in the parameter is not enforced by the language; the caller must pass a
    // non-null pointer to at least two elements.
    explicit Vector2(const Real afCoordinate[2]) : x(afCoordinate[0]), y(afCoordinate[1]) {}
    explicit Vector2(const int afCoordinate[2]) : x(Real(afCoordinate[0])), y(Real(afCoordinate[1])) {}

    void swap(Vector2& other) {
        std::swap(x, other.x);
        std::swap(y, other.y);
    }

    // The index is not checked; only 0 (x) and 1 (y) are valid.
    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    Real* ptr() { return &x; }
    const Real* ptr() const { return &x; }

    // Exact comparison with no tolerance. A NaN component makes this false and operator!= true,
    // even for a vector compared with itself.
    bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2& v) const { return x != v.x || y != v.y; }

    Vector2 operator+(const Vector2& v) const { return Vector2(x + v.x, y + v.y); }
    Vector2 operator-(const Vector2& v) const { return Vector2(x - v.x, y - v.y); }
    Vector2 operator*(Real f) const { return Vector2(x * f, y * f); }
    // Multiplies per component and is not a dot product: (2, 3) * (4, 5) gives (8, 15), while
    // dotProduct gives 23.
    Vector2 operator*(const Vector2& v) const { return Vector2(x * v.x, y * v.y); }
    Vector2 operator/(Real f) const {
        // One division and two multiplications replace two divisions, so the last digit can differ
        // from x / f. A zero f is not caught here.
        Real inv = Real(1) / f;
        return Vector2(x * inv, y * inv);
    }
    Vector2 operator/(const Vector2& v) const { return Vector2(x / v.x, y / v.y); }
    const Vector2& operator+() const { return *this; }
    Vector2 operator-() const { return Vector2(-x, -y); }

    friend Vector2 operator*(Real f, const Vector2& v) { return Vector2(f * v.x, f * v.y); }
    friend Vector2 operator/(Real f, const Vector2& v) { return Vector2(f / v.x, f / v.y); }
    friend Vector2 operator+(const Vector2& v, Real f) { return Vector2(v.x + f, v.y + f); }
    friend Vector2 operator+(Real f, const Vector2& v) { return Vector2(f + v.x, f + v.y); }
    friend Vector2 operator-(const Vector2& v, Real f) { return Vector2(v.x - f, v.y - f); }
    // The scalar is the left operand for both components: 5 - (1, 2) gives (4, 3).
    friend Vector2 operator-(Real f, const Vector2& v) { return Vector2(f - v.x, f - v.y); }

    Vector2& operator+=(const Vector2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2& operator+=(Real f) {
        x += f;
        y += f;
        return *this;
    }
    Vector2& operator-=(const Vector2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2& operator-=(Real f) {
        x -= f;
        y -= f;
        return *this;
    }
    // Taking f by value lets a vector be scaled by its own component: with v = (2, 3), v *= v.x
    // gives (4, 6), since the change to x does not affect f.
    Vector2& operator*=(Real f) {
        x *= f;
        y *= f;
        return *this;
    }
    Vector2& operator*=(const Vector2& v) {
        x *= v.x;
        y *= v.y;
        return *this;
    }
    Vector2& operator/=(Real f) {
        Real inv = Real(1) / f;
        x *= inv;
        y *= inv;
        return *this;
    }
    Vector2& operator/=(const Vector2& v) {
        x /= v.x;
        y /= v.y;
        return *this;
    }

    Real length() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root, which is enough when lengths are only compared with each other.
    Real squaredLength() const { return x * x + y * y; }
    Real distance(const Vector2& rhs) const { return (*this - rhs).length(); }
    Real squaredDistance(const Vector2& rhs) const { return (*this - rhs).squaredLength(); }
    Real dotProduct(const Vector2& v) const { return x * v.x + y * v.y; }
    /// The z component of the 3D cross product.
    Real crossProduct(const Vector2& v) const { return x * v.y - y * v.x; }

    /// Divides by the length when it exceeds 1e-8; returns the previous length.
    Real normalise() {
        Real len = std::sqrt(x * x + y * y);
        // Shorter vectors stay as they are, which avoids dividing by zero; the caller can tell
        // from the returned length. (3, 4) becomes about (0.6, 0.8) and returns 5.
        if (len > Real(1e-08)) {
            Real inv = Real(1) / len;
            x *= inv;
            y *= inv;
        }
        return len;
    }
    // The length is dropped, so a vector too short for normalise() comes back unchanged and not as
    // a unit vector.
    Vector2 normalisedCopy() const {
        Vector2 r = *this;
        r.normalise();
        return r;
    }

    Vector2 midPoint(const Vector2& v) const { return Vector2((x + v.x) * Real(0.5), (y + v.y) * Real(0.5)); }
    /// True when both components are smaller.
    bool operator<(const Vector2& v) const { return x < v.x && y < v.y; }
    /// True when both components are larger.
    bool operator>(const Vector2& v) const { return x > v.x && y > v.y; }
    // Keeps the smaller value per component, so the result can mix both inputs: (3, 1) with (2, 5)
    // becomes (2, 1).
    void makeFloor(const Vector2& v) {
        if (v.x < x) x = v.x;
        if (v.y < y) y = v.y;
    }
    // Counterpart of makeFloor: (3, 1) with (2, 5) becomes (3, 5).
    void makeCeil(const Vector2& v) {
        if (v.x > x) x = v.x;
        if (v.y > y) y = v.y;
    }
    // A quarter turn from the x axis towards the y axis that keeps the length: (1, 0) becomes (0,
    // 1).
    Vector2 perpendicular() const { return Vector2(-y, x); }
    /// This vector rotated by a random angle in [−angle, angle].
    Vector2 randomDeviant(Real angle) const {
        angle *= Math::UnitRandom() * Math::TWO_PI;
        Real c = std::cos(angle), s = std::sin(angle);
        return Vector2(c * x - s * y, s * x + c * y);
    }
    // The limit is squared to match squaredLength(), so lengths below 1e-6 count as zero. This is
    // wider than the 1e-8 limit in normalise(), which still scales a vector of length 1e-7.
    bool isZeroLength() const { return squaredLength() < Real(1e-06 * 1e-06); }
    /// Reflection about a plane with the given unit normal.
    Vector2 reflect(const Vector2& normal) const { return *this - (Real(2) * dotProduct(normal)) * normal; }
    bool isNaN() const { return Math::isNaN(x) || Math::isNaN(y); }
    /// Unsigned angle between the two vectors.
    Radian angleBetween(const Vector2& other) const {
        Real lenProduct = length() * other.length();
        // The lower bound prevents a division by zero; with a zero vector the quotient is 0, which
        // corresponds to a right angle.
        if (lenProduct < Real(1e-6)) lenProduct = Real(1e-6);
        // Rounding can push the quotient slightly past 1 or -1, outside the domain of the arc
        // cosine, hence the clamp.
        return Math::ACos(Math::Clamp(dotProduct(other) / lenProduct, Real(-1), Real(1)));
    }
    /// Signed angle from this vector to `other`, in [0, 2π).
    Radian angleTo(const Vector2& other) const {
        Radian angle = angleBetween(other);
        // A negative cross product means the short way round runs from y towards x, so the full
        // turn's remainder is taken. From (1, 0) to (0, -1) the unsigned angle is π/2 and the
        // cross product -1, giving 3π/2.
        if (crossProduct(other) < 0) angle = Radian(Math::TWO_PI) - angle;
        return angle;
    }

    // The class is still incomplete here, so these constants can only be declared and need a
    // definition outside it.
    static const Vector2 ZERO;
    static const Vector2 UNIT_X;
    static const Vector2 UNIT_Y;
    static const Vector2 NEGATIVE_UNIT_X;
    static const Vector2 NEGATIVE_UNIT_Y;
    static const Vector2 UNIT_SCALE;

    friend std::ostream& operator<<(std::ostream& o, const Vector2& v) {
        return o << "Vector2(" << v.x << ", " << v.y << ")";
    }
};

} // namespace Zorv

#endif
