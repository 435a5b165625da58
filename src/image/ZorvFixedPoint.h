// The fixed-point rules shared by packing, unpacking and the conversion loops; private to the library.
#ifndef ZORV_FIXEDPOINT_H
#define ZORV_FIXEDPOINT_H

#include "ZorvPrerequisites.h"

namespace Zorv {
namespace PixelDetail {

/// Float to an n-bit fixed-point value: [0, 1] maps to [0, 2^n - 1]; NaN gives 0.
inline uint32 floatToFixed(float value, unsigned bits) {
    if (!(value > 0.0f)) return 0; // also catches NaN, whose integer conversion is undefined
    if (value >= 1.0f) return (1u << bits) - 1;
    return uint32(value * float(1u << bits));
}

inline float fixedToFloat(uint32 value, unsigned bits) {
    return bits ? float(value) / float((1u << bits) - 1) : 0.0f;
}

inline uint32 fixed8ToN(uint32 value, unsigned bits) {
    if (bits < 8) return value >> (8 - bits);
    if (bits == 8) return value;
    if (value == 0) return 0;
    if (value == 255) return (1u << bits) - 1;
    return (value << bits) / 255;
}

inline uint32 fixedNTo8(uint32 value, unsigned bits) {
    if (bits > 8) return value >> (bits - 8);
    if (bits == 8) return value;
    if (value == 0) return 0;
    const uint32 max = (1u << bits) - 1;
    if (value == max) return 255;
    return (value * 256) / max;
}

} // namespace PixelDetail
} // namespace Zorv

#endif
