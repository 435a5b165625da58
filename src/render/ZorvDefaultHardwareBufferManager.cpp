/*
 * Provides vertex and index buffers that live in ordinary aligned memory, together with a manager
 * that creates them. A lock hands out a pointer straight into the block, so reads and writes act
 * on the buffer's contents at once and unlocking has nothing to transfer. The manager's create
 * calls build a buffer, register its raw pointer and return it in a shared pointer that owns it.
 * The outer manager wraps a base implementation that it creates and deletes itself.
 */
#include "ZorvDefaultHardwareBufferManager.h"

#include <cstring>
#include <new>

#include "ZorvException.h"

namespace Zorv {

// Failure is reported by std::bad_alloc, so the result needs no null check. The block has to go
// back through _freeSystemMemoryBlock, because memory from the aligned operator new must be
// released with the same alignment.
unsigned char* _allocateSystemMemoryBlock(size_t size) {
    return static_cast<unsigned char*>(::operator new(size, std::align_val_t(ZORV_SIMD_ALIGNMENT)));
}

void _freeSystemMemoryBlock(unsigned char* block) { ::operator delete(block, std::align_val_t(ZORV_SIMD_ALIGNMENT)); }

// The lock options are ignored, because every mode ends in the same pointer into mData. A second
// lock throws instead of nesting.
template <typename BufferBase>
void* DefaultHardwareBuffer<BufferBase>::lock(size_t offset, size_t length, HardwareBuffer::LockOptions) {
    // The block is the buffer itself: no shadow, nothing to upload.
    if (this->isLocked())
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "HardwareBuffer::lock: the buffer is already locked",
                    "HardwareBuffer::lock");
    // The range is checked before any lock state is written, so a refused range leaves the buffer
    // unlocked.
    this->checkRange(offset, length, "HardwareBuffer::lock");
    this->mIsLocked = true;
    this->mLockStart = static_cast<uint32>(offset);
    this->mLockSize = static_cast<uint32>(length);
    return mData + offset;
}

template <typename BufferBase> void DefaultHardwareBuffer<BufferBase>::unlock() { this->mIsLocked = false; }

// Gives the bare pointer without a range check and without marking the buffer locked; lock() above
// does both itself and does not come through here.
template <typename BufferBase>
void* DefaultHardwareBuffer<BufferBase>::lockImpl(size_t offset, size_t, HardwareBuffer::LockOptions) {
    return mData + offset;
}

template <typename BufferBase> void DefaultHardwareBuffer<BufferBase>::unlockImpl() {}

template <typename BufferBase>
void DefaultHardwareBuffer<BufferBase>::readData(size_t offset, size_t length, void* dest) {
    this->checkRange(offset, length, "HardwareBuffer::readData");
    // A zero length skips the copy, so dest may then be null, which memcpy does not allow even for
    // zero bytes. dest must not overlap the block.
    if (length) std::memcpy(dest, mData + offset, length);
}

// The unnamed last flag has no effect: bytes outside the written range keep their values whatever
// the caller passes.
template <typename BufferBase>
void DefaultHardwareBuffer<BufferBase>::writeData(size_t offset, size_t length, const void* source, bool) {
    this->checkRange(offset, length, "HardwareBuffer::writeData");
    // memmove: copyData within one buffer may overlap.
    if (length) std::memmove(mData + offset, source, length);
}

// The member bodies are defined in a source file, so other translation units depend on these
// explicit instantiations. A further base class needs its own line here to link.
template class DefaultHardwareBuffer<HardwareVertexBuffer>;
template class DefaultHardwareBuffer<HardwareIndexBuffer>;

// Creates a buffer that belongs to no manager: it passes a null manager on and is not registered
// anywhere.
DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage)
    : DefaultHardwareVertexBuffer(nullptr, vertexSize, numVertices, usage) {}

DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize,
                                                         size_t numVertices, Usage usage)
    : DefaultHardwareBuffer(mgr, vertexSize, numVertices, usage, true, false) {}

DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, Usage usage)
    : DefaultHardwareIndexBuffer(nullptr, idxType, numIndexes, usage) {}

DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType,
                                                       size_t numIndexes, Usage usage)
    : DefaultHardwareBuffer(mgr, idxType, numIndexes, usage, true, false) {}

DefaultHardwareBufferManagerBase::DefaultHardwareBufferManagerBase() = default;
DefaultHardwareBufferManagerBase::~DefaultHardwareBufferManagerBase() = default;

HardwareVertexBufferSharedPtr DefaultHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize,
                                                                                   size_t numVerts,
                                                                                   HardwareBuffer::Usage usage,
                                                                                   bool) {
    // The shared pointer takes ownership before registration, so the buffer is freed if
    // registering throws. The unnamed last argument is ignored.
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

// Always throws, so callers cannot expect a null result to signal the missing support.
RenderToVertexBufferSharedPtr DefaultHardwareBufferManagerBase::createRenderToVertexBuffer() {
    ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                "Cannot create RenderToVertexBuffer in DefaultHardwareBufferManagerBase",
                "DefaultHardwareBufferManagerBase::createRenderToVertexBuffer");
}

DefaultHardwareBufferManager::DefaultHardwareBufferManager()
    : HardwareBufferManager(new DefaultHardwareBufferManagerBase()) {}

// Deletes the implementation allocated in the constructor. This runs before the base class
// destructor, which therefore starts with mImpl already gone.
DefaultHardwareBufferManager::~DefaultHardwareBufferManager() { delete mImpl; }

} // namespace Zorv
