// Colour packing for the particle and billboard vertex loops.
#ifndef ZORV_PACKEDCOLOUR_H
#define ZORV_PACKEDCOLOUR_H

#include "ZorvColourValue.h"
#include "ZorvVertexDeclaration.h"

namespace Zorv {

/// The render system's packed colour layout, or ABGR without one; asked once per fill.
VertexElementType currentColourVertexType();

inline uint32 packedColourChannel(Real v) {
    const Real c = v > Real(1) ? Real(1) : (v >= Real(0) ? v : Real(0));
    return static_cast<uint32>(c * Real(255));
}

/// The colour in `type`'s layout (ARGB or ABGR), without a call into the render system.
inline uint32 packColour(const ColourValue& c, VertexElementType type) {
    const uint32 r = packedColourChannel(c.r), g = packedColourChannel(c.g), b = packedColourChannel(c.b),
                 a = packedColourChannel(c.a);
    return type == VET_COLOUR_ARGB ? (a << 24) | (r << 16) | (g << 8) | b : (a << 24) | (b << 16) | (g << 8) | r;
}

} // namespace Zorv

#endif
