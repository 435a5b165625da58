// IEEE 754 binary16 conversions used by the half-float pixel formats; private to the library.
#ifndef ZORV_HALFFLOAT_H
#define ZORV_HALFFLOAT_H

#include "ZorvPrerequisites.h"

#include <cstring>

namespace Zorv {
namespace PixelDetail {

/// Single to half precision, truncating the mantissa (no rounding).
inline uint16 floatToHalf(float value) {
    uint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32 sign = (bits >> 16) & 0x8000u;
    const int exponent = int((bits >> 23) & 0xFFu);
    uint32 mantissa = bits & 0x007FFFFFu;

    if (exponent < 102) return 0; // too small even for a half denormal
    if (exponent <= 112) {
        // Half denormal: value = mantissa_h * 2^-24, so the 24-bit significand moves right by
        // 126 - exponent in total (2^-15 -> 0x0200, 2^-24 -> 0x0001).
        mantissa |= 0x00800000u;
        return uint16(sign | (mantissa >> (126 - exponent)));
    }
    if (exponent == 255) {
        if (mantissa == 0) return uint16(sign | 0x7C00u);
        mantissa >>= 13;
        // A NaN must stay a NaN even when its payload lives only in the discarded low bits.
        return uint16(sign | 0x7C00u | (mantissa ? mantissa : 1u));
    }
    if (exponent > 142) return uint16(sign | 0x7C00u); // overflow
    return uint16(sign | (uint32(exponent - 112) << 10) | (mantissa >> 13));
}

/// Half to single precision; exact for every half value.
inline float halfToFloat(uint16 half) {
    const uint32 sign = uint32(half & 0x8000u) << 16;
    int exponent = (half >> 10) & 0x1F;
    uint32 mantissa = half & 0x03FFu;
    uint32 bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Denormal: normalise so the leading bit becomes the hidden bit.
            while (!(mantissa & 0x0400u)) {
                mantissa <<= 1;
                --exponent;
            }
            ++exponent;
            mantissa &= ~0x0400u;
            bits = sign | (uint32(exponent + 112) << 23) | (mantissa << 13);
        }
    } else if (exponent == 31) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | (uint32(exponent + 112) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace PixelDetail
} // namespace Zorv

#endif
