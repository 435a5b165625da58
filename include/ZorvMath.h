/**
 * @file ZorvMath.h
 * @brief Angle value types (`Radian`, `Degree`, `Angle`) and the static `Math` toolbox.
 */
#ifndef ZORV_MATH_H
#define ZORV_MATH_H

#include "ZorvPrerequisites.h"

#include <cmath>
#include <limits>
#include <list>
#include <ostream>
#include <utility>
#include <vector>

namespace Zorv {

class AxisAlignedBox;
class Degree;
class Matrix4;
class Plane;
class Quaternion;
class Ray;
class Sphere;
class Vector2;
class Vector3;
class Vector4;

/**
 * @brief An angle in radians.
 *
 * Converts implicitly from `Degree`; plain numbers must be wrapped explicitly so that a
 * unit is always chosen on purpose.
 */
class ZORV_EXPORT Radian {
    Real mRad;

public:
    explicit constexpr Radian(Real r = 0) : mRad(r) {}
    inline Radian(const Degree& d);
    Radian& operator=(const Real& f) {
        mRad = f;
        return *this;
    }
    inline Radian& operator=(const Degree& d);

    inline Real valueDegrees() const;
    constexpr Real valueRadians() const { return mRad; }
    /// The value in the unit chosen by `Math::setAngleUnit`.
    inline Real valueAngleUnits() const;

    const Radian& operator+() const { return *this; }
    Radian operator+(const Radian& r) const { return Radian(mRad + r.mRad); }
    inline Radian operator+(const Degree& d) const;
    Radian& operator+=(const Radian& r) {
        mRad += r.mRad;
        return *this;
    }
    inline Radian& operator+=(const Degree& d);
    Radian operator-() const { return Radian(-mRad); }
    Radian operator-(const Radian& r) const { return Radian(mRad - r.mRad); }
    inline Radian operator-(const Degree& d) const;
    Radian& operator-=(const Radian& r) {
        mRad -= r.mRad;
        return *this;
    }
    inline Radian& operator-=(const Degree& d);
    Radian operator*(Real f) const { return Radian(mRad * f); }
    Radian operator*(const Radian& f) const { return Radian(mRad * f.mRad); }
    Radian& operator*=(Real f) {
        mRad *= f;
        return *this;
    }
    Radian operator/(Real f) const { return Radian(mRad / f); }
    Radian& operator/=(Real f) {
        mRad /= f;
        return *this;
    }

    bool operator<(const Radian& r) const { return mRad < r.mRad; }
    bool operator<=(const Radian& r) const { return mRad <= r.mRad; }
    bool operator==(const Radian& r) const { return mRad == r.mRad; }
    bool operator!=(const Radian& r) const { return mRad != r.mRad; }
    bool operator>=(const Radian& r) const { return mRad >= r.mRad; }
    bool operator>(const Radian& r) const { return mRad > r.mRad; }

    friend std::ostream& operator<<(std::ostream& o, const Radian& v) {
        return o << "Radian(" << v.valueRadians() << ")";
    }
};

/// @brief An angle in degrees; converts implicitly from `Radian`.
class ZORV_EXPORT Degree {
    Real mDeg;

public:
    explicit constexpr Degree(Real d = 0) : mDeg(d) {}
    inline Degree(const Radian& r);
    Degree& operator=(const Real& f) {
        mDeg = f;
        return *this;
    }
    inline Degree& operator=(const Radian& r);

    constexpr Real valueDegrees() const { return mDeg; }
    inline Real valueRadians() const;
    /// The value in the unit chosen by `Math::setAngleUnit`.
    inline Real valueAngleUnits() const;

