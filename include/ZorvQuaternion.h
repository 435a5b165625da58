/**
 * @file ZorvQuaternion.h
 * @brief Quaternions for orientations and rotations.
 */
#ifndef ZORV_QUATERNION_H
#define ZORV_QUATERNION_H

#include "ZorvMatrix3.h"

#include <ostream>

namespace Zorv {

/**
 * @brief A quaternion stored as w, x, y, z (w is the scalar part); identity by default.
 *
 * Unit quaternions represent rotations; q and −q are the same rotation.
 */
class ZORV_EXPORT Quaternion {
public:
    Real w = 1, x = 0, y = 0, z = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(Real fW, Real fX, Real fY, Real fZ) : w(fW), x(fX), y(fY), z(fZ) {}
    /// From a rotation matrix.
    explicit Quaternion(const Matrix3& rot) { FromRotationMatrix(rot); }
    /// Rotation by `rfAngle` about the unit axis `rkAxis`.
    Quaternion(const Radian& rfAngle, const Vector3& rkAxis) { FromAngleAxis(rfAngle, rkAxis); }
    /// From three orthonormal axes (the columns of the rotation matrix).
    Quaternion(const Vector3& xaxis, const Vector3& yaxis, const Vector3& zaxis) {
        FromAxes(xaxis, yaxis, zaxis);
    }
    explicit Quaternion(const Vector3* akAxis) { FromAxes(akAxis); }
    /// From four values in the order w, x, y, z.
    explicit Quaternion(const Real* valptr) : w(valptr[0]), x(valptr[1]), y(valptr[2]), z(valptr[3]) {}

    void swap(Quaternion& other) {
        std::swap(w, other.w);
        std::swap(x, other.x);
        std::swap(y, other.y);
        std::swap(z, other.z);
    }

    /// 0 is w, 1 x, 2 y, 3 z.
    Real operator[](size_t i) const { return (&w)[i]; }
    Real& operator[](size_t i) { return (&w)[i]; }
    Real* ptr() { return &w; }
    const Real* ptr() const { return &w; }

    void FromRotationMatrix(const Matrix3& kRot);
    /// The rotation matrix of this (unit) quaternion.
    void ToRotationMatrix(Matrix3& kRot) const {
        Real fTx = x + x, fTy = y + y, fTz = z + z;
        Real fTwx = fTx * w, fTwy = fTy * w, fTwz = fTz * w;
        Real fTxx = fTx * x, fTxy = fTy * x, fTxz = fTz * x;
        Real fTyy = fTy * y, fTyz = fTz * y, fTzz = fTz * z;
        kRot.m[0][0] = Real(1) - (fTyy + fTzz);
        kRot.m[0][1] = fTxy - fTwz;
        kRot.m[0][2] = fTxz + fTwy;
        kRot.m[1][0] = fTxy + fTwz;
        kRot.m[1][1] = Real(1) - (fTxx + fTzz);
        kRot.m[1][2] = fTyz - fTwx;
        kRot.m[2][0] = fTxz - fTwy;
        kRot.m[2][1] = fTyz + fTwx;
        kRot.m[2][2] = Real(1) - (fTxx + fTyy);
    }
    /// w = cos(angle/2), (x, y, z) = axis·sin(angle/2); the axis must be unit length.
    void FromAngleAxis(const Radian& rfAngle, const Vector3& rkAxis) {
        Real fHalfAngle = Real(0.5) * rfAngle.valueRadians();
        Real fSin = std::sin(fHalfAngle);
        w = std::cos(fHalfAngle);
        x = fSin * rkAxis.x;
        y = fSin * rkAxis.y;
        z = fSin * rkAxis.z;
    }
    void ToAngleAxis(Radian& rfAngle, Vector3& rkAxis) const;
    void ToAngleAxis(Degree& dAngle, Vector3& rkAxis) const {
        Radian rAngle;
        ToAngleAxis(rAngle, rkAxis);
        dAngle = rAngle;
    }
    /// From an array of three axes (the columns of the rotation matrix).
    void FromAxes(const Vector3* akAxis);
    void FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis);
    /// The three columns of the rotation matrix.
    void ToAxes(Vector3* akAxis) const;
    void ToAxes(Vector3& xAxis, Vector3& yAxis, Vector3& zAxis) const;
    /// The local x axis (first column of the rotation matrix).
    Vector3 xAxis() const {
        Real fTy = y + y, fTz = z + z;
        return Vector3(Real(1) - (fTy * y + fTz * z), fTy * x + fTz * w, fTz * x - fTy * w);
    }
    /// The local y axis (second column of the rotation matrix).
    Vector3 yAxis() const {
        Real fTx = x + x, fTy = y + y, fTz = z + z;
        return Vector3(fTy * x - fTz * w, Real(1) - (fTx * x + fTz * z), fTz * y + fTx * w);
    }
    /// The local z axis (third column of the rotation matrix).
    Vector3 zAxis() const {
        Real fTx = x + x, fTy = y + y, fTz = z + z;
        return Vector3(fTz * x + fTy * w, fTz * y - fTx * w, Real(1) - (fTx * x + fTy * y));
    }

