/*
 * Builds quaternions from rotation matrices and axes, takes them apart again and interpolates
 * between them. The axis overloads go through Matrix3, so the extraction arithmetic sits in
 * FromRotationMatrix. Exp and Log serve the smooth curves: Intermediate uses them to derive
 * control points, and Squad blends such points with three Slerp calls. The interpolation expects
 * unit inputs; of its results, only those of nlerp and of Slerp's near-parallel branch are
 * normalised.
 */
#include "ZorvQuaternion.h"

namespace Zorv {

const Quaternion Quaternion::ZERO(0, 0, 0, 0);
const Quaternion Quaternion::IDENTITY(1, 0, 0, 0);

// Expects a pure rotation matrix. Its trace equals 4w² - 1, so a positive trace means |w| is above
// 0.5 and can be divided by without losing precision. For identity the trace is 3, the root is 2
// and w comes out as 1.
void Quaternion::FromRotationMatrix(const Matrix3& kRot) {
    Real fTrace = kRot.m[0][0] + kRot.m[1][1] + kRot.m[2][2];
    if (fTrace > 0) {
        Real fRoot = std::sqrt(fTrace + Real(1));
        w = Real(0.5) * fRoot;
        // The factor is now 1/(4w), which turns a difference such as m[2][1] - m[1][2] = 4wx into
        // a component.
        fRoot = Real(0.5) / fRoot;
        x = (kRot.m[2][1] - kRot.m[1][2]) * fRoot;
        y = (kRot.m[0][2] - kRot.m[2][0]) * fRoot;
        z = (kRot.m[1][0] - kRot.m[0][1]) * fRoot;
        return;
    }
    // Small w: work from the largest diagonal element, whose component is well away from zero.
    static const int next[3] = {1, 2, 0};
    // Index i ends at the largest diagonal entry, and j and k follow it cyclically, which keeps
    // the sign of w right. For a half turn about z the diagonal is (-1, -1, 1), so i = 2, the root
    // is sqrt(4) = 2, z = 1 and w = 0.
    int i = 0;
    if (kRot.m[1][1] > kRot.m[0][0]) i = 1;
    if (kRot.m[2][2] > kRot.m[i][i]) i = 2;
    int j = next[i];
    int k = next[j];
    Real fRoot = std::sqrt(kRot.m[i][i] - kRot.m[j][j] - kRot.m[k][k] + Real(1));
    Real* apkQuat[3] = {&x, &y, &z};
    *apkQuat[i] = Real(0.5) * fRoot;
    fRoot = Real(0.5) / fRoot;
    w = (kRot.m[k][j] - kRot.m[j][k]) * fRoot;
    *apkQuat[j] = (kRot.m[j][i] + kRot.m[i][j]) * fRoot;
    *apkQuat[k] = (kRot.m[k][i] + kRot.m[i][k]) * fRoot;
}

// Doubling the arc cosine of w gives an angle from 0 to 2π, and the vector part divided by its own
// length gives the axis. With w = x = 0.7071 the result is π/2 about x.
void Quaternion::ToAngleAxis(Radian& rfAngle, Vector3& rkAxis) const {
    Real fSqrLength = x * x + y * y + z * z;
    if (fSqrLength > 0) {
        rfAngle = Real(2) * Math::ACos(w).valueRadians();
        Real fInvLength = Math::InvSqrt(fSqrLength);
        rkAxis = Vector3(x * fInvLength, y * fInvLength, z * fInvLength);
    } else {
        // No rotation: any axis will do.
        rfAngle = Radian(0);
        rkAxis = Vector3(1, 0, 0);
    }
}

void Quaternion::FromAxes(const Vector3* akAxis) { FromAxes(akAxis[0], akAxis[1], akAxis[2]); }

// The axes have to be perpendicular unit vectors, since nothing on this path orthonormalises them.
void Quaternion::FromAxes(const Vector3& xaxis, const Vector3& yaxis, const Vector3& zaxis) {
    Matrix3 kRot;
    kRot.FromAxes(xaxis, yaxis, zaxis);
    FromRotationMatrix(kRot);
}

// Writes three consecutive vectors, so akAxis must point to room for three.
void Quaternion::ToAxes(Vector3* akAxis) const { ToAxes(akAxis[0], akAxis[1], akAxis[2]); }

void Quaternion::ToAxes(Vector3& xaxis, Vector3& yaxis, Vector3& zaxis) const {
    Matrix3 kRot;
    ToRotationMatrix(kRot);
    xaxis = kRot.GetColumn(0);
    yaxis = kRot.GetColumn(1);
    zaxis = kRot.GetColumn(2);
}

Quaternion Quaternion::Exp() const {
    // For q = A·(x, y, z) with unit (x, y, z): exp(q) = cos(A) + sin(A)·(x, y, z).
    Real fAngle = std::sqrt(x * x + y * y + z * z);
    Real fSin = std::sin(fAngle);
    Quaternion kResult;
    kResult.w = std::cos(fAngle);
    if (std::fabs(fSin) >= ms_fEpsilon) {
        Real fCoeff = fSin / fAngle;
        kResult.x = fCoeff * x;
        kResult.y = fCoeff * y;
        kResult.z = fCoeff * z;
    } else {
        // At zero angle sin(A)/A would be 0/0; its limit is 1, hence the unscaled vector part.
        kResult.x = x;
        kResult.y = y;
        kResult.z = z;
    }
    return kResult;
}

Quaternion Quaternion::Log() const {
    // For unit q = cos(A) + sin(A)·(x, y, z): log(q) = A·(x, y, z).
    Quaternion kResult(0, x, y, z);
    // At w = 1 the angle and its sine are both 0, so there is no quotient to form, and the vector
    // part of a unit quaternion is already zero.
    if (std::fabs(w) < Real(1)) {
        Real fAngle = Math::ACos(w).valueRadians();
        Real fSin = std::sin(fAngle);
        if (std::fabs(fSin) >= ms_fEpsilon) {
            Real fCoeff = fAngle / fSin;
            kResult.x = fCoeff * x;
            kResult.y = fCoeff * y;
            kResult.z = fCoeff * z;
        }
    }
    return kResult;
}

// Roll is the direction of the rotated x axis projected on the xy plane. For a unit quaternion
// both branches agree, as 1 - 2(y² + z²) equals w² + x² - y² - z².
Radian Quaternion::getRoll(bool reprojectAxis) const {
    if (reprojectAxis) {
        Real fTy = 2 * y, fTz = 2 * z;
        Real fTwz = fTz * w, fTxy = fTy * x, fTyy = fTy * y, fTzz = fTz * z;
        return Radian(std::atan2(fTxy + fTwz, Real(1) - (fTyy + fTzz)));
    }
    return Radian(std::atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z));
}