    const Degree& operator+() const { return *this; }
    Degree operator+(const Degree& d) const { return Degree(mDeg + d.mDeg); }
    inline Degree operator+(const Radian& r) const;
    Degree& operator+=(const Degree& d) {
        mDeg += d.mDeg;
        return *this;
    }
    inline Degree& operator+=(const Radian& r);
    Degree operator-() const { return Degree(-mDeg); }
    Degree operator-(const Degree& d) const { return Degree(mDeg - d.mDeg); }
    inline Degree operator-(const Radian& r) const;
    Degree& operator-=(const Degree& d) {
        mDeg -= d.mDeg;
        return *this;
    }
    inline Degree& operator-=(const Radian& r);
    Degree operator*(Real f) const { return Degree(mDeg * f); }
    Degree operator*(const Degree& f) const { return Degree(mDeg * f.mDeg); }
    Degree& operator*=(Real f) {
        mDeg *= f;
        return *this;
    }
    Degree operator/(Real f) const { return Degree(mDeg / f); }
    Degree& operator/=(Real f) {
        mDeg /= f;
        return *this;
    }

    bool operator<(const Degree& d) const { return mDeg < d.mDeg; }
    bool operator<=(const Degree& d) const { return mDeg <= d.mDeg; }
    bool operator==(const Degree& d) const { return mDeg == d.mDeg; }
    bool operator!=(const Degree& d) const { return mDeg != d.mDeg; }
    bool operator>=(const Degree& d) const { return mDeg >= d.mDeg; }
    bool operator>(const Degree& d) const { return mDeg > d.mDeg; }

    friend std::ostream& operator<<(std::ostream& o, const Degree& v) {
        return o << "Degree(" << v.valueDegrees() << ")";
    }
};

/**
 * @brief An angle in the current angle unit (`Math::getAngleUnit`), as read from scripts.
 *
 * Converts to `Radian` or `Degree` at the moment of use.
 */
class ZORV_EXPORT Angle {
    Real mAngle;

public:
    explicit Angle(Real angle) : mAngle(angle) {}
    inline operator Radian() const;
    inline operator Degree() const;
};

/**
 * @brief Static math helpers: trigonometry with optional lookup tables, angle units,
 * random numbers, intersection tests, face normals and view/reflection matrices.
 *
 * The application creates one instance; its constructor builds the trigonometric tables and
 * its destructor frees them. Table lookups made while no instance exists use the standard
 * library functions instead.
 */
class ZORV_EXPORT Math {
public:
    /// The unit used by the text forms of angles and the four angle-unit converters.
    enum AngleUnit { AU_DEGREE = 0, AU_RADIAN = 1 };

    static constexpr Real POS_INFINITY = std::numeric_limits<Real>::infinity();
    static constexpr Real NEG_INFINITY = -std::numeric_limits<Real>::infinity();
    static constexpr Real PI = Real(3.14159265358979323846);
    static constexpr Real TWO_PI = Real(2.0) * PI;
    static constexpr Real HALF_PI = Real(0.5) * PI;
    static constexpr Real fDeg2Rad = PI / Real(180.0);
    static constexpr Real fRad2Deg = Real(180.0) / PI;
    static constexpr Real LOG2 = Real(0.69314718055994530942);

    /**
     * @brief Resets the angle unit to degrees and builds sine and tangent tables of
     * `trigTableSize` entries (0 keeps no tables: lookups then use the library functions).
     */
    explicit Math(unsigned int trigTableSize = 4096);
    ~Math();
    Math(const Math&) = delete;
    Math& operator=(const Math&) = delete;

    static int IAbs(int iValue) { return iValue >= 0 ? iValue : -iValue; }
    static int ICeil(float fValue) { return int(std::ceil(fValue)); }
    static int IFloor(float fValue) { return int(std::floor(fValue)); }
    static int ISign(int iValue) { return iValue > 0 ? 1 : (iValue < 0 ? -1 : 0); }

