/**
 * @file ZorvPixelBox.h
 * @brief `Box`, an integer volume, and `PixelBox`, a box of pixels in memory.
 */
#ifndef ZORV_PIXELBOX_H
#define ZORV_PIXELBOX_H

#include "ZorvColourValue.h"
#include "ZorvPixelFormat.h"

namespace Zorv {

/**
 * @brief A volume of pixels with exclusive right, bottom and back edges.
 *
 * The form without front and back has front 0 and back 1 (one slice).
 */
class ZORV_EXPORT Box {
public:
    uint32 left, top, front, right, bottom, back;

    /// An empty box at the origin with one slice.
    Box() : left(0), top(0), front(0), right(0), bottom(0), back(1) {}
    /// A box of one slice (front 0, back 1).
    Box(uint32 l, uint32 t, uint32 r, uint32 b) : left(l), top(t), front(0), right(r), bottom(b), back(1) {}
    Box(uint32 l, uint32 t, uint32 ff, uint32 r, uint32 b, uint32 bb)
        : left(l), top(t), front(ff), right(r), bottom(b), back(bb) {}

    /// Whether `other` lies inside this box on all six sides.
    bool contains(const Box& other) const {
        return other.left >= left && other.top >= top && other.front >= front && other.right <= right &&
               other.bottom <= bottom && other.back <= back;
    }
    /// Whether no edge lies before its opposite edge.
    bool isValid() const { return left <= right && top <= bottom && front <= back; }

    uint32 getWidth() const { return right - left; }
    uint32 getHeight() const { return bottom - top; }
    uint32 getDepth() const { return back - front; }
};

/**
 * @brief A box of pixels in memory the box does not own.
 *
 * Pitches are counted in pixels. Pixel (x, y, z), in the box's own coordinates, lies at
 * `data + (x + y * rowPitch + z * slicePitch) * element bytes`: `data` is the origin of the
 * coordinate system, so a box whose left, top or front is not 0 starts at an offset into `data`.
 */
class ZORV_EXPORT PixelBox : public Box {
public:
    /// Untyped pixel memory, not owned.
    void* data;
    PixelFormat format;
    /// Pixels from one row to the next.
    size_t rowPitch;
    /// Pixels from one slice to the next.
    size_t slicePitch;

    /// An empty box of unknown format without data.
    PixelBox() : data(nullptr), format(PF_UNKNOWN), rowPitch(0), slicePitch(0) {}
    /// A consecutive box over `extents`: row pitch = width, slice pitch = width * height.
    PixelBox(const Box& extents, PixelFormat pixelFormat, void* pixelData = nullptr)
        : Box(extents), data(pixelData), format(pixelFormat) {
        setConsecutive();
    }
    /// A consecutive box (0, 0, 0) - (width, height, depth).
    PixelBox(uint32 width, uint32 height, uint32 depth, PixelFormat pixelFormat, void* pixelData = nullptr)
        : Box(0, 0, 0, width, height, depth), data(pixelData), format(pixelFormat) {
        setConsecutive();
    }

    /// Sets the pitches so that the pixels follow each other without gaps.
    void setConsecutive() {
        rowPitch = getWidth();
        slicePitch = size_t(getWidth()) * getHeight();
    }
    /// Pixels skipped at the end of each row.
    size_t getRowSkip() const { return rowPitch - getWidth(); }
    /// Pixels skipped at the end of each slice.
    size_t getSliceSkip() const { return slicePitch - size_t(getHeight()) * rowPitch; }
    /// Whether the pixels follow each other without gaps (the data may then be copied in one go).
    bool isConsecutive() const { return rowPitch == getWidth() && slicePitch == size_t(getWidth()) * getHeight(); }
    /// Bytes of the box's pixels when laid out consecutively (`PixelUtil::getMemorySize`).
    size_t getConsecutiveSize() const;

    /**
     * @brief The part `def` of this box, as a box starting at (0, 0, 0) over the same memory.
     *
     * The result keeps the format and pitches; its data points at pixel (def.left, def.top, def.front).
     * @throws InvalidParametersException "Cannot return subvolume of compressed PixelBuffer" when
     * the format is compressed and `def` is not the whole box, "Bounds out of range" when this
     * box does not contain `def`.
     */
    PixelBox getSubVolume(const Box& def) const;

    /**
     * @brief The colour of pixel (x, y, z), in the box's coordinates.
     *
     * Unpacked as by `PixelUtil::unpackColour` into a colour that starts opaque white:
     * luminance fills red, green and blue; a format without alpha gives alpha 1.
     * @throws InvalidParametersException when the pixel lies outside the box.
     * @throws UnimplementedException when the format is not accessible.
     */
    ColourValue getColourAt(size_t x, size_t y, size_t z) const;
    /**
     * @brief Writes `colour` into pixel (x, y, z), in the box's coordinates.
     * @throws InvalidParametersException when the pixel lies outside the box.
     * @throws UnimplementedException when the format is not accessible.
     */
    void setColourAt(const ColourValue& colour, size_t x, size_t y, size_t z);

    /// Address of pixel (left, top, front), where the box's pixels begin.
    void* getTopLeftFrontPixelPtr() const;
};

} // namespace Zorv

#endif
