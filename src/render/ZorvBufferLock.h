// Scoped locks for the vertex data routines, so that an exception midway leaves no buffer locked.
#ifndef ZORV_BUFFERLOCK_H
#define ZORV_BUFFERLOCK_H

#include "ZorvHardwareBuffer.h"

namespace Zorv {

// Holds at most one lock and gives it back on destruction. The buffer is not owned, so it must
// outlive this object.
class ScopedBufferLock {
public:
    ScopedBufferLock() = default;
    // If lock() throws, construction fails and the destructor does not run, so no unlock is made
    // for a lock that was not gained.
    ScopedBufferLock(HardwareBuffer& buffer, HardwareBuffer::LockOptions options)
        : mBuffer(&buffer), mData(static_cast<unsigned char*>(buffer.lock(options))) {}
    ~ScopedBufferLock() { release(); }
    ScopedBufferLock(const ScopedBufferLock&) = delete;
    ScopedBufferLock& operator=(const ScopedBufferLock&) = delete;
    ScopedBufferLock(ScopedBufferLock&& other) noexcept : mBuffer(other.mBuffer), mData(other.mData) {
        other.mBuffer = nullptr;
        other.mData = nullptr;
    }

    ScopedBufferLock& operator=(ScopedBufferLock&& other) noexcept {
        if (this != &other) {
            // The lock held so far must go back before its pointer is overwritten, or that buffer
            // would stay locked.
            release();
            mBuffer = other.mBuffer;
            mData = other.mData;
            other.mBuffer = nullptr;
            other.mData = nullptr;
        }
        return *this;
    }

    unsigned char* data() const { return mData; }
    // Clearing mBuffer makes a second call, or the destructor after it, do nothing.
    void release() {
        if (mBuffer) mBuffer->unlock();
        mBuffer = nullptr;
        mData = nullptr;
    }

private:
    HardwareBuffer* mBuffer = nullptr;
    unsigned char* mData = nullptr;
};

} // namespace Zorv

#endif