    static Real Abs(Real fValue) { return std::fabs(fValue); }
    static inline Degree Abs(const Degree& dValue);
    static inline Radian Abs(const Radian& rValue);
    /// Arc cosine clamped to [0, π] for arguments outside [−1, 1].
    static Radian ACos(Real fValue) {
        if (fValue > Real(-1.0)) {
            return fValue < Real(1.0) ? Radian(std::acos(fValue)) : Radian(0);
        }
        return Radian(PI);
    }
    /// Arc sine clamped to [−π/2, π/2] for arguments outside [−1, 1].
    static Radian ASin(Real fValue) {
        if (fValue > Real(-1.0)) {
            return fValue < Real(1.0) ? Radian(std::asin(fValue)) : Radian(HALF_PI);
        }
        return Radian(-HALF_PI);
    }
    static Radian ATan(Real fValue) { return Radian(std::atan(fValue)); }
    static Radian ATan2(Real fY, Real fX) { return Radian(std::atan2(fY, fX)); }
    static Real Ceil(Real fValue) { return std::ceil(fValue); }
    static bool isNaN(Real f) { return f != f; }

    /// Cosine; `useTables` reads the sine table (shifted by a quarter turn) instead.
    static inline Real Cos(const Radian& fValue, bool useTables = false);
    static Real Cos(Real fValue, bool useTables = false) {
        return useTables ? SinTable(fValue + HALF_PI) : std::cos(fValue);
    }
    static Real Exp(Real fValue) { return std::exp(fValue); }
    static Real Floor(Real fValue) { return std::floor(fValue); }
    static Real Log(Real fValue) { return std::log(fValue); }
    static Real Log2(Real fValue) { return std::log(fValue) / LOG2; }
    static Real LogN(Real base, Real fValue) { return std::log(fValue) / std::log(base); }
    static Real Pow(Real fBase, Real fExponent) { return std::pow(fBase, fExponent); }
    /// −1, 0 or 1.
    static Real Sign(Real fValue) { return fValue > 0 ? Real(1) : (fValue < 0 ? Real(-1) : Real(0)); }
    static inline Radian Sign(const Radian& rValue);
    static inline Degree Sign(const Degree& dValue);
    static inline Real Sin(const Radian& fValue, bool useTables = false);
    static Real Sin(Real fValue, bool useTables = false) {
        return useTables ? SinTable(fValue) : std::sin(fValue);
    }
    static Real Sqr(Real fValue) { return fValue * fValue; }
    static Real Sqrt(Real fValue) { return std::sqrt(fValue); }
    static inline Radian Sqrt(const Radian& fValue);
    static inline Degree Sqrt(const Degree& fValue);
    /// 1 ÷ √x, computed exactly.
    static Real InvSqrt(Real fValue) { return Real(1) / std::sqrt(fValue); }
    static inline Real Tan(const Radian& fValue, bool useTables = false);
    static Real Tan(Real fValue, bool useTables = false) {
        return useTables ? TanTable(fValue) : std::tan(fValue);
    }

    /// A uniformly distributed value in [0, 1] (both ends included).
    static Real UnitRandom();
    /// lo + (hi − lo)·UnitRandom().
    static Real RangeRandom(Real fLow, Real fHigh);
    /// A value in [−1, 1].
    static Real SymmetricRandom();
    /// Restarts the random sequence; the same seed gives the same sequence.
    static void seedRandom(uint32 seed);

    static Real DegreesToRadians(Real degrees) { return degrees * fDeg2Rad; }
    static Real RadiansToDegrees(Real radians) { return radians * fRad2Deg; }
    static void setAngleUnit(AngleUnit unit);
    static AngleUnit getAngleUnit();
    static Real AngleUnitsToRadians(Real units);
    static Real RadiansToAngleUnits(Real radians);
    static Real AngleUnitsToDegrees(Real units);
    static Real DegreesToAngleUnits(Real degrees);

    /// True when p lies inside triangle (a, b, c) or on its edges (tolerance 1e-3).
    static bool pointInTri2D(const Vector2& p, const Vector2& a, const Vector2& b, const Vector2& c);
    /// As `pointInTri2D`, with the cross products measured along `normal`.
    static bool pointInTri3D(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                             const Vector3& normal);

