/**
 * @file ZorvHardwarePixelBuffer.h
 * @brief One surface of a texture (a face at a mip level): box locks, blits between surfaces,
 * uploads from and downloads to memory.
 */
#ifndef ZORV_HARDWAREPIXELBUFFER_H
#define ZORV_HARDWAREPIXELBUFFER_H

#include "ZorvHardwareBuffer.h"
#include "ZorvPixelBox.h"
#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

class HardwarePixelBuffer;
class RenderTexture;
typedef SharedPtr<HardwarePixelBuffer> HardwarePixelBufferSharedPtr;

/**
 * @brief A surface of width x height x depth pixels in one format, owned by a render system.
 *
 * Pixel buffers are reached through boxes, never through byte ranges: `readData` and `writeData`
 * throw `UnimplementedException`, and the byte-range lock accepts only ranges that start at 0
 * (it locks the whole buffer). The render system supplies `lockImpl(box, options)`,
 * `unlockImpl`, `blitFromMemory` and `blitToMemory`, and, for render-target textures,
 * `getRenderTarget`.
 *
 * With a shadow buffer, the render system creates `mShadowBuffer` as a `HardwarePixelBuffer` of
 * the same extents and format; locks then go to the shadow, and unlocking a written shadow
 * uploads the written boxes with `blitFromMemory`.
 */
class ZORV_EXPORT HardwarePixelBuffer : public HardwareBuffer {
protected:
    /// Never valid for pixel buffers: throws `InternalErrorException`.
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    /// The render system's lock of a box; the box is already checked against the extents.
    virtual PixelBox lockImpl(const Box& lockBox, LockOptions options) = 0;

public:
    /**
     * @brief Sets the extents and the size (`PixelUtil::getMemorySize`, so compressed surfaces
     * are sized in whole blocks).
     * @throws InvalidParametersException when the size does not fit 32 bits or the extents are
     * not valid for a compressed format.
     */
    HardwarePixelBuffer(uint32 width, uint32 height, uint32 depth, PixelFormat format, Usage usage,
                        bool useSystemMemory, bool useShadowBuffer);
    ~HardwarePixelBuffer() override;

    using HardwareBuffer::lock;
    /**
     * @brief Locks a box and returns the pixels of that box (its data points at the box's first
     * pixel, with the buffer's pitches).
     * @throws InvalidStateException when the buffer or its shadow is already locked.
     * @throws InvalidParametersException when the box is inverted or reaches past the extents.
     */
    virtual const PixelBox& lock(const Box& lockBox, LockOptions options);
    /**
     * @brief Locks the whole buffer and returns its first byte.
     * @throws InvalidParametersException unless offset is 0 and offset + length fits the size:
     * a byte range inside a surface cannot be locked on its own.
     */
    void* lock(size_t offset, size_t length, LockOptions options) override;

    /// Throws `UnimplementedException` "Reading a byte range is not implemented. Use blitToMemory."
    void readData(size_t offset, size_t length, void* dest) override;
    /// Throws `UnimplementedException` "Writing a byte range is not implemented. Use blitFromMemory."
    void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) override;

    /**
     * @brief Copies a box of another pixel buffer into a box of this one, converting the format,
     * and scaling bilinearly when the boxes' extents differ.
     *
     * Both buffers are unlocked again on every exit, also when the conversion or a lock throws.
     * @throws InternalErrorException "Source and destination buffer may not be locked!" when either
     * buffer (or its shadow) is locked.
     * @throws InvalidParametersException "Source must not be the same object" when `src` is this
     * buffer; also when a box lies outside its buffer, or scaling would involve a compressed format.
     * @throws UnimplementedException when exactly one side is compressed, or both are and differ.
     */
    virtual void blit(const HardwarePixelBufferSharedPtr& src, const Box& srcBox, const Box& dstBox);
    /// Blits the whole of `src` onto the whole of this buffer.
    void blit(const HardwarePixelBufferSharedPtr& src);

    /**
     * @brief Uploads pixels from memory into a box, converting (and scaling when the extents
     * differ) as needed. Supplied by the render system.
     */
    virtual void blitFromMemory(const PixelBox& src, const Box& dstBox) = 0;
    /// Uploads into the whole buffer.
    void blitFromMemory(const PixelBox& src) { blitFromMemory(src, getExtents()); }
    /// Downloads a box into memory, converting (and scaling) as needed. Supplied by the render system.
    virtual void blitToMemory(const Box& srcBox, const PixelBox& dst) = 0;
    /// Downloads the whole buffer.
    void blitToMemory(const PixelBox& dst) { blitToMemory(getExtents(), dst); }

    /**
     * @brief The render target of one slice of a render-target texture.
     * @throws UnimplementedException "Not yet implemented for this rendersystem." unless the render
     * system supplies it.
     */
    virtual RenderTexture* getRenderTarget(size_t zoffset = 0);
    /// A render texture of slice `zoffset` is being destroyed: forget it. Does nothing by default.
    virtual void _clearSliceRTT(size_t zoffset);

    /// Uploads the written boxes of the shadow, unless nothing was written or uploads are suppressed.
    void _updateFromShadow() override;

    /// The pixels of the current (or last) lock.
    const PixelBox& getCurrentLock() const { return mCurrentLock; }
    uint32 getWidth() const { return mWidth; }
    uint32 getHeight() const { return mHeight; }
    uint32 getDepth() const { return mDepth; }
    PixelFormat getFormat() const { return mFormat; }
    /// The whole buffer: (0, 0, 0) to (width, height, depth).
    Box getExtents() const { return Box(0, 0, 0, mWidth, mHeight, mDepth); }

protected:
    /// The shadow as a pixel buffer (null without one).
    HardwarePixelBuffer* shadow() const;
    /// Throws `InvalidParametersException` from `source` unless `box` is valid and inside the extents.
    void checkBox(const Box& box, const char* source) const;

    uint32 mWidth;
    uint32 mHeight;
    uint32 mDepth;
    /// Pixels between the starts of two rows (= width) and two slices (= width x height).
    size_t mRowPitch;
    size_t mSlicePitch;
    PixelFormat mFormat;
    PixelBox mCurrentLock;
    Box mLockedBox;
    /// Union of the boxes written into the shadow since the last upload.
    Box mDirtyBox;
};

} // namespace Zorv

#endif
