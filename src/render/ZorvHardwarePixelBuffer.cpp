/*
 * Implements the common part of a buffer holding a 1D, 2D or 3D block of pixels, addressed by
 * boxes rather than byte ranges. Locks go either to a shadow copy or to the box version of
 * lockImpl; writing locks on the shadow accumulate a dirty box that _updateFromShadow later
 * uploads. Copies between two buffers lock both sides, then convert or scale the pixels. Requests
 * are validated before locks are taken, and guards release the locks if something throws midway.
 */
#include "ZorvHardwarePixelBuffer.h"

#include <algorithm>
#include <limits>

#include "ZorvException.h"
#include "ZorvImage.h"

namespace Zorv {

namespace {

String boxText(const Box& b) {
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " + std::to_string(b.front) + ") - (" +
           std::to_string(b.right) + ", " + std::to_string(b.bottom) + ", " + std::to_string(b.back) + ")";
}

// The smallest box covering both, which can include pixels that lie in neither: (0, 0, 0) - (4, 4,
// 1) and (8, 8, 0) - (12, 12, 1) give (0, 0, 0) - (12, 12, 1).
Box unionOf(const Box& a, const Box& b) {
    return Box(std::min(a.left, b.left), std::min(a.top, b.top), std::min(a.front, b.front),
               std::max(a.right, b.right), std::max(a.bottom, b.bottom), std::max(a.back, b.back));
}

// Compares sizes and not positions, so a blit to a different place still counts as a plain copy.
bool sameExtents(const Box& a, const Box& b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && a.getDepth() == b.getDepth();
}

// Unlocks a buffer on every exit. The normal path calls `unlock` so that a failing upload of a
// shadow propagates; on the way out of an exception the unlock must not throw a second one.
class UnlockGuard {
public:
    explicit UnlockGuard(HardwareBuffer& buffer) : mBuffer(&buffer) {}
    ~UnlockGuard() {
        if (!mBuffer) return;
        try {
            mBuffer->unlock();
        } catch (...) {
        }
    }
    UnlockGuard(const UnlockGuard&) = delete;
    UnlockGuard& operator=(const UnlockGuard&) = delete;
    void unlock() {
        HardwareBuffer* b = mBuffer;
        // Cleared before the call, so that if unlock throws, the destructor does not unlock the
        // buffer a second time.
        mBuffer = nullptr;
        b->unlock();
    }

private:
    HardwareBuffer* mBuffer;
};

} // namespace

// The pitches are counted in pixels and describe tightly packed rows and slices. Widening width
// before the multiplication matters: 65536 x 65536 would wrap to 0 in 32 bits.
HardwarePixelBuffer::HardwarePixelBuffer(uint32 width, uint32 height, uint32 depth, PixelFormat format, Usage usage,
                                         bool useSystemMemory, bool useShadowBuffer)
    : HardwareBuffer(usage, useSystemMemory, useShadowBuffer), mWidth(width), mHeight(height), mDepth(depth),
      mRowPitch(width), mSlicePitch(size_t(width) * height), mFormat(format) {
    // Sized in whole blocks for compressed formats, whose element size is 0.
    const size_t size = PixelUtil::getMemorySize(width, height, depth, format);
    // The size is computed as size_t and checked before narrowing, because mSizeInBytes has 32
    // bits and lock(offset, length) uses it as its limit.
    if (size > std::numeric_limits<uint32>::max())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "HardwarePixelBuffer: " + std::to_string(width) + " x " + std::to_string(height) + " x " +
                        std::to_string(depth) + " pixels of " + PixelUtil::getFormatName(format) + " need " +
                        std::to_string(size) + " bytes, more than a buffer can hold",
                    "HardwarePixelBuffer::HardwarePixelBuffer");
    mSizeInBytes = static_cast<uint32>(size);
}

HardwarePixelBuffer::~HardwarePixelBuffer() = default;

// The unchecked cast holds as long as mShadowBuffer is only ever given a HardwarePixelBuffer. The
// result is null when there is no shadow.
HardwarePixelBuffer* HardwarePixelBuffer::shadow() const {
    return static_cast<HardwarePixelBuffer*>(mShadowBuffer.get());
}

void HardwarePixelBuffer::checkBox(const Box& box, const char* source) const {
    if (!box.isValid() || !getExtents().contains(box))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": the box " + boxText(box) + " does not lie in the " + std::to_string(mWidth) +
                        " x " + std::to_string(mHeight) + " x " + std::to_string(mDepth) + " buffer",
                    source);
}

// Pixel buffers are locked through the overload taking a Box; this byte version exists to satisfy
// the base interface and always throws.
void* HardwarePixelBuffer::lockImpl(size_t, size_t, LockOptions) {
    ZORV_EXCEPT(Exception::ERR_INTERNAL, "lockImpl(offset,length) is not valid for PixelBuffers and should never be called",
                "HardwarePixelBuffer::lockImpl");
}

// Returns a reference to mCurrentLock, which the next lock of this buffer overwrites. Copy the
// PixelBox if it has to outlive that.
const PixelBox& HardwarePixelBuffer::lock(const Box& lockBox, LockOptions options) {
    if (isLocked())
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "HardwarePixelBuffer::lock: the buffer is already locked",
                    "HardwarePixelBuffer::lock");
    checkBox(lockBox, "HardwarePixelBuffer::lock");
    // With a shadow, the lock is taken on the shadow and mIsLocked of this buffer is left alone.
    // Read-only locks do not touch the dirty state, so they cause no upload.
    if (mUseShadowBuffer && mShadowBuffer) {
        HardwarePixelBuffer* sh = shadow();
        mCurrentLock = sh->lock(lockBox, options);
        if (options != LOCK_READ_ONLY) {
            // While an upload is pending the dirty box grows to cover the new area as well.
            // Otherwise the old box was already uploaded, and starting afresh keeps the next
            // upload small.
            mDirtyBox = mShadowUpdated ? unionOf(mDirtyBox, lockBox) : lockBox;
            mShadowUpdated = true;
        }
    } else {
        mCurrentLock = lockImpl(lockBox, options);
        mIsLocked = true;
    }
    mLockedBox = lockBox;
    return mCurrentLock;
}

