/*
 * Supplies table-driven sine and tangent, random numbers, angle unit conversion and the geometry
 * behind view matrices, reflections, face normals and tangents. The trig tables, angle unit and
 * random engine are shared by the whole program rather than held per object. Constructing a Math
 * fills the tables; before that, and after its destruction, the lookups fall back on the standard
 * library.
 */
#include "ZorvMath.h"

#include <random>

#include "ZorvAxisAlignedBox.h"
#include "ZorvMatrix4.h"
#include "ZorvPlane.h"
#include "ZorvQuaternion.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

namespace Zorv {

Math::AngleUnit Math::msAngleUnit = Math::AU_DEGREE;
int Math::mTrigTableSize = 0;
Real Math::mTrigTableFactor = 0;
Real* Math::mSinTable = nullptr;
Real* Math::mTanTable = nullptr;

namespace {

// Built on first use with the default seed, so every run draws the same sequence until seedRandom
// is called.
std::mt19937& randomEngine() {
    static std::mt19937 engine;
    return engine;
}

} // namespace

// The tables are static, so a second construction replaces those of the first, and destroying any
// instance drops them for all. A size of 0 leaves them null, which selects the library functions.
Math::Math(unsigned int trigTableSize) {
    msAngleUnit = AU_DEGREE;
    delete[] mSinTable;
    delete[] mTanTable;
    mSinTable = nullptr;
    mTanTable = nullptr;
    mTrigTableSize = static_cast<int>(trigTableSize);
    // Table steps per radian; the lookups multiply by it and truncate, with no interpolation
    // between entries.
    mTrigTableFactor = Real(mTrigTableSize) / TWO_PI;
    if (mTrigTableSize > 0) {
        mSinTable = new Real[mTrigTableSize];
        mTanTable = new Real[mTrigTableSize];
        buildTrigTables();
    }
}

Math::~Math() {
    delete[] mSinTable;
    delete[] mTanTable;
    mSinTable = nullptr;
    mTanTable = nullptr;
    mTrigTableSize = 0;
    mTrigTableFactor = 0;
}

void Math::buildTrigTables() {
    if (!mSinTable || !mTanTable) return;
    for (int i = 0; i < mTrigTableSize; ++i) {
        Real angle = TWO_PI * Real(i) / Real(mTrigTableSize);
        mSinTable[i] = std::sin(angle);
        mTanTable[i] = std::tan(angle);
    }
}

Real Math::SinTable(Real fValue) {
    // Without tables, or for values no index can stand for, the library function answers.
    if (!mSinTable) return std::sin(fValue);
    Real scaled = std::fabs(fValue) * mTrigTableFactor;
    if (!std::isfinite(scaled)) return std::sin(fValue);
    const Real size = Real(mTrigTableSize);
    // fmod keeps huge angles inside the table before the integer conversion.
    int idx = static_cast<int>(scaled < size ? scaled : std::fmod(scaled, size));
    if (idx >= mTrigTableSize) idx = mTrigTableSize - 1;
    // Mirrors the index for negative angles, and the -1 keeps it in range when idx is 0. With 360
    // entries, -90.5 steps truncate to 90 and become 269, the entry just below the angle.
    if (fValue < 0) idx = mTrigTableSize - idx - 1;
    return mSinTable[idx];
}

Real Math::TanTable(Real fValue) {
    if (!mTanTable) return std::tan(fValue);
    Real scaled = fValue * mTrigTableFactor;
    if (!std::isfinite(scaled)) return std::tan(fValue);
    const Real size = Real(mTrigTableSize);
    // Wrap negative and huge angles into the table; tan repeats every table length (2π).
    int idx = static_cast<int>(std::fabs(scaled) < size ? scaled : std::fmod(scaled, size));
    // Truncation goes towards zero here: with 360 entries, -30.5 steps become -30 and then 330.
    if (idx < 0) idx += mTrigTableSize;
    if (idx >= mTrigTableSize) idx -= mTrigTableSize;
    return mTanTable[idx];
}

Real Math::UnitRandom() {
    // 24 random bits over 2^24 − 1: evenly spaced floats covering [0, 1]; both values are exact
    // floats and the division rounds correctly, so the result never leaves the range.
    return Real(randomEngine()() >> 8) / Real(16777215);
}

Real Math::RangeRandom(Real fLow, Real fHigh) { return (fHigh - fLow) * UnitRandom() + fLow; }

Real Math::SymmetricRandom() { return Real(2) * UnitRandom() - Real(1); }

void Math::seedRandom(uint32 seed) { randomEngine().seed(seed); }

void Math::setAngleUnit(AngleUnit unit) { msAngleUnit = unit; }

Math::AngleUnit Math::getAngleUnit() { return msAngleUnit; }

// The chosen unit affects only these four conversions; the table lookups take radians whatever it
// is.
Real Math::AngleUnitsToRadians(Real units) { return msAngleUnit == AU_DEGREE ? units * fDeg2Rad : units; }

Real Math::RadiansToAngleUnits(Real radians) { return msAngleUnit == AU_DEGREE ? radians * fRad2Deg : radians; }

Real Math::AngleUnitsToDegrees(Real units) { return msAngleUnit == AU_RADIAN ? units * fRad2Deg : units; }

Real Math::DegreesToAngleUnits(Real degrees) { return msAngleUnit == AU_RADIAN ? degrees * fDeg2Rad : degrees; }

// The normal density with mean `offset` and standard deviation `scale`, which must not be 0. At x
// = offset with scale 1 it gives about 0.399.
Real Math::gaussianDistribution(Real x, Real offset, Real scale) {
    Real nom = std::exp(-Sqr(x - offset) / (Real(2) * Sqr(scale)));
    Real denom = scale * Real(2.50662827463100050242); // √(2π)
    return nom / denom;
}

// The radius is measured from the origin, not from the box's centre. Taking the larger magnitude
// on each axis finds the farthest corner: x in -3..1, y in 0..4 and z at 0 give (3, 4, 0), so 5.
Real Math::boundingRadiusFromAABB(const AxisAlignedBox& aabb) {
    const Vector3& mn = aabb.getMinimum();
    const Vector3& mx = aabb.getMaximum();
    Vector3 magnitude(std::max(std::fabs(mn.x), std::fabs(mx.x)), std::max(std::fabs(mn.y), std::fabs(mx.y)),
                      std::max(std::fabs(mn.z), std::fabs(mx.z)));
    return magnitude.length();
}

Matrix4 Math::makeViewMatrix(const Vector3& position, const Quaternion& orientation, const Matrix4* reflectMatrix) {
    Matrix3 rot;
    orientation.ToRotationMatrix(rot);
    // The view is the inverse of the camera's transform: transposed rotation, rotated negated position.
    Matrix3 rotT = rot.Transpose();
    Vector3 trans = -(rotT * position);
    Matrix4 viewMatrix(rotT);
    viewMatrix.m[0][3] = trans.x;
    viewMatrix.m[1][3] = trans.y;
    viewMatrix.m[2][3] = trans.z;
    // Multiplying on the right reflects world points first and then moves them into view space.
    if (reflectMatrix) viewMatrix = viewMatrix * (*reflectMatrix);
    return viewMatrix;
}

// Maps a point p to p - 2(n·p + d)n, which is a mirror image only if the normal has unit length.
// For the plane y = 2 (normal (0, 1, 0), d = -2) the second row reads y' = -y + 4, so y = 5 lands
// on -1.
Matrix4 Math::buildReflectionMatrix(const Plane& p) {
    const Vector3& n = p.normal;
    return Matrix4(Real(-2) * n.x * n.x + 1, Real(-2) * n.x * n.y, Real(-2) * n.x * n.z, Real(-2) * n.x * p.d,
                   Real(-2) * n.y * n.x, Real(-2) * n.y * n.y + 1, Real(-2) * n.y * n.z, Real(-2) * n.y * p.d,
                   Real(-2) * n.z * n.x, Real(-2) * n.z * n.y, Real(-2) * n.z * n.z + 1, Real(-2) * n.z * p.d,
                   0, 0, 0, 1);
}

Vector4 Math::calculateFaceNormal(const Vector3& v1, const Vector3& v2, const Vector3& v3) {
    Vector3 normal = calculateBasicFaceNormal(v1, v2, v3);
    // The fourth component makes n·p + w zero for points of the face, the same form as a plane
    // equation.
    return Vector4(normal.x, normal.y, normal.z, -normal.dotProduct(v1));
}

Vector3 Math::calculateBasicFaceNormal(const Vector3& v1, const Vector3& v2, const Vector3& v3) {
    Vector3 normal = (v2 - v1).crossProduct(v3 - v1);
    normal.normalise();
    return normal;
}

Vector4 Math::calculateFaceNormalWithoutNormalize(const Vector3& v1, const Vector3& v2, const Vector3& v3) {
    Vector3 normal = calculateBasicFaceNormalWithoutNormalize(v1, v2, v3);
    return Vector4(normal.x, normal.y, normal.z, -normal.dotProduct(v1));
}

// The length of the result is twice the triangle's area, and its direction follows the winding v1,
// v2, v3.
Vector3 Math::calculateBasicFaceNormalWithoutNormalize(const Vector3& v1, const Vector3& v2, const Vector3& v3) {
    return (v2 - v1).crossProduct(v3 - v1);
}

Vector3 Math::calculateTangentSpaceVector(const Vector3& position1, const Vector3& position2,
                                          const Vector3& position3, Real u1, Real v1, Real u2, Real v2, Real u3,
                                          Real v3) {
    Vector3 side0 = position1 - position2;
    Vector3 side1 = position3 - position1;
    Vector3 normal = side1.crossProduct(side0);
    normal.normalise();
    Real deltaV0 = v1 - v2;
    Real deltaV1 = v3 - v1;
    // Weighting the sides by the other side's v change cancels v, so the tangent runs along
    // constant v; the binormal does the same with u. For corners (0,0,0), (1,0,0), (0,1,0) with
    // matching u and v this gives (-1, 0, 0), which the handedness test below turns into (1, 0,
    // 0), the way u grows.
    Vector3 tangent = deltaV1 * side0 - deltaV0 * side1;
    tangent.normalise();
    Real deltaU0 = u1 - u2;
    Real deltaU1 = u3 - u1;
    Vector3 binormal = deltaU1 * side0 - deltaU0 * side1;
    binormal.normalise();
    // Mirrored texture coordinates flip the handedness; keep the tangent on the normal's side.
    if (tangent.crossProduct(binormal).dotProduct(normal) < 0) tangent = -tangent;
    return tangent;
}

} // namespace Zorv