    /// Ray against plane: (hit, distance); parallel rays miss, planes behind give (false, t < 0).
    static std::pair<bool, Real> intersects(const Ray& ray, const Plane& plane);
    /// Ray against sphere; an origin inside counts as a hit at 0 when `discardInside`.
    static std::pair<bool, Real> intersects(const Ray& ray, const Sphere& sphere, bool discardInside = true);
    /// Ray against box, nearest hit; a null box misses, an infinite one is hit at 0.
    static std::pair<bool, Real> intersects(const Ray& ray, const AxisAlignedBox& box);
    /// Ray against box giving entry (`d1`) and exit (`d2`) distances when non-null.
    static bool intersects(const Ray& ray, const AxisAlignedBox& box, Real* d1, Real* d2);
    /// Ray against triangle (a, b, c) with the given (not necessarily unit) normal.
    static std::pair<bool, Real> intersects(const Ray& ray, const Vector3& a, const Vector3& b,
                                            const Vector3& c, const Vector3& normal,
                                            bool positiveSide = true, bool negativeSide = true);
    /// Ray against triangle; the normal is (b − a) × (c − a). Inline (defined in ZorvRay.h)
    /// because it sits in the inner loop of picking and collision code.
    static inline std::pair<bool, Real> intersects(const Ray& ray, const Vector3& a, const Vector3& b,
                                                   const Vector3& c, bool positiveSide = true,
                                                   bool negativeSide = true);
    static bool intersects(const Sphere& sphere, const AxisAlignedBox& box);
    /// True when the box straddles the plane.
    static bool intersects(const Plane& plane, const AxisAlignedBox& box);
    /// Ray against the convex volume bounded by `planeList`.
    static std::pair<bool, Real> intersects(const Ray& ray, const std::vector<Plane>& planeList,
                                            bool normalIsOutside);
    static std::pair<bool, Real> intersects(const Ray& ray, const std::list<Plane>& planeList,
                                            bool normalIsOutside);
    static bool intersects(const Sphere& sphere, const Plane& plane);

    /// abs(b − a) ≤ tolerance.
    static bool RealEqual(Real a, Real b, Real tolerance = std::numeric_limits<Real>::epsilon()) {
        return std::fabs(b - a) <= tolerance;
    }

    /// Tangent of a triangle from its positions and texture coordinates.
    static Vector3 calculateTangentSpaceVector(const Vector3& position1, const Vector3& position2,
                                               const Vector3& position3, Real u1, Real v1, Real u2,
                                               Real v2, Real u3, Real v3);
    static Matrix4 buildReflectionMatrix(const Plane& p);
    /// The face's plane equation (n.x, n.y, n.z, −n·v1) with n the unit face normal.
    static Vector4 calculateFaceNormal(const Vector3& v1, const Vector3& v2, const Vector3& v3);
    /// The unit face normal (v2 − v1) × (v3 − v1).
    static Vector3 calculateBasicFaceNormal(const Vector3& v1, const Vector3& v2, const Vector3& v3);
    static Vector4 calculateFaceNormalWithoutNormalize(const Vector3& v1, const Vector3& v2,
                                                       const Vector3& v3);
    static Vector3 calculateBasicFaceNormalWithoutNormalize(const Vector3& v1, const Vector3& v2,
                                                            const Vector3& v3);

    static Real gaussianDistribution(Real x, Real offset = 0, Real scale = 1);

    template <typename T> static T Clamp(T val, T minval, T maxval) {
        return val < minval ? minval : (maxval < val ? maxval : val);
    }

    /// View matrix of a camera at `position` with `orientation`, optionally times a reflection.
    static Matrix4 makeViewMatrix(const Vector3& position, const Quaternion& orientation,
                                  const Matrix4* reflectMatrix = nullptr);
    /// Radius of a sphere about the origin that encloses the box.
    static Real boundingRadiusFromAABB(const AxisAlignedBox& aabb);

