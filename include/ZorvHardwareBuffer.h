/**
 * @file ZorvHardwareBuffer.h
 * @brief The common behaviour of vertex, index and pixel buffers: locking, shadow copies, copying.
 */
#ifndef ZORV_HARDWAREBUFFER_H
#define ZORV_HARDWAREBUFFER_H

#include "ZorvPrerequisites.h"

#include <memory>

namespace Zorv {

/**
 * @brief A block of memory owned by a render system (or by main memory), accessed through locks.
 *
 * A buffer created with a shadow keeps a system-memory copy that serves every lock; the device
 * copy is brought up to date from it when a writing lock ends. While hardware updates are
 * suppressed the written ranges accumulate and are uploaded together when the suppression ends.
 *
 * Every range (lock, read, write, copy) is checked against the size: `InvalidParametersException`
 * when offset + length exceeds it. Locking a locked buffer throws `InvalidStateException`;
 * unlocking a buffer that is not locked does nothing.
 */
class ZORV_EXPORT HardwareBuffer {
public:
    /// How the application means to use the buffer (a bit set).
    enum Usage {
        USAGE_STATIC = 1,
        USAGE_DYNAMIC = 2,
        USAGE_WRITE_ONLY = 4,
        USAGE_DISCARDABLE = 8,
        USAGE_STATIC_WRITE_ONLY = 5,
        USAGE_DYNAMIC_WRITE_ONLY = 6,
        USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE = 14
    };
    /// What a lock allows.
    enum LockOptions {
        LOCK_NORMAL = 0,       ///< read and write
        LOCK_DISCARD = 1,      ///< the old contents may be thrown away
        LOCK_READ_ONLY = 2,    ///< no writes
        LOCK_NO_OVERWRITE = 3  ///< the caller will not touch data the device still uses
    };

protected:
    // Declared first: render system plug-ins implement these two, and they lead the virtual table.
    /// The render system's lock of the device memory; the range is already checked.
    virtual void* lockImpl(size_t offset, size_t length, LockOptions options) = 0;
    /// The render system's unlock of the device memory.
    virtual void unlockImpl() = 0;

public:
    /**
     * @brief Sets up the flags; the derived class creates the shadow buffer itself.
     *
     * A shadowed buffer is never read by the caller, so `USAGE_STATIC` and `USAGE_DYNAMIC`
     * become their write-only forms.
     */
    HardwareBuffer(Usage usage, bool systemMemory, bool useShadowBuffer);
    virtual ~HardwareBuffer();
    HardwareBuffer(const HardwareBuffer&) = delete;
    HardwareBuffer& operator=(const HardwareBuffer&) = delete;

    /**
     * @brief Locks a range and returns a pointer to its first byte.
     * @throws InvalidStateException when the buffer (or its shadow) is already locked.
     * @throws InvalidParametersException when offset + length exceeds the size.
     */
    virtual void* lock(size_t offset, size_t length, LockOptions options);
    /// Locks the whole buffer.
    void* lock(LockOptions options) { return lock(0, mSizeInBytes, options); }
    /// Ends the lock, uploading shadow data when it was written; does nothing when not locked.
    virtual void unlock();

    /// Copies `length` bytes at `offset` into `dest`; throws `InvalidParametersException` out of range.
    virtual void readData(size_t offset, size_t length, void* dest) = 0;
    /// Copies `length` bytes from `source` to `offset`; throws `InvalidParametersException` out of range.
    virtual void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) = 0;

    /**
     * @brief Copies a range of another buffer into this one.
     * @throws InvalidParametersException when either range exceeds its buffer.
     */
    virtual void copyData(HardwareBuffer& srcBuffer, size_t srcOffset, size_t dstOffset, size_t length,
                          bool discardWholeBuffer = false);
    /// Copies as much of `srcBuffer` as fits, from offset 0 to offset 0, discarding the old contents.
    virtual void copyData(HardwareBuffer& srcBuffer);

    /// Uploads the shadow's written range, unless nothing was written or uploads are suppressed.
    virtual void _updateFromShadow();

    size_t getSizeInBytes() const { return mSizeInBytes; }
    Usage getUsage() const { return mUsage; }
    bool isSystemMemory() const { return mSystemMemory; }
    bool hasShadowBuffer() const { return mUseShadowBuffer; }
    /// True while this buffer or its shadow is locked.
    bool isLocked() const;
    /**
     * @brief Stops (true) or resumes (false) uploading the shadow on unlock.
     *
     * Resuming uploads everything written while suppressed, in one go.
     */
    void suppressHardwareUpdate(bool suppress);
    bool isHardwareUpdateSuppressed() const { return mSuppressHardwareUpdate; }

    /// Start of the current or last lock.
    size_t _getLockStart() const { return mLockStart; }
    /// Size of the current or last lock.
    size_t _getLockSize() const { return mLockSize; }

protected:
    /**
     * @brief Throws `InvalidParametersException` from `source` when offset + length exceeds the size.
     *
     * Written so that it cannot overflow: implementations of `readData` and `writeData` call it first.
     */
    void checkRange(size_t offset, size_t length, const char* source) const;
    /// Throws `InvalidParametersException` when a size does not fit the 32-bit size field.
    static uint32 checkedSize(uint64 elementSize, uint64 count, const char* source);

    uint32 mSizeInBytes = 0;
    Usage mUsage;
    bool mIsLocked = false;
    uint32 mLockStart = 0;
    uint32 mLockSize = 0;
    bool mSystemMemory;
    bool mUseShadowBuffer;
    std::unique_ptr<HardwareBuffer> mShadowBuffer;
    bool mShadowUpdated = false;
    bool mSuppressHardwareUpdate = false;
    /// Union of the ranges written into the shadow since the last upload.
    uint32 mDirtyStart = 0;
    uint32 mDirtyEnd = 0;
};

} // namespace Zorv

#endif