void* HardwarePixelBuffer::lock(size_t offset, size_t length, LockOptions options) {
    // A byte range of a surface has no box of its own: only ranges from the start are meaningful.
    if (offset != 0 || length > mSizeInBytes)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "HardwarePixelBuffer::lock: a pixel buffer locks whole, from offset 0 and at most " +
                        std::to_string(mSizeInBytes) + " bytes; got offset " + std::to_string(offset) +
                        " and length " + std::to_string(length),
                    "HardwarePixelBuffer::lock");
    // The whole surface is locked even if length is smaller, so with a shadow and a writing lock
    // all of it becomes dirty.
    return lock(getExtents(), options).data;
}

void HardwarePixelBuffer::readData(size_t, size_t, void*) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Reading a byte range is not implemented. Use blitToMemory.",
                "HardwarePixelBuffer::readData");
}

void HardwarePixelBuffer::writeData(size_t, size_t, const void*, bool) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Writing a byte range is not implemented. Use blitFromMemory.",
                "HardwarePixelBuffer::writeData");
}

void HardwarePixelBuffer::_updateFromShadow() {
    // When updates are suppressed, mShadowUpdated stays set and the dirty box is kept, so the
    // changes are uploaded by a later call.
    if (!mUseShadowBuffer || !mShadowBuffer || !mShadowUpdated || mSuppressHardwareUpdate) return;
    HardwarePixelBuffer* sh = shadow();
    const PixelBox src = sh->lock(mDirtyBox, LOCK_READ_ONLY);
    UnlockGuard unlockShadow(*sh);
    blitFromMemory(src, mDirtyBox);
    // Reached only once the upload has succeeded. If blitFromMemory throws, the flag and the dirty
    // box survive and the next call tries again.
    mShadowUpdated = false;
    unlockShadow.unlock();
}

void HardwarePixelBuffer::blit(const HardwarePixelBufferSharedPtr& src, const Box& srcBox, const Box& dstBox) {
    if (src.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "HardwarePixelBuffer::blit: no source buffer",
                    "HardwarePixelBuffer::blit");
    if (isLocked() || src->isLocked())
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Source and destination buffer may not be locked!",
                    "HardwarePixelBuffer::blit");
    // Both locks are returned as references to a buffer's own mCurrentLock, so source and
    // destination have to be distinct objects for the two boxes to coexist.
    if (src.get() == this)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Source must not be the same object",
                    "HardwarePixelBuffer::blit");
    // Everything that can be refused is refused before the first lock.
    src->checkBox(srcBox, "HardwarePixelBuffer::blit");
    checkBox(dstBox, "HardwarePixelBuffer::blit");
    const bool scaling = !sameExtents(srcBox, dstBox);
    const bool srcCompressed = PixelUtil::isCompressed(src->getFormat());
    const bool dstCompressed = PixelUtil::isCompressed(mFormat);
    if (scaling && (srcCompressed || dstCompressed))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "HardwarePixelBuffer::blit: cannot scale " + PixelUtil::getFormatName(src->getFormat()) +
                        " into " + PixelUtil::getFormatName(mFormat) + " (" + boxText(srcBox) + " onto " +
                        boxText(dstBox) + "): compressed pixels can only be copied at equal extents",
                    "HardwarePixelBuffer::blit");
    // Equal extents are guaranteed here for compressed data, so what remains is a copy between
    // identical formats.
    if ((srcCompressed || dstCompressed) && src->getFormat() != mFormat)
        ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "This method can not be used to compress or decompress images",
                    "HardwarePixelBuffer::blit");

    const PixelBox& srcLock = src->lock(srcBox, LOCK_READ_ONLY);
    UnlockGuard unlockSource(*src);
    // If the copy replaces every pixel, the old contents may be discarded. A partial box uses a
    // normal lock so that the pixels around it are preserved.
    const bool whole = dstBox.left == 0 && dstBox.top == 0 && dstBox.front == 0 && dstBox.right == mWidth &&
                       dstBox.bottom == mHeight && dstBox.back == mDepth;
    const PixelBox& dstLock = lock(dstBox, whole ? LOCK_DISCARD : LOCK_NORMAL);
    UnlockGuard unlockDestination(*this);
    if (scaling)
        Image::scale(srcLock, dstLock, Image::FILTER_BILINEAR);
    else
        PixelUtil::bulkPixelConversion(srcLock, dstLock);
    // The destination is released first. Should that throw, the source guard is still armed and
    // unlocks the source while the exception passes.
    unlockDestination.unlock();
    unlockSource.unlock();
}

// Copies the full source onto the full destination, scaling when their extents differ. The null
// check has to come first because getExtents() is called through src.
void HardwarePixelBuffer::blit(const HardwarePixelBufferSharedPtr& src) {
    if (src.isNull())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "HardwarePixelBuffer::blit: no source buffer",
                    "HardwarePixelBuffer::blit");
    blit(src, src->getExtents(), getExtents());
}

RenderTexture* HardwarePixelBuffer::getRenderTarget(size_t) {
    ZORV_EXCEPT(Exception::ERR_NOT_IMPLEMENTED, "Not yet implemented for this rendersystem.",
                "HardwarePixelBuffer::getRenderTarget");
}

void HardwarePixelBuffer::_clearSliceRTT(size_t) {}

} // namespace Zorv
