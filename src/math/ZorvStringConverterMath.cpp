// Text forms of the math types: components as Reals with precision 6, separated by one blank.
#include "ZorvStringConverter.h"

#include "ZorvColourValue.h"
#include "ZorvMatrix3.h"
#include "ZorvMatrix4.h"
#include "ZorvQuaternion.h"
#include "ZorvStringUtil.h"
#include "ZorvVector2.h"
#include "ZorvVector3.h"
#include "ZorvVector4.h"

namespace Zorv {

namespace {

// Puts the blank before each value but the first, so the text has none at either end; a count of
// zero gives an empty string. The toString overloads below differ only in the order in which they
// fill the array passed here.
String join(const Real* values, size_t count) {
    String out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += StringConverter::toString(values[i]);
    }
    return out;
}

// Fills `out` when the text has exactly `count` components.
bool components(const String& val, size_t count, Real* out) {
    // Tabs and line breaks separate as well as blanks, so a matrix written over several lines is
    // read too. A comma does not: "1,2,3" is one part.
    StringVector parts = StringUtil::split(val, "\t\n ");
    // Extra parts are refused just like missing ones, and out is then left unwritten, so callers
    // must not read it after false.
    if (parts.size() != count) return false;
    // The count alone decides the result; whether a part is numeric is not examined here.
    for (size_t i = 0; i < count; ++i) out[i] = StringConverter::parseReal(parts[i], 0);
    return true;
}

} // namespace

String StringConverter::toString(const Vector2& v) {
    const Real c[] = {v.x, v.y};
    return join(c, 2);
}

String StringConverter::toString(const Vector3& v) {
    const Real c[] = {v.x, v.y, v.z};
    return join(c, 3);
}

String StringConverter::toString(const Vector4& v) {
    const Real c[] = {v.x, v.y, v.z, v.w};
    return join(c, 4);
}

// The scalar part w comes first, and parseQuaternion reads the same order; changing one without
// the other would break stored text.
String StringConverter::toString(const Quaternion& q) {
    const Real c[] = {q.w, q.x, q.y, q.z};
    return join(c, 4);
}

// Alpha is written even when it is 1, so the text has four components although parseColourValue
// also accepts three.
String StringConverter::toString(const ColourValue& cv) {
    const Real c[] = {cv.r, cv.g, cv.b, cv.a};
    return join(c, 4);
}

String StringConverter::toString(const Matrix3& m) {
    Real c[9];
    // Row by row: m[1][2] lands in c[1 * 3 + 2], which is c[5].
    for (size_t r = 0; r < 3; ++r)
        for (size_t k = 0; k < 3; ++k) c[r * 3 + k] = m[r][k];
    return join(c, 9);
}

String StringConverter::toString(const Matrix4& m) {
    Real c[16];
    // Row by row with a stride of four: m[2][1] lands in c[9].
    for (size_t r = 0; r < 4; ++r)
        for (size_t k = 0; k < 4; ++k) c[r * 4 + k] = m[r][k];
    return join(c, 16);
}

// The one-argument forms substitute a fixed value on failure, so a caller who must tell bad text
// from a real zero has to pass a distinctive default.
Vector2 StringConverter::parseVector2(const String& val) { return parseVector2(val, Vector2::ZERO); }
Vector2 StringConverter::parseVector2(const String& val, const Vector2& defaultValue) {
    Real c[2];
    return components(val, 2, c) ? Vector2(c[0], c[1]) : defaultValue;
}

Vector3 StringConverter::parseVector3(const String& val) { return parseVector3(val, Vector3::ZERO); }
Vector3 StringConverter::parseVector3(const String& val, const Vector3& defaultValue) {
    Real c[3];
    // The array is read only in the branch where components has filled it.
    return components(val, 3, c) ? Vector3(c[0], c[1], c[2]) : defaultValue;
}

Vector4 StringConverter::parseVector4(const String& val) { return parseVector4(val, Vector4::ZERO); }
Vector4 StringConverter::parseVector4(const String& val, const Vector4& defaultValue) {
    Real c[4];
    return components(val, 4, c) ? Vector4(c[0], c[1], c[2], c[3]) : defaultValue;
}

Quaternion StringConverter::parseQuaternion(const String& val) { return parseQuaternion(val, Quaternion::IDENTITY); }
Quaternion StringConverter::parseQuaternion(const String& val, const Quaternion& defaultValue) {
    Real c[4];
    return components(val, 4, c) ? Quaternion(c[0], c[1], c[2], c[3]) : defaultValue;
}

// Failure gives the identity rather than zero, so unusable text means no transformation.
Matrix3 StringConverter::parseMatrix3(const String& val) { return parseMatrix3(val, Matrix3::IDENTITY); }
Matrix3 StringConverter::parseMatrix3(const String& val, const Matrix3& defaultValue) {
    Real c[9];
    if (!components(val, 9, c)) return defaultValue;
    // Elements go to the constructor in the order toString wrote them.
    return Matrix3(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
}

Matrix4 StringConverter::parseMatrix4(const String& val) { return parseMatrix4(val, Matrix4::IDENTITY); }
Matrix4 StringConverter::parseMatrix4(const String& val, const Matrix4& defaultValue) {
    Real c[16];
    if (!components(val, 16, c)) return defaultValue;
    return Matrix4(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12], c[13], c[14],
                   c[15]);
}

ColourValue StringConverter::parseColourValue(const String& val) { return parseColourValue(val, ColourValue::Black); }
// Splits the text itself instead of calling components, because two counts are valid here.
ColourValue StringConverter::parseColourValue(const String& val, const ColourValue& defaultValue) {
    StringVector parts = StringUtil::split(val, "\t\n ");
    if (parts.size() == 4)
        return ColourValue(parseReal(parts[0]), parseReal(parts[1]), parseReal(parts[2]), parseReal(parts[3]));
    // Three parts mean a colour without alpha, which becomes opaque: "1 0 0" gives the same colour
    // as "1 0 0 1".
    if (parts.size() == 3) return ColourValue(parseReal(parts[0]), parseReal(parts[1]), parseReal(parts[2]), 1.0f);
    return defaultValue;
}

} // namespace Zorv
