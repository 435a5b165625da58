/*
 * Turns box coordinates into byte addresses, and reads, writes or carves out pixels there. data is
 * the address of coordinate (0, 0, 0), not of the box's own corner, and the pitches count pixels,
 * so a pixel lies (x + y * rowPitch + z * slicePitch) elements past data. Single-pixel access
 * checks the coordinates first and leaves the encoding to PixelUtil.
 */
#include "ZorvPixelBox.h"

#include <string>

#include "ZorvException.h"

namespace Zorv {

// Size of the pixels packed without gaps. The pitches play no part, so a box with padded rows
// spans more memory than this.
size_t PixelBox::getConsecutiveSize() const {
    return PixelUtil::getMemorySize(getWidth(), getHeight(), getDepth(), format);
}

void* PixelBox::getTopLeftFrontPixelPtr() const {
    const size_t elemBytes = PixelUtil::getNumElemBytes(format);
    return static_cast<uint8*>(data) + (left + top * rowPitch + front * slicePitch) * elemBytes;
}

// Returns a view into the same memory, not a copy. A compressed box can only be asked for its full
// extent.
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
    // Rows of the view still lie a full parent row apart, so it needs the parent's pitches rather
    // than its own width.
    rval.rowPitch = rowPitch;
    rval.slicePitch = slicePitch;
    rval.data =
        static_cast<uint8*>(data) + (def.left + def.top * rowPitch + def.front * slicePitch) * elemBytes;
    return rval;
}

namespace {

// right, bottom and back are exclusive: with left 2 and right 4, x may be 2 or 3.
void checkInside(const PixelBox& box, size_t x, size_t y, size_t z, const char* where) {
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom && z >= box.front && z < box.back) return;
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                String(where) + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                    std::to_string(z) + ") lies outside the box (" + std::to_string(box.left) + ", " +
                    std::to_string(box.top) + ", " + std::to_string(box.front) + ") - (" +
                    std::to_string(box.right) + ", " + std::to_string(box.bottom) + ", " +
                    std::to_string(box.back) + ")",
                where);
}

} // namespace

ColourValue PixelBox::getColourAt(size_t x, size_t y, size_t z) const {
    checkInside(*this, x, y, z, "PixelBox::getColourAt");
    const size_t elemBytes = PixelUtil::getNumElemBytes(format);
    ColourValue colour; // opaque white
    PixelUtil::unpackColour(&colour, format,
                            static_cast<const uint8*>(data) + (x + y * rowPitch + z * slicePitch) * elemBytes);
    return colour;
}

void PixelBox::setColourAt(const ColourValue& colour, size_t x, size_t y, size_t z) {
    checkInside(*this, x, y, z, "PixelBox::setColourAt");
    const size_t elemBytes = PixelUtil::getNumElemBytes(format);
    PixelUtil::packColour(colour, format, static_cast<uint8*>(data) + (x + y * rowPitch + z * slicePitch) * elemBytes);
}

} // namespace Zorv
