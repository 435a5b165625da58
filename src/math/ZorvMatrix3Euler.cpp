// Euler angle conversions of Matrix3 for all six axis orders.
#include "ZorvMatrix3.h"

namespace Zorv {

namespace {

enum Axis { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };

Matrix3 axisRotation(Axis axis, const Radian& angle) {
    Real c = std::cos(angle.valueRadians());
    Real s = std::sin(angle.valueRadians());
    switch (axis) {
    case AXIS_X:
        return Matrix3(1, 0, 0, 0, c, -s, 0, s, c);
    case AXIS_Y:
        return Matrix3(c, 0, s, 0, 1, 0, -s, 0, c);
    case AXIS_Z:
        return Matrix3(c, -s, 0, s, c, 0, 0, 0, 1);
    }
    return Matrix3::IDENTITY;
}

Matrix3 fromEuler(Axis i, Axis j, Axis k, const Radian& a, const Radian& b, const Radian& c) {
    return axisRotation(i, a) * (axisRotation(j, b) * axisRotation(k, c));
}

// Decomposes m = R_i(a)·R_j(b)·R_k(c). With s = +1 for the cyclic orders (XYZ, YZX, ZXY) and −1
// for the others, m[i][k] = s·sin(b), and the remaining angles come from the entries that do not
// involve the other angle. At gimbal lock (cos(b) = 0) only a ± c is defined: c is set to 0 and a
// is read from column j, which is then R_i(a)·e_j = cos(a)·e_j + s·sin(a)·e_k.
bool toEuler(const Matrix3& m, Axis i, Axis j, Axis k, Radian& a, Radian& b, Radian& c) {
    const Real s = ((j - i + 3) % 3 == 1) ? Real(1) : Real(-1);
    b = Math::ASin(s * m[i][k]);
    if (b < Radian(Math::HALF_PI) && b > Radian(-Math::HALF_PI)) {
        a = Math::ATan2(-s * m[j][k], m[k][k]);
        c = Math::ATan2(-s * m[i][j], m[i][i]);
        return true;
    }
    c = Radian(0);
    a = Math::ATan2(s * m[k][j], m[j][j]);
    return false;
}

} // namespace

bool Matrix3::ToEulerAnglesXYZ(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const {
    return toEuler(*this, AXIS_X, AXIS_Y, AXIS_Z, rfYAngle, rfPAngle, rfRAngle);
}
bool Matrix3::ToEulerAnglesXZY(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const {
    return toEuler(*this, AXIS_X, AXIS_Z, AXIS_Y, rfYAngle, rfPAngle, rfRAngle);
}
bool Matrix3::ToEulerAnglesYXZ(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const {
    return toEuler(*this, AXIS_Y, AXIS_X, AXIS_Z, rfYAngle, rfPAngle, rfRAngle);
}
bool Matrix3::ToEulerAnglesYZX(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const {
    return toEuler(*this, AXIS_Y, AXIS_Z, AXIS_X, rfYAngle, rfPAngle, rfRAngle);
}
bool Matrix3::ToEulerAnglesZXY(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const {
    return toEuler(*this, AXIS_Z, AXIS_X, AXIS_Y, rfYAngle, rfPAngle, rfRAngle);
}
bool Matrix3::ToEulerAnglesZYX(Radian& rfYAngle, Radian& rfPAngle, Radian& rfRAngle) const {
    return toEuler(*this, AXIS_Z, AXIS_Y, AXIS_X, rfYAngle, rfPAngle, rfRAngle);
}

void Matrix3::FromEulerAnglesXYZ(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle) {
    *this = fromEuler(AXIS_X, AXIS_Y, AXIS_Z, fYAngle, fPAngle, fRAngle);
}
void Matrix3::FromEulerAnglesXZY(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle) {
    *this = fromEuler(AXIS_X, AXIS_Z, AXIS_Y, fYAngle, fPAngle, fRAngle);
}
void Matrix3::FromEulerAnglesYXZ(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle) {
    *this = fromEuler(AXIS_Y, AXIS_X, AXIS_Z, fYAngle, fPAngle, fRAngle);
}
void Matrix3::FromEulerAnglesYZX(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle) {
    *this = fromEuler(AXIS_Y, AXIS_Z, AXIS_X, fYAngle, fPAngle, fRAngle);
}
void Matrix3::FromEulerAnglesZXY(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle) {
    *this = fromEuler(AXIS_Z, AXIS_X, AXIS_Y, fYAngle, fPAngle, fRAngle);
}
void Matrix3::FromEulerAnglesZYX(const Radian& fYAngle, const Radian& fPAngle, const Radian& fRAngle) {
    *this = fromEuler(AXIS_Z, AXIS_Y, AXIS_X, fYAngle, fPAngle, fRAngle);
}

} // namespace Zorv
