/*
 * Holds the locking, shadow and upload logic that concrete buffers share. lock() hands out shadow
 * memory when there is a shadow and records the range to be uploaded; unlock() then copies that
 * range to the device through lockImpl() and unlockImpl(). While updates are suppressed the range
 * keeps growing, and lifting the suppression sends it. copyData() reads under a lock on the source
 * and writes through the destination's writeData().
 */
#include "ZorvHardwareBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ZorvException.h"

namespace Zorv {

namespace {
// Uploads land in memory the caller will not read back soon (device memory is usually mapped
// write-combined), so large ones use streaming stores: they skip the read-for-ownership and
// leave the caller's working set in the cache.
void uploadCopy(void* dst, const void* src, size_t n) {
#if defined(__SSE2__)
    constexpr size_t kStreamingThreshold = 256 * 1024;
    if (n >= kStreamingThreshold) {
        auto* d = static_cast<unsigned char*>(dst);
        auto* s = static_cast<const unsigned char*>(src);
        // Bytes needed to bring the destination to a 16-byte boundary, which _mm_stream_si128
        // requires. An address ending in 5 gives 11; an aligned one gives 16 & 15 = 0.
        const size_t head = (16 - (reinterpret_cast<std::uintptr_t>(d) & 15)) & 15;
        std::memcpy(d, s, head);
        d += head;
        s += head;
        n -= head;
        // Only the destination was aligned, so the source is read with unaligned loads. At most 63
        // bytes remain for the memcpy after the loop.
        for (; n >= 64; n -= 64, d += 64, s += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 48), e);
        }
        // Streaming stores are weakly ordered; the fence makes them visible before any later
        // store, such as one that tells the device the data is ready.
        _mm_sfence();
        std::memcpy(d, s, n);
        return;
    }
#endif
    std::memcpy(dst, src, n);
}
} // namespace

HardwareBuffer::HardwareBuffer(Usage usage, bool systemMemory, bool useShadowBuffer)
    : mUsage(usage), mSystemMemory(systemMemory), mUseShadowBuffer(useShadowBuffer) {
    // Reads are served by the shadow, so the device copy is never read back.
    if (useShadowBuffer) {
        if (usage == USAGE_DYNAMIC)
            mUsage = USAGE_DYNAMIC_WRITE_ONLY;
        else if (usage == USAGE_STATIC)
            mUsage = USAGE_STATIC_WRITE_ONLY;
    }
}

HardwareBuffer::~HardwareBuffer() = default;

// Comparing length with the space left avoids the sum offset + length, which could wrap. For 100
// bytes, offset 40 accepts length 60 but not 61, and offset 100 accepts only length 0.
void HardwareBuffer::checkRange(size_t offset, size_t length, const char* source) const {
    if (offset > mSizeInBytes || length > mSizeInBytes - offset)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": range at offset " + std::to_string(offset) + " of length " +
                        std::to_string(length) + " exceeds the buffer size of " + std::to_string(mSizeInBytes) +
                        " bytes",
                    source);
}

// Dividing the limit avoids overflow in the product. For 134217728 elements the quotient is 31, so
// 32-byte elements are refused, as they would need 4294967296 bytes. A count of zero gives size 0.
uint32 HardwareBuffer::checkedSize(uint64 elementSize, uint64 count, const char* source) {
    const uint64 limit = std::numeric_limits<uint32>::max();
    if (count != 0 && elementSize > limit / count)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": " + std::to_string(count) + " elements of " + std::to_string(elementSize) +
                        " bytes exceed the largest buffer size of " + std::to_string(limit) + " bytes",
                    source);
    return static_cast<uint32>(elementSize * count);
}

// A lock served by the shadow is recorded on the shadow and not in mIsLocked, so both must be
// asked.
bool HardwareBuffer::isLocked() const { return mIsLocked || (mShadowBuffer && mShadowBuffer->isLocked()); }