    Quaternion operator+(const Quaternion& q) const { return Quaternion(w + q.w, x + q.x, y + q.y, z + q.z); }
    Quaternion operator-(const Quaternion& q) const { return Quaternion(w - q.w, x - q.x, y - q.y, z - q.z); }
    /// Hamilton product: (p·q) rotates by q first, then by p.
    Quaternion operator*(const Quaternion& q) const {
        return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
                          w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x);
    }
    Quaternion operator*(Real fScalar) const { return Quaternion(fScalar * w, fScalar * x, fScalar * y, fScalar * z); }
    friend Quaternion operator*(Real fScalar, const Quaternion& q) {
        return Quaternion(fScalar * q.w, fScalar * q.x, fScalar * q.y, fScalar * q.z);
    }
    Quaternion operator-() const { return Quaternion(-w, -x, -y, -z); }
    bool operator==(const Quaternion& q) const { return w == q.w && x == q.x && y == q.y && z == q.z; }
    bool operator!=(const Quaternion& q) const { return !operator==(q); }

    Real Dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    /// The sum of the squares of the four components.
    Real Norm() const { return w * w + x * x + y * y + z * z; }
    /// Divides by the length; returns the previous squared norm.
    Real normalise() {
        Real len = Norm();
        Real factor = Real(1) / std::sqrt(len);
        *this = *this * factor;
        return len;
    }
    /// Conjugate divided by the norm; `ZERO` when the norm is not positive.
    Quaternion Inverse() const {
        Real fNorm = Norm();
        if (fNorm > Real(0)) {
            Real fInvNorm = Real(1) / fNorm;
            return Quaternion(w * fInvNorm, -x * fInvNorm, -y * fInvNorm, -z * fInvNorm);
        }
        return ZERO;
    }
    /// The conjugate: the inverse of a unit quaternion.
    Quaternion UnitInverse() const { return Quaternion(w, -x, -y, -z); }
    Quaternion Exp() const;
    Quaternion Log() const;

    /// Rotates `v` by this (unit) quaternion.
    Vector3 operator*(const Vector3& v) const {
        // v + 2(w(u × v) + u × (u × v)) with u the vector part.
        Vector3 u(x, y, z);
        Vector3 uv = u.crossProduct(v);
        Vector3 uuv = u.crossProduct(uv);
        return v + (uv * w + uuv) * Real(2);
    }

    /// Rotation about the local z axis; see the class notes for `reprojectAxis`.
    Radian getRoll(bool reprojectAxis = true) const;
    /// Rotation about the local x axis.
    Radian getPitch(bool reprojectAxis = true) const;
    /// Rotation about the local y axis.
    Radian getYaw(bool reprojectAxis = true) const;
    /// True when both are the same rotation within `tolerance` (q and −q are equal).
    bool equals(const Quaternion& rhs, const Radian& tolerance) const;

    /// Spherical linear interpolation from rkP (t = 0) to rkQ (t = 1).
    static Quaternion Slerp(Real fT, const Quaternion& rkP, const Quaternion& rkQ, bool shortestPath = false);
    /// Slerp that turns `iExtraSpins` extra half-turns on the way.
    static Quaternion SlerpExtraSpins(Real fT, const Quaternion& rkP, const Quaternion& rkQ, int iExtraSpins);
    /// Squad control points a and b for the point rkQ1 between rkQ0 and rkQ2.
    static void Intermediate(const Quaternion& rkQ0, const Quaternion& rkQ1, const Quaternion& rkQ2,
                             Quaternion& rka, Quaternion& rkB);
    /// Spherical quadrangle interpolation between rkP and rkQ with control points rkA, rkB.
    static Quaternion Squad(Real fT, const Quaternion& rkP, const Quaternion& rkA, const Quaternion& rkB,
                            const Quaternion& rkQ, bool shortestPath = false);
    /// Normalised linear interpolation.
    static Quaternion nlerp(Real fT, const Quaternion& rkP, const Quaternion& rkQ, bool shortestPath = false);

    bool isNaN() const { return Math::isNaN(w) || Math::isNaN(x) || Math::isNaN(y) || Math::isNaN(z); }

    static constexpr Real ms_fEpsilon = Real(1e-03);
    static const Quaternion ZERO;
    static const Quaternion IDENTITY;

    friend std::ostream& operator<<(std::ostream& o, const Quaternion& q) {
        return o << "Quaternion(" << q.w << ", " << q.x << ", " << q.y << ", " << q.z << ")";
    }
};

} // namespace Zorv

#endif