// The branches measure different things. With reprojection the rotated y axis is projected on the
// yz plane; without it the same numerator is paired with the z component of the rotated z axis.
Radian Quaternion::getPitch(bool reprojectAxis) const {
    if (reprojectAxis) {
        Real fTx = 2 * x, fTz = 2 * z;
        Real fTwx = fTx * w, fTxx = fTx * x, fTyz = fTz * y, fTzz = fTz * z;
        return Radian(std::atan2(fTyz + fTwx, Real(1) - (fTxx + fTzz)));
    }
    return Radian(std::atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z));
}

// Reprojection uses the rotated z axis on the xz plane and covers the full circle, while the arc
// sine form stays within ±π/2.
Radian Quaternion::getYaw(bool reprojectAxis) const {
    if (reprojectAxis) {
        Real fTx = 2 * x, fTy = 2 * y, fTz = 2 * z;
        Real fTwy = fTy * w, fTxx = fTx * x, fTxz = fTz * x, fTyy = fTy * y;
        return Radian(std::atan2(fTxz + fTwy, Real(1) - (fTxx + fTyy)));
    }
    return Math::ASin(-2 * (x * z - w * y));
}

// q and -q are the same rotation and have a dot product of -1, so an angle near π counts as equal
// just like one near 0. The angle compared is half the rotation between the two quaternions, so
// the tolerance applies to that half.
bool Quaternion::equals(const Quaternion& rhs, const Radian& tolerance) const {
    Real fCos = Dot(rhs);
    Radian angle = Math::ACos(fCos);
    return std::fabs(angle.valueRadians()) <= tolerance.valueRadians() ||
           Math::RealEqual(angle.valueRadians(), Math::PI, tolerance.valueRadians());
}