void* HardwareBuffer::lock(size_t offset, size_t length, LockOptions options) {
    if (isLocked())
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "HardwareBuffer::lock: the buffer is already locked",
                    "HardwareBuffer::lock");
    checkRange(offset, length, "HardwareBuffer::lock");
    void* ret;
    if (mUseShadowBuffer && mShadowBuffer) {
        ret = mShadowBuffer->lock(offset, length, options);
        // The range is marked when the lock is taken, as there is no way to see which bytes the
        // caller writes.
        if (options != LOCK_READ_ONLY) {
            // Grow the pending upload to cover this range as well, so that writes made while
            // uploads are suppressed are not lost when the next one lands.
            const uint32 start = static_cast<uint32>(offset), end = static_cast<uint32>(offset + length);
            // Pending bytes 0 to 64 joined with 128 to 192 become 0 to 192. Sending the gap does
            // no harm, because the shadow holds its current contents.
            if (mShadowUpdated) {
                mDirtyStart = std::min(mDirtyStart, start);
                mDirtyEnd = std::max(mDirtyEnd, end);
            } else {
                mDirtyStart = start;
                mDirtyEnd = end;
            }
            mShadowUpdated = true;
        }
    } else {
        ret = lockImpl(offset, length, options);
        mIsLocked = true;
    }
    mLockStart = static_cast<uint32>(offset);
    mLockSize = static_cast<uint32>(length);
    return ret;
}

// The shadow is unlocked before its changes are sent. Calling this on an unlocked buffer does
// nothing.
void HardwareBuffer::unlock() {
    if (mShadowBuffer && mShadowBuffer->isLocked()) {
        mShadowBuffer->unlock();
        _updateFromShadow();
    } else if (mIsLocked) {
        unlockImpl();
        mIsLocked = false;
    }
}

void HardwareBuffer::_updateFromShadow() {
    // When suppressed, mShadowUpdated and the dirty range stay set, so the upload is only
    // postponed.
    if (!mUseShadowBuffer || !mShadowBuffer || !mShadowUpdated || mSuppressHardwareUpdate) return;
    const size_t start = mDirtyStart, length = mDirtyEnd - mDirtyStart;
    // lockImpl() is used on both sides so that neither buffer is marked as locked during the
    // transfer.
    const void* src = mShadowBuffer->lockImpl(start, length, LOCK_READ_ONLY);
    // Discarding is allowed only if the upload replaces the whole buffer; otherwise the bytes
    // outside the range would be lost.
    const LockOptions options = (start == 0 && length == mSizeInBytes) ? LOCK_DISCARD : LOCK_NORMAL;
    void* dst;
    try {
        dst = lockImpl(start, length, options);
    } catch (...) {
        // The dirty range is left as it was, so a later call can try the upload again.
        mShadowBuffer->unlockImpl();
        throw;
    }
    if (length) uploadCopy(dst, src, length);
    unlockImpl();
    mShadowBuffer->unlockImpl();
    mShadowUpdated = false;
    mDirtyStart = mDirtyEnd = 0;
}

void HardwareBuffer::copyData(HardwareBuffer& srcBuffer, size_t srcOffset, size_t dstOffset, size_t length,
                              bool discardWholeBuffer) {
    // Both ranges are checked before the source is locked, so a bad range leaves nothing to undo.
    checkRange(dstOffset, length, "HardwareBuffer::copyData");
    srcBuffer.checkRange(srcOffset, length, "HardwareBuffer::copyData");
    const void* src = srcBuffer.lock(srcOffset, length, LOCK_READ_ONLY);
    try {
        writeData(dstOffset, length, src, discardWholeBuffer);
    } catch (...) {
        // Without this a failed write would leave the source locked, and its next lock() would
        // throw.
        srcBuffer.unlock();
        throw;
    }
    srcBuffer.unlock();
}

void HardwareBuffer::copyData(HardwareBuffer& srcBuffer) {
    // Copies what both can hold: from 100 bytes into 60, the first 60.
    const size_t sz = std::min(getSizeInBytes(), srcBuffer.getSizeInBytes());
    copyData(srcBuffer, 0, 0, sz, true);
}

void HardwareBuffer::suppressHardwareUpdate(bool suppress) {
    mSuppressHardwareUpdate = suppress;
    // Sends whatever gathered in the shadow while uploads were held back.
    if (!suppress) _updateFromShadow();
}

} // namespace Zorv
