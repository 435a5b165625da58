#include "ZorvPixelBox.h"

#include "ZorvException.h"

namespace Zorv {

size_t PixelBox::getConsecutiveSize() const {
    return PixelUtil::getMemorySize(getWidth(), getHeight(), getDepth(), format);
}

void* PixelBox::getTopLeftFrontPixelPtr() const {
    const size_t elemBytes = PixelUtil::getNumElemBytes(format);
    return static_cast<uint8*>(data) + (left + top * rowPitch + front * slicePitch) * elemBytes;
}

PixelBox PixelBox::getSubVolume(const Box& def) const {
    if (PixelUtil::isCompressed(format)) {
        if (def.left == left && def.top == top && def.front == front && def.right == right &&
            def.bottom == bottom && def.back == back)
            return *this;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot return subvolume of compressed PixelBuffer",
                    "PixelBox::getSubVolume");
    }
    if (!def.isValid() || !contains(def))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Bounds out of range", "PixelBox::getSubVolume");

    // data is the origin of this box's coordinates, so the new origin is pixel
    // (def.left, def.top, def.front) itself, not its offset from this box's corner.
    const size_t elemBytes = PixelUtil::getNumElemBytes(format);
    PixelBox rval(def.getWidth(), def.getHeight(), def.getDepth(), format);
    rval.rowPitch = rowPitch;
    rval.slicePitch = slicePitch;
    rval.data =
        static_cast<uint8*>(data) + (def.left + def.top * rowPitch + def.front * slicePitch) * elemBytes;
    return rval;
}

} // namespace Zorv
