/**
 * @file ZorvVector3.h
 * @brief Three-component vector: positions, directions and scales.
 */
#ifndef ZORV_VECTOR3_H
#define ZORV_VECTOR3_H

#include "ZorvMath.h"

#include <cstddef>
#include <ostream>

namespace Zorv {

/**
 * @brief A 3D vector (x, y, z) of `Real`; zero when default-constructed.
 *
 * Small and trivially copyable; the arithmetic is inline because it sits on every
 * per-frame path.
 */
class ZORV_EXPORT Vector3 {
public:
    Real x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(Real fX, Real fY, Real fZ) : x(fX), y(fY), z(fZ) {}
    explicit constexpr Vector3(Real scalar) : x(scalar), y(scalar), z(scalar) {}
    explicit Vector3(const Real afCoordinate[3])
        : x(afCoordinate[0]), y(afCoordinate[1]), z(afCoordinate[2]) {}
    explicit Vector3(const int afCoordinate[3])
        : x(Real(afCoordinate[0])), y(Real(afCoordinate[1])), z(Real(afCoordinate[2])) {}

    void swap(Vector3& other) {
        std::swap(x, other.x);
        std::swap(y, other.y);
        std::swap(z, other.z);
    }

    Real operator[](size_t i) const { return (&x)[i]; }
    Real& operator[](size_t i) { return (&x)[i]; }
    Real* ptr() { return &x; }
    const Real* ptr() const { return &x; }

    bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3& v) const { return x != v.x || y != v.y || z != v.z; }

    Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
    Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
    Vector3 operator*(Real f) const { return Vector3(x * f, y * f, z * f); }
    Vector3 operator*(const Vector3& v) const { return Vector3(x * v.x, y * v.y, z * v.z); }
    Vector3 operator/(Real f) const {
        Real inv = Real(1) / f;
        return Vector3(x * inv, y * inv, z * inv);
    }
    Vector3 operator/(const Vector3& v) const { return Vector3(x / v.x, y / v.y, z / v.z); }
    const Vector3& operator+() const { return *this; }
    Vector3 operator-() const { return Vector3(-x, -y, -z); }

    friend Vector3 operator*(Real f, const Vector3& v) { return Vector3(f * v.x, f * v.y, f * v.z); }
    friend Vector3 operator/(Real f, const Vector3& v) { return Vector3(f / v.x, f / v.y, f / v.z); }
    friend Vector3 operator+(const Vector3& v, Real f) { return Vector3(v.x + f, v.y + f, v.z + f); }
    friend Vector3 operator+(Real f, const Vector3& v) { return Vector3(f + v.x, f + v.y, f + v.z); }
    friend Vector3 operator-(const Vector3& v, Real f) { return Vector3(v.x - f, v.y - f, v.z - f); }
    friend Vector3 operator-(Real f, const Vector3& v) { return Vector3(f - v.x, f - v.y, f - v.z); }

