/*
 * Defines the named vector constants and two operations built on Quaternion: a random deviation by
 * a fixed angle, and the rotation from one direction to another. Both leave the vector they are
 * called on unchanged.
 */
#include "ZorvVector3.h"

#include "ZorvQuaternion.h"

namespace Zorv {

const Vector3 Vector3::ZERO(0, 0, 0);
const Vector3 Vector3::UNIT_X(1, 0, 0);
const Vector3 Vector3::UNIT_Y(0, 1, 0);
const Vector3 Vector3::UNIT_Z(0, 0, 1);
const Vector3 Vector3::NEGATIVE_UNIT_X(-1, 0, 0);
const Vector3 Vector3::NEGATIVE_UNIT_Y(0, -1, 0);
const Vector3 Vector3::NEGATIVE_UNIT_Z(0, 0, -1);
const Vector3 Vector3::UNIT_SCALE(1, 1, 1);

// A supplied up is used as it stands; only a zero vector is replaced by a computed perpendicular.
Vector3 Vector3::randomDeviant(const Radian& angle, const Vector3& up) const {
    Vector3 newUp = (up == ZERO) ? perpendicular() : up;
    // Spin the deviation axis to a random roll about this vector, then tilt by the angle.
    Quaternion q;
    q.FromAngleAxis(Radian(Math::UnitRandom() * Math::TWO_PI), *this);
    newUp = q * newUp;
    q.FromAngleAxis(angle, newUp);
    return q * (*this);
}

Quaternion Vector3::getRotationTo(const Vector3& dest, const Vector3& fallbackAxis) const {
    Vector3 v0 = *this;
    Vector3 v1 = dest;
    v0.normalise();
    v1.normalise();
    Real d = v0.dotProduct(v1);
    // Rounding can lift the dot product slightly above 1, hence a range test.
    if (d >= Real(1)) return Quaternion::IDENTITY;
    Quaternion q;
    if (d < Real(1e-6 - 1.0)) {
        // Opposite directions: any axis perpendicular to the source turns it by π.
        if (fallbackAxis != ZERO) {
            q.FromAngleAxis(Radian(Math::PI), fallbackAxis);
        } else {
            // This product vanishes when v0 lies along x, and then y takes over.
            Vector3 axis = UNIT_X.crossProduct(v0);
            if (axis.isZeroLength()) axis = UNIT_Y.crossProduct(v0);
            axis.normalise();
            q.FromAngleAxis(Radian(Math::PI), axis);
        }
    } else {
        // s equals 2cos(θ/2), found without trigonometric calls. Perpendicular vectors give d = 0,
        // s = 1.4142, w = 0.7071 and a vector part of length 0.7071: a quarter turn.
        Real s = std::sqrt((1 + d) * 2);
        Real invs = 1 / s;
        Vector3 c = v0.crossProduct(v1);
        q.x = c.x * invs;
        q.y = c.y * invs;
        q.z = c.z * invs;
        q.w = s * Real(0.5);
        q.normalise();
    }
    return q;
}

} // namespace Zorv
