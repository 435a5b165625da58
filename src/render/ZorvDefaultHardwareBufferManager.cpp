/*
 * Keeps vertex and index buffers in plain aligned system memory and supplies a manager that
 * creates them. Locking returns a pointer straight into the block, so writes take effect at once
 * and unlocking only clears a flag. The buffers also serve as shadow copies for other buffers,
 * which read them through lockImpl(). The manager builds a buffer, then registers its raw pointer,
 * while ownership goes to the caller through the shared pointer.
 */
#include "ZorvDefaultHardwareBufferManager.h"

#include <cstring>
#include <new>

#include "ZorvException.h"

namespace Zorv {

namespace {
// Throws std::bad_alloc on failure. The block must go back through freeAligned(), because aligned
// new needs a delete with the same alignment.
unsigned char* allocateAligned(size_t size) {
    return static_cast<unsigned char*>(::operator new(size, std::align_val_t(ZORV_SIMD_ALIGNMENT)));
}
void freeAligned(unsigned char* p) { ::operator delete(p, std::align_val_t(ZORV_SIMD_ALIGNMENT)); }

// Both lock() overrides call this first, so a second lock fails before the recorded range of the
// first is overwritten.
void throwIfLocked(const HardwareBuffer& buffer) {
    if (buffer.isLocked())
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "HardwareBuffer::lock: the buffer is already locked",
                    "HardwareBuffer::lock");
}
} // namespace

// Builds a buffer that belongs to no manager.
DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage)
    : DefaultHardwareVertexBuffer(nullptr, vertexSize, numVertices, usage) {}

// The base is built first and sets mSizeInBytes, which the allocation then uses. The two flags say
// system memory and no shadow.
DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize,
                                                         size_t numVertices, Usage usage)
    : HardwareVertexBuffer(mgr, vertexSize, numVertices, usage, true, false), mData(allocateAligned(mSizeInBytes)) {}

DefaultHardwareVertexBuffer::~DefaultHardwareVertexBuffer() { freeAligned(mData); }

void* DefaultHardwareVertexBuffer::lock(size_t offset, size_t length, LockOptions) {
    // The block is the buffer itself: no shadow, nothing to upload.
    throwIfLocked(*this);
    checkRange(offset, length, "HardwareBuffer::lock");
    // Set only after the checks have passed, so a refused lock leaves the buffer unlocked.
    mIsLocked = true;
    mLockStart = static_cast<uint32>(offset);
    mLockSize = static_cast<uint32>(length);
    return mData + offset;
}

void DefaultHardwareVertexBuffer::unlock() { mIsLocked = false; }

// Checks nothing and leaves mIsLocked alone, which lets a device buffer read its shadow during an
// upload without the shadow counting as locked.
void* DefaultHardwareVertexBuffer::lockImpl(size_t offset, size_t, LockOptions) { return mData + offset; }

void DefaultHardwareVertexBuffer::unlockImpl() {}

void DefaultHardwareVertexBuffer::readData(size_t offset, size_t length, void* dest) {
    checkRange(offset, length, "HardwareBuffer::readData");
    // The test keeps memcpy from being handed a null dest when there is nothing to read.
    if (length) std::memcpy(dest, mData + offset, length);
}

// Takes no lock and does not test for one. copyData() depends on this when source and destination
// are the same buffer, since it holds the source lock while writing.
void DefaultHardwareVertexBuffer::writeData(size_t offset, size_t length, const void* source, bool) {
    checkRange(offset, length, "HardwareBuffer::writeData");
    // memmove: copyData within one buffer may overlap.
    if (length) std::memmove(mData + offset, source, length);
}

DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, Usage usage)
    : DefaultHardwareIndexBuffer(nullptr, idxType, numIndexes, usage) {}

// As with the vertex buffer, the base must have worked out mSizeInBytes before the block is
// allocated.
DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType,
                                                       size_t numIndexes, Usage usage)
    : HardwareIndexBuffer(mgr, idxType, numIndexes, usage, true, false), mData(allocateAligned(mSizeInBytes)) {}

DefaultHardwareIndexBuffer::~DefaultHardwareIndexBuffer() { freeAligned(mData); }

void* DefaultHardwareIndexBuffer::lock(size_t offset, size_t length, LockOptions) {
    // The block is the buffer itself: no shadow, nothing to upload.
    throwIfLocked(*this);
    checkRange(offset, length, "HardwareBuffer::lock");
    mIsLocked = true;
    mLockStart = static_cast<uint32>(offset);
    mLockSize = static_cast<uint32>(length);
    return mData + offset;
}

void DefaultHardwareIndexBuffer::unlock() { mIsLocked = false; }

// The shadow upload path calls this directly, so it must not touch the lock state.
void* DefaultHardwareIndexBuffer::lockImpl(size_t offset, size_t, LockOptions) { return mData + offset; }

void DefaultHardwareIndexBuffer::unlockImpl() {}

void DefaultHardwareIndexBuffer::readData(size_t offset, size_t length, void* dest) {
    checkRange(offset, length, "HardwareBuffer::readData");
    if (length) std::memcpy(dest, mData + offset, length);
}

void DefaultHardwareIndexBuffer::writeData(size_t offset, size_t length, const void* source, bool) {
    checkRange(offset, length, "HardwareBuffer::writeData");
    // The ranges may overlap when a buffer is copied onto itself, hence memmove here too.
    if (length) std::memmove(mData + offset, source, length);
}

DefaultHardwareBufferManagerBase::DefaultHardwareBufferManagerBase() = default;
DefaultHardwareBufferManagerBase::~DefaultHardwareBufferManagerBase() = default;

HardwareVertexBufferSharedPtr DefaultHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize,
                                                                                   size_t numVerts,
                                                                                   HardwareBuffer::Usage usage,
                                                                                   bool) {
    // The shared pointer takes ownership before registration, so the buffer is freed if
    // registering throws. The shadow request is ignored, as the data is already in system memory.
    HardwareVertexBufferSharedPtr vb(new DefaultHardwareVertexBuffer(this, vertexSize, numVerts, usage));
    registerVertexBuffer(vb.get());
    return vb;
}

HardwareIndexBufferSharedPtr DefaultHardwareBufferManagerBase::createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                                                 size_t numIndexes,
                                                                                 HardwareBuffer::Usage usage, bool) {
    HardwareIndexBufferSharedPtr ib(new DefaultHardwareIndexBuffer(this, itype, numIndexes, usage));
    registerIndexBuffer(ib.get());
    return ib;
}

// Always throws, since plain memory offers no way to render into a buffer.
RenderToVertexBufferSharedPtr DefaultHardwareBufferManagerBase::createRenderToVertexBuffer() {
    ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                "Cannot create RenderToVertexBuffer in DefaultHardwareBufferManagerBase",
                "DefaultHardwareBufferManagerBase::createRenderToVertexBuffer");
}

DefaultHardwareBufferManager::DefaultHardwareBufferManager()
    : HardwareBufferManager(new DefaultHardwareBufferManagerBase()) {}

// The base destructor does not delete mImpl, so it is done here, before the base clears the
// singleton pointer.
DefaultHardwareBufferManager::~DefaultHardwareBufferManager() { delete mImpl; }

} // namespace Zorv