    Vector3& operator+=(const Vector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3& operator+=(Real f) {
        x += f;
        y += f;
        z += f;
        return *this;
    }
    Vector3& operator-=(const Vector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3& operator-=(Real f) {
        x -= f;
        y -= f;
        z -= f;
        return *this;
    }
    Vector3& operator*=(Real f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    Vector3& operator*=(const Vector3& v) {
        x *= v.x;
        y *= v.y;
        z *= v.z;
        return *this;
    }
    Vector3& operator/=(Real f) {
        Real inv = Real(1) / f;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
    Vector3& operator/=(const Vector3& v) {
        x /= v.x;
        y /= v.y;
        z /= v.z;
        return *this;
    }

    Real length() const { return std::sqrt(x * x + y * y + z * z); }
    Real squaredLength() const { return x * x + y * y + z * z; }
    Real distance(const Vector3& rhs) const { return (*this - rhs).length(); }
    Real squaredDistance(const Vector3& rhs) const { return (*this - rhs).squaredLength(); }
    Real dotProduct(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Real absDotProduct(const Vector3& v) const {
        return std::fabs(x * v.x) + std::fabs(y * v.y) + std::fabs(z * v.z);
    }
    Vector3 crossProduct(const Vector3& v) const {
        return Vector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }

    /// Divides by the length when it exceeds 1e-8; returns the previous length.
    Real normalise() {
        Real len = std::sqrt(x * x + y * y + z * z);
        if (len > Real(1e-08)) {
            Real inv = Real(1) / len;
            x *= inv;
            y *= inv;
            z *= inv;
        }
        return len;
    }
    Vector3 normalisedCopy() const {
        Vector3 r = *this;
        r.normalise();
        return r;
    }

    Vector3 midPoint(const Vector3& v) const {
        return Vector3((x + v.x) * Real(0.5), (y + v.y) * Real(0.5), (z + v.z) * Real(0.5));
    }
    /// True when every component is smaller.
    bool operator<(const Vector3& v) const { return x < v.x && y < v.y && z < v.z; }
    /// True when every component is larger.
    bool operator>(const Vector3& v) const { return x > v.x && y > v.y && z > v.z; }
    /// Component-wise minimum with `v`.
    void makeFloor(const Vector3& v) {
        if (v.x < x) x = v.x;
        if (v.y < y) y = v.y;
        if (v.z < z) z = v.z;
    }
    /// Component-wise maximum with `v`.
    void makeCeil(const Vector3& v) {
        if (v.x > x) x = v.x;
        if (v.y > y) y = v.y;
        if (v.z > z) z = v.z;
    }

    /// A unit vector perpendicular to this one.
    Vector3 perpendicular() const {
        Vector3 perp = crossProduct(Vector3(1, 0, 0));
        if (perp.squaredLength() < Real(1e-06 * 1e-06)) perp = crossProduct(Vector3(0, 1, 0));
        perp.normalise();
        return perp;
    }
    /**
     * @brief This vector deviated by `angle` in a random direction about itself.
     *
     * `up` (or a perpendicular when zero) sets the axis of the deviation before it is spun
     * randomly about this vector.
     */
    Vector3 randomDeviant(const Radian& angle, const Vector3& up = ZERO) const;
    /// Unsigned angle between the two vectors.
    Radian angleBetween(const Vector3& dest) const {
        Real lenProduct = length() * dest.length();
        if (lenProduct < Real(1e-6)) lenProduct = Real(1e-6);
        return Math::ACos(Math::Clamp(dotProduct(dest) / lenProduct, Real(-1), Real(1)));
    }
    /**
     * @brief The shortest rotation that turns this direction into `dest`.
     *
     * Opposite directions turn by π about `fallbackAxis` when it is non-zero, else about an
     * axis perpendicular to this vector.
     */
    Quaternion getRotationTo(const Vector3& dest, const Vector3& fallbackAxis = ZERO) const;

    bool isZeroLength() const { return squaredLength() < Real(1e-06 * 1e-06); }
    /// Reflection about a plane with the given unit normal.
    Vector3 reflect(const Vector3& normal) const { return *this - (Real(2) * dotProduct(normal)) * normal; }
    /// Component-wise equality within `tolerance`.
    bool positionEquals(const Vector3& rhs, Real tolerance = Real(1e-03)) const {
        return Math::RealEqual(x, rhs.x, tolerance) && Math::RealEqual(y, rhs.y, tolerance) &&
               Math::RealEqual(z, rhs.z, tolerance);
    }
    /// Equality relative to the lengths of the two vectors.
    bool positionCloses(const Vector3& rhs, Real tolerance = Real(1e-03)) const {
        return squaredDistance(rhs) <= (squaredLength() + rhs.squaredLength()) * tolerance;
    }
    /// True when the unit vectors differ by at most `tolerance`.
    bool directionEquals(const Vector3& rhs, const Radian& tolerance) const {
        Radian angle = Math::ACos(dotProduct(rhs));
        return Math::Abs(angle.valueRadians()) <= tolerance.valueRadians();
    }
    bool isNaN() const { return Math::isNaN(x) || Math::isNaN(y) || Math::isNaN(z); }
    /// The signed unit axis along which this vector is longest.
    Vector3 primaryAxis() const {
        Real absx = std::fabs(x), absy = std::fabs(y), absz = std::fabs(z);
        if (absx > absy) {
            if (absx > absz) return x > 0 ? UNIT_X : NEGATIVE_UNIT_X;
            return z > 0 ? UNIT_Z : NEGATIVE_UNIT_Z;
        }
        if (absy > absz) return y > 0 ? UNIT_Y : NEGATIVE_UNIT_Y;
        return z > 0 ? UNIT_Z : NEGATIVE_UNIT_Z;
    }

    static const Vector3 ZERO;
    static const Vector3 UNIT_X;
    static const Vector3 UNIT_Y;
    static const Vector3 UNIT_Z;
    static const Vector3 NEGATIVE_UNIT_X;
    static const Vector3 NEGATIVE_UNIT_Y;
    static const Vector3 NEGATIVE_UNIT_Z;
    static const Vector3 UNIT_SCALE;

    friend std::ostream& operator<<(std::ostream& o, const Vector3& v) {
        return o << "Vector3(" << v.x << ", " << v.y << ", " << v.z << ")";
    }
};

} // namespace Zorv

#endif
