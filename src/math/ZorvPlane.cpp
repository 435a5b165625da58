/*
 * Classifies a box against a plane; null and infinite boxes are answered before centre and
 * half-size are read.
 */
#include "ZorvPlane.h"

#include "ZorvAxisAlignedBox.h"

namespace Zorv {

Plane::Side Plane::getSide(const AxisAlignedBox& box) const {
    if (box.isNull()) return NO_SIDE;
    if (box.isInfinite()) return BOTH_SIDE;
    return getSide(box.getCenter(), box.getHalfSize());
}

} // namespace Zorv
