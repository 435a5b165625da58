/*
 * Converts colours between four floating-point channels, packed 32-bit integers and hue,
 * saturation and brightness. The eight packing methods differ only in byte order and share toByte
 * and fromByte. The HSB pair works on red, green and blue and leaves alpha alone.
 */
#include "ZorvColourValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zorv {

const ColourValue ColourValue::ZERO(0, 0, 0, 0);
const ColourValue ColourValue::Black(0, 0, 0);
const ColourValue ColourValue::White(1, 1, 1);
const ColourValue ColourValue::Red(1, 0, 0);
const ColourValue ColourValue::Green(0, 1, 0);
const ColourValue ColourValue::Blue(0, 0, 1);

namespace {

// Out-of-range channels are clamped first: truncating 1.2·255 to a byte would wrap around.
uint32 toByte(Real v) {
    // A NaN fails both comparisons and becomes 0. The product is truncated, not rounded: 0.5 gives
    // 127.5 and is stored as 127.
    Real c = v > Real(1) ? Real(1) : (v >= Real(0) ? v : Real(0));
    return static_cast<uint32>(static_cast<uint8>(c * Real(255)));
}

Real fromByte(uint32 packed, int shift) { return Real((packed >> shift) & 0xFF) / Real(255); }

} // namespace

RGBA ColourValue::getAsRGBA() const { return (toByte(r) << 24) | (toByte(g) << 16) | (toByte(b) << 8) | toByte(a); }

ARGB ColourValue::getAsARGB() const { return (toByte(a) << 24) | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b); }

BGRA ColourValue::getAsBGRA() const { return (toByte(b) << 24) | (toByte(g) << 16) | (toByte(r) << 8) | toByte(a); }

ABGR ColourValue::getAsABGR() const { return (toByte(a) << 24) | (toByte(b) << 16) | (toByte(g) << 8) | toByte(r); }

void ColourValue::setAsRGBA(const RGBA val) {
    r = fromByte(val, 24);
    g = fromByte(val, 16);
    b = fromByte(val, 8);
    a = fromByte(val, 0);
}

void ColourValue::setAsARGB(const ARGB val) {
    a = fromByte(val, 24);
    r = fromByte(val, 16);
    g = fromByte(val, 8);
    b = fromByte(val, 0);
}

void ColourValue::setAsBGRA(const BGRA val) {
    b = fromByte(val, 24);
    g = fromByte(val, 16);
    r = fromByte(val, 8);
    a = fromByte(val, 0);
}

void ColourValue::setAsABGR(const ABGR val) {
    a = fromByte(val, 24);
    b = fromByte(val, 16);
    g = fromByte(val, 8);
    r = fromByte(val, 0);
}

void ColourValue::setHSB(Real hue, Real saturation, Real brightness) {
    // The fractional part, taken upward for negative hues; a non-finite hue means red.
    hue = std::isfinite(hue) ? hue - std::floor(hue) : Real(0);
    saturation = clampUnit(saturation);
    brightness = clampUnit(brightness);

    if (brightness == 0) {
        r = g = b = 0;
        return;
    }
    if (saturation == 0) {
        r = g = b = brightness;
        return;
    }

    Real hueDomain = hue * Real(6);
    // A tiny negative hue can round up to exactly 1 when its floor is subtracted, giving 6 here;
    // that is red again, so it wraps to sector 0.
    if (hueDomain >= Real(6)) hueDomain = 0;
    unsigned short domain = static_cast<unsigned short>(hueDomain);
    // Each sixth of the colour circle has one channel at full brightness, one at the floor f1, and
    // one falling (f2) or rising (f3) between them. Hue 0.25 with full saturation and brightness
    // gives 1.5, so sector 1 with f1 = 0 and f2 = 0.5: the colour (0.5, 1, 0).
    Real f1 = brightness * (1 - saturation);
    Real f2 = brightness * (1 - saturation * (hueDomain - domain));
    Real f3 = brightness * (1 - saturation * (1 - (hueDomain - domain)));
    switch (domain) {
    case 0:
        r = brightness, g = f3, b = f1;
        break;
    case 1:
        r = f2, g = brightness, b = f1;
        break;
    case 2:
        r = f1, g = brightness, b = f3;
        break;
    case 3:
        r = f1, g = f2, b = brightness;
        break;
    case 4:
        r = f3, g = f1, b = brightness;
        break;
    default:
        r = brightness, g = f1, b = f2;
        break;
    }
}

// Any of the three pointers may be null. Brightness is written before the grey exit, so it is set
// on both paths.
void ColourValue::getHSB(Real* hue, Real* saturation, Real* brightness) const {
    Real vMin = std::min(r, std::min(g, b));
    Real vMax = std::max(r, std::max(g, b));
    Real delta = vMax - vMin;
    if (brightness) *brightness = vMax;

    if (std::fabs(delta) <= Real(1e-6)) {
        // Grey: hue and saturation mean nothing.
        if (hue) *hue = 0;
        if (saturation) *saturation = 0;
        return;
    }
    if (saturation) *saturation = delta / vMax;

    // The halves cancel when two of these are subtracted, leaving a channel difference over
    // 6·delta as the offset from the strongest channel's hue. For (0.5, 1, 0) green wins: 1/3 +
    // 0.5833 - 0.6667 = 0.25.
    Real deltaR = (((vMax - r) / 6) + (delta / 2)) / delta;
    Real deltaG = (((vMax - g) / 6) + (delta / 2)) / delta;
    Real deltaB = (((vMax - b) / 6) + (delta / 2)) / delta;
    const Real eps = std::numeric_limits<Real>::epsilon();
    Real h;
    if (std::fabs(r - vMax) <= eps)
        h = deltaB - deltaG;
    else if (std::fabs(g - vMax) <= eps)
        h = Real(1) / 3 + deltaR - deltaB;
    else
        h = Real(2) / 3 + deltaG - deltaR;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083 and wraps to 0.917.
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (hue) *hue = h;
}

} // namespace Zorv
