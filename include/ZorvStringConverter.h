/**
 * @file ZorvStringConverter.h
 * @brief The one text form of numbers and other values used by scripts, configuration files and parameters.
 */
#ifndef ZORV_STRINGCONVERTER_H
#define ZORV_STRINGCONVERTER_H

#include "ZorvPrerequisites.h"

#include <ios>

namespace Zorv {

class ColourValue;
class Matrix3;
class Matrix4;
class Quaternion;
class Vector2;
class Vector3;
class Vector4;

/**
 * @brief Converts values to and from their text form.
 *
 * Numbers are always written and read in the classic "C" form (a dot as the decimal point, no digit
 * grouping), whatever locale the application has set, so that files written on one machine read the
 * same on every other. The parsers never throw: they fall back to the caller's default as documented
 * on each.
 */
class ZORV_EXPORT StringConverter {
public:
    /**
     * @brief Writes a Real in the general format: 1 as "1", 0.5 as "0.5", one third as "0.333333".
     * @param precision significant digits
     * @param width minimum width, padded with `fill`
     * @param flags stream format flags such as std::ios::fixed or std::ios::left
     */
    static String toString(Real val, unsigned short precision = 6, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    /// Writes a decimal integer padded to `width` with `fill`.
    static String toString(int val, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    /// @copydoc toString(int,unsigned short,char,std::ios::fmtflags)
    static String toString(unsigned int val, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    /// @copydoc toString(int,unsigned short,char,std::ios::fmtflags)
    static String toString(long val, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    /// @copydoc toString(int,unsigned short,char,std::ios::fmtflags)
    static String toString(unsigned long val, unsigned short width = 0, char fill = ' ',
                           std::ios::fmtflags flags = std::ios::fmtflags(0));
    /// "true" / "false", or "yes" / "no" when `yesNo` is set.
    static String toString(bool val, bool yesNo = false);
    /// The strings joined by single blanks.
    static String toString(const StringVector& val);

    /// "x y"
    static String toString(const Vector2& val);
    /// "x y z"
    static String toString(const Vector3& val);
    /// "x y z w"
    static String toString(const Vector4& val);
    /// "w x y z"
    static String toString(const Quaternion& val);
    /// "r g b a"
    static String toString(const ColourValue& val);
    /// The nine elements, row after row.
    static String toString(const Matrix3& val);
    /// The sixteen elements, row after row.
    static String toString(const Matrix4& val);

    /**
     * @brief Reads a Real the way a formatted stream extraction does.
     *
     * Leading white space is skipped and reading stops at the first character that cannot continue the
     * number; anything after it is ignored ("12abc" gives 12). Empty or all-white-space text gives
     * `defaultValue`; text that does not start with a number gives 0. Values beyond the range of Real
     * give the largest (or most negative) finite Real.
     */
    static Real parseReal(const String& val, Real defaultValue = 0);
    /**
     * @brief Reads a decimal int with the rules of `parseReal`.
     *
     * A value too large gives the type's maximum, one too small its minimum.
     */
    static int parseInt(const String& val, int defaultValue = 0);
    /**
     * @brief Reads a decimal unsigned int with the rules of `parseReal`.
     *
     * As with stream extraction, a leading minus negates the value modulo 2^32 ("-1" gives the maximum);
     * a magnitude too large gives the maximum.
     */
    static unsigned int parseUnsignedInt(const String& val, unsigned int defaultValue = 0);
    /// @copydoc parseInt
    static long parseLong(const String& val, long defaultValue = 0);
    /// @copydoc parseUnsignedInt
    static unsigned long parseUnsignedLong(const String& val, unsigned long defaultValue = 0);
    /**
     * @brief True for text starting with "true", "yes" or "1", false for "false", "no" or "0".
     *
     * The comparison ignores case; any other text gives `defaultValue`.
     */
    static bool parseBool(const String& val, bool defaultValue = false);
    /// Splits on tab, newline and blank.
    static StringVector parseStringVector(const String& val);

    /**
     * @brief Math types from blank-separated components; a wrong component count gives the default.
     *
     * The one-argument forms default to zero (identity for the quaternion and matrices,
     * black for the colour). A colour takes "r g b a" or "r g b" (alpha 1).
     */
    static Vector2 parseVector2(const String& val);
    static Vector2 parseVector2(const String& val, const Vector2& defaultValue);
    static Vector3 parseVector3(const String& val);
    static Vector3 parseVector3(const String& val, const Vector3& defaultValue);
    static Vector4 parseVector4(const String& val);
    static Vector4 parseVector4(const String& val, const Vector4& defaultValue);
    /// Order "w x y z".
    static Quaternion parseQuaternion(const String& val);
    static Quaternion parseQuaternion(const String& val, const Quaternion& defaultValue);
    static Matrix3 parseMatrix3(const String& val);
    static Matrix3 parseMatrix3(const String& val, const Matrix3& defaultValue);
    static Matrix4 parseMatrix4(const String& val);
    static Matrix4 parseMatrix4(const String& val, const Matrix4& defaultValue);
    static ColourValue parseColourValue(const String& val);
    static ColourValue parseColourValue(const String& val, const ColourValue& defaultValue);
    /**
     * @brief Whether the whole text reads as a Real.
     *
     * Leading white space is allowed, anything after the number (also white space) is not; a value
     * outside the range of Real is not a number.
     */
    static bool isNumber(const String& val);
};

} // namespace Zorv

#endif