    /// Rebuilds the tables for the current size.
    static void buildTrigTables();

private:
    static Real SinTable(Real fValue);
    static Real TanTable(Real fValue);

    static AngleUnit msAngleUnit;
    static int mTrigTableSize;
    static Real mTrigTableFactor;
    static Real* mSinTable;
    static Real* mTanTable;
};

// Conversions that need the constants above.
inline Radian::Radian(const Degree& d) : mRad(d.valueRadians()) {}
inline Radian& Radian::operator=(const Degree& d) {
    mRad = d.valueRadians();
    return *this;
}
inline Radian Radian::operator+(const Degree& d) const { return Radian(mRad + d.valueRadians()); }
inline Radian& Radian::operator+=(const Degree& d) {
    mRad += d.valueRadians();
    return *this;
}
inline Radian Radian::operator-(const Degree& d) const { return Radian(mRad - d.valueRadians()); }
inline Radian& Radian::operator-=(const Degree& d) {
    mRad -= d.valueRadians();
    return *this;
}
inline Real Radian::valueDegrees() const { return Math::RadiansToDegrees(mRad); }
inline Real Radian::valueAngleUnits() const { return Math::RadiansToAngleUnits(mRad); }

inline Degree::Degree(const Radian& r) : mDeg(r.valueDegrees()) {}
inline Degree& Degree::operator=(const Radian& r) {
    mDeg = r.valueDegrees();
    return *this;
}
inline Degree Degree::operator+(const Radian& r) const { return Degree(mDeg + r.valueDegrees()); }
inline Degree& Degree::operator+=(const Radian& r) {
    mDeg += r.valueDegrees();
    return *this;
}
inline Degree Degree::operator-(const Radian& r) const { return Degree(mDeg - r.valueDegrees()); }
inline Degree& Degree::operator-=(const Radian& r) {
    mDeg -= r.valueDegrees();
    return *this;
}
inline Real Degree::valueRadians() const { return Math::DegreesToRadians(mDeg); }
inline Real Degree::valueAngleUnits() const { return Math::DegreesToAngleUnits(mDeg); }

inline Angle::operator Radian() const { return Radian(Math::AngleUnitsToRadians(mAngle)); }
inline Angle::operator Degree() const { return Degree(Math::AngleUnitsToDegrees(mAngle)); }

inline Radian operator*(Real a, const Radian& b) { return Radian(a * b.valueRadians()); }
inline Radian operator/(Real a, const Radian& b) { return Radian(a / b.valueRadians()); }
inline Degree operator*(Real a, const Degree& b) { return Degree(a * b.valueDegrees()); }
inline Degree operator/(Real a, const Degree& b) { return Degree(a / b.valueDegrees()); }

inline Degree Math::Abs(const Degree& dValue) { return Degree(std::fabs(dValue.valueDegrees())); }
inline Radian Math::Abs(const Radian& rValue) { return Radian(std::fabs(rValue.valueRadians())); }
inline Radian Math::Sign(const Radian& rValue) { return Radian(Sign(rValue.valueRadians())); }
inline Degree Math::Sign(const Degree& dValue) { return Degree(Sign(dValue.valueDegrees())); }
inline Real Math::Cos(const Radian& fValue, bool useTables) { return Cos(fValue.valueRadians(), useTables); }
inline Real Math::Sin(const Radian& fValue, bool useTables) { return Sin(fValue.valueRadians(), useTables); }
inline Real Math::Tan(const Radian& fValue, bool useTables) { return Tan(fValue.valueRadians(), useTables); }
inline Radian Math::Sqrt(const Radian& fValue) { return Radian(std::sqrt(fValue.valueRadians())); }
inline Degree Math::Sqrt(const Degree& fValue) { return Degree(std::sqrt(fValue.valueDegrees())); }

} // namespace Zorv

#endif
