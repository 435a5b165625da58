/**
 * @file ZorvColourValue.h
 * @brief Floating-point RGBA colour and its packed 32-bit forms.
 */
#ifndef ZORV_COLOURVALUE_H
#define ZORV_COLOURVALUE_H

#include "ZorvPrerequisites.h"

#include <cstddef>
#include <ostream>

namespace Zorv {

/// Packed colours; the name gives the channel order from the most significant byte.
typedef uint32 RGBA;
typedef uint32 ARGB;
typedef uint32 ABGR;
typedef uint32 BGRA;

/**
 * @brief A colour of four floats r, g, b, a, nominally in [0, 1]; opaque white by default.
 *
 * Packing clamps each channel to [0, 1] and truncates value·255 to a byte; unpacking gives
 * byte ÷ 255.
 */
class ZORV_EXPORT ColourValue {
public:
    Real r = 1, g = 1, b = 1, a = 1;

    constexpr ColourValue() = default;
    constexpr ColourValue(Real red, Real green, Real blue, Real alpha = 1) : r(red), g(green), b(blue), a(alpha) {}

    bool operator==(const ColourValue& rhs) const { return r == rhs.r && g == rhs.g && b == rhs.b && a == rhs.a; }
    bool operator!=(const ColourValue& rhs) const { return !(*this == rhs); }

    /// r in bits 31–24, then g, b, a.
    RGBA getAsRGBA() const;
    /// a in bits 31–24, then r, g, b.
    ARGB getAsARGB() const;
    /// b in bits 31–24, then g, r, a.
    BGRA getAsBGRA() const;
    /// a in bits 31–24, then b, g, r.
    ABGR getAsABGR() const;
    void setAsRGBA(const RGBA val);
    void setAsARGB(const ARGB val);
    void setAsBGRA(const BGRA val);
    void setAsABGR(const ABGR val);

    /// Clamps every channel to [0, 1].
    void saturate() {
        r = clampUnit(r);
        g = clampUnit(g);
        b = clampUnit(b);
        a = clampUnit(a);
    }
    ColourValue saturateCopy() const {
        ColourValue ret = *this;
        ret.saturate();
        return ret;
    }

    Real operator[](size_t i) const { return (&r)[i]; }
    Real& operator[](size_t i) { return (&r)[i]; }
    Real* ptr() { return &r; }
    const Real* ptr() const { return &r; }

    ColourValue operator+(const ColourValue& c) const { return ColourValue(r + c.r, g + c.g, b + c.b, a + c.a); }
    ColourValue operator-(const ColourValue& c) const { return ColourValue(r - c.r, g - c.g, b - c.b, a - c.a); }
    ColourValue operator*(Real f) const { return ColourValue(r * f, g * f, b * f, a * f); }
    ColourValue operator*(const ColourValue& c) const { return ColourValue(r * c.r, g * c.g, b * c.b, a * c.a); }
    ColourValue operator/(const ColourValue& c) const { return ColourValue(r / c.r, g / c.g, b / c.b, a / c.a); }
    ColourValue operator/(Real f) const {
        Real inv = Real(1) / f;
        return ColourValue(r * inv, g * inv, b * inv, a * inv);
    }
    friend ColourValue operator*(Real f, const ColourValue& c) { return ColourValue(f * c.r, f * c.g, f * c.b, f * c.a); }

    ColourValue& operator+=(const ColourValue& c) {
        r += c.r;
        g += c.g;
        b += c.b;
        a += c.a;
        return *this;
    }
    ColourValue& operator-=(const ColourValue& c) {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        a -= c.a;
        return *this;
    }
    ColourValue& operator*=(Real f) {
        r *= f;
        g *= f;
        b *= f;
        a *= f;
        return *this;
    }
    ColourValue& operator/=(Real f) {
        Real inv = Real(1) / f;
        r *= inv;
        g *= inv;
        b *= inv;
        a *= inv;
        return *this;
    }

    /**
     * @brief Sets r, g, b from hue, saturation and brightness; alpha is unchanged.
     *
     * The hue wraps into [0, 1]; saturation and brightness are clamped to [0, 1].
     */
    void setHSB(Real hue, Real saturation, Real brightness);
    /// Hue, saturation and brightness of r, g, b, each in [0, 1]; any pointer may be null.
    void getHSB(Real* hue, Real* saturation, Real* brightness) const;

    static const ColourValue ZERO;
    static const ColourValue Black;
    static const ColourValue White;
    static const ColourValue Red;
    static const ColourValue Green;
    static const ColourValue Blue;

    friend std::ostream& operator<<(std::ostream& o, const ColourValue& c) {
        return o << "ColourValue(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    }

private:
    // NaN goes to 0 so that packing never sees it.
    static Real clampUnit(Real v) { return v > Real(1) ? Real(1) : (v >= Real(0) ? v : Real(0)); }
};

} // namespace Zorv

#endif