Quaternion Quaternion::Slerp(Real fT, const Quaternion& rkP, const Quaternion& rkQ, bool shortestPath) {
    Real fCos = rkP.Dot(rkQ);
    Quaternion rkT;
    // Negating rkQ keeps its rotation but brings it to the near side of the sphere, so the arc is
    // at most π/2 long.
    if (fCos < 0 && shortestPath) {
        fCos = -fCos;
        rkT = -rkQ;
    } else {
        rkT = rkQ;
    }
    if (std::fabs(fCos) < 1 - ms_fEpsilon) {
        Real fSin = std::sqrt(1 - fCos * fCos);
        Real fAngle = std::atan2(fSin, fCos);
        Real fInvSin = 1 / fSin;
        // The weights keep the result on the unit sphere: for an arc of π/2 and fT = 0.5 both are
        // sin(π/4) / 1 = 0.7071.
        Real fCoeff0 = std::sin((1 - fT) * fAngle) * fInvSin;
        Real fCoeff1 = std::sin(fT * fAngle) * fInvSin;
        return fCoeff0 * rkP + fCoeff1 * rkT;
    }
    // Nearly parallel: the sine above loses all precision, and a normalised straight line is
    // indistinguishable from the arc.
    Quaternion t = (1 - fT) * rkP + fT * rkT;
    t.normalise();
    return t;
}

Quaternion Quaternion::SlerpExtraSpins(Real fT, const Quaternion& rkP, const Quaternion& rkQ, int iExtraSpins) {
    Real fCos = rkP.Dot(rkQ);
    Radian fAngle(Math::ACos(fCos));
    // fSin becomes a divisor below, so nearly equal inputs return rkP, without extra spins.
    if (std::fabs(fAngle.valueRadians()) < ms_fEpsilon) return rkP;
    Real fSin = std::sin(fAngle.valueRadians());
    // Each extra spin adds π of arc between quaternions, which is a full 2π turn of the rotation.
    Real fPhase = Math::PI * Real(iExtraSpins) * fT;
    Real fInvSin = 1 / fSin;
    Real fCoeff0 = std::sin((1 - fT) * fAngle.valueRadians() - fPhase) * fInvSin;
    Real fCoeff1 = std::sin(fT * fAngle.valueRadians() + fPhase) * fInvSin;
    return fCoeff0 * rkP + fCoeff1 * rkQ;
}

// rkA and rkB lie on opposite sides of rkQ1, offset by a quarter of the difference between the
// logs of the two neighbouring steps. Equal steps cancel, so Exp yields identity and both outputs
// equal rkQ1.
void Quaternion::Intermediate(const Quaternion& rkQ0, const Quaternion& rkQ1, const Quaternion& rkQ2,
                              Quaternion& rkA, Quaternion& rkB) {
    // The inputs are unit quaternions: the conjugate is the inverse.
    Quaternion kQ0inv = rkQ0.UnitInverse();
    Quaternion kQ1inv = rkQ1.UnitInverse();
    Quaternion rkP0 = kQ0inv * rkQ1;
    Quaternion rkP1 = kQ1inv * rkQ2;
    Quaternion kArg = Real(0.25) * (rkP0.Log() - rkP1.Log());
    Quaternion kMinusArg = -kArg;
    rkA = rkQ1 * kArg.Exp();
    rkB = rkQ1 * kMinusArg.Exp();
}

Quaternion Quaternion::Squad(Real fT, const Quaternion& rkP, const Quaternion& rkA, const Quaternion& rkB,
                             const Quaternion& rkQ, bool shortestPath) {
    // This weight is 0 at both ends, so the curve meets rkP and rkQ there, and it peaks at 0.5 for
    // fT = 0.5.
    Real fSlerpT = 2 * fT * (1 - fT);
    Quaternion kSlerpP = Slerp(fT, rkP, rkQ, shortestPath);
    Quaternion kSlerpQ = Slerp(fT, rkA, rkB);
    return Slerp(fSlerpT, kSlerpP, kSlerpQ);
}

// Needs no trigonometry, unlike Slerp, but the angular speed varies along fT.
Quaternion Quaternion::nlerp(Real fT, const Quaternion& rkP, const Quaternion& rkQ, bool shortestPath) {
    Quaternion result;
    Real fCos = rkP.Dot(rkQ);
    if (fCos < 0 && shortestPath) {
        result = rkP + fT * ((-rkQ) - rkP);
    } else {
        result = rkP + fT * (rkQ - rkP);
    }
    result.normalise();
    return result;
}

} // namespace Zorv
