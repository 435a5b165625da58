/**
 * @file ZorvDefaultHardwareBufferManager.h
 * @brief Vertex and index buffers in main memory, and the manager that makes them.
 */
#ifndef ZORV_DEFAULTHARDWAREBUFFERMANAGER_H
#define ZORV_DEFAULTHARDWAREBUFFERMANAGER_H

#include "ZorvHardwareBufferManager.h"

#include <utility>

namespace Zorv {

/// Alignment of the data blocks of system-memory buffers, for the SIMD skinning loops.
constexpr size_t ZORV_SIMD_ALIGNMENT = 16;

/// Allocates and frees the SIMD-aligned blocks of system-memory buffers.
ZORV_EXPORT unsigned char* _allocateSystemMemoryBlock(size_t size);
ZORV_EXPORT void _freeSystemMemoryBlock(unsigned char* block);

/**
 * @brief What the system-memory vertex and index buffers share: the buffer is its SIMD-aligned
 * block, never shadowed.
 *
 * Locks hand out the block address plus the offset; reads and writes copy.
 */
template <typename BufferBase> class ZORV_EXPORT DefaultHardwareBuffer : public BufferBase {
public:
    ~DefaultHardwareBuffer() override { _freeSystemMemoryBlock(mData); }

    using HardwareBuffer::lock;
    void* lock(size_t offset, size_t length, HardwareBuffer::LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* dest) override;
    void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) override;

protected:
    /// Takes the arguments of `BufferBase`'s constructor.
    template <typename... Args>
    explicit DefaultHardwareBuffer(Args&&... args)
        : BufferBase(std::forward<Args>(args)...), mData(_allocateSystemMemoryBlock(this->mSizeInBytes)) {}

    void* lockImpl(size_t offset, size_t length, HardwareBuffer::LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mData;
};

/// A vertex buffer in SIMD-aligned main memory; never shadowed.
class ZORV_EXPORT DefaultHardwareVertexBuffer : public DefaultHardwareBuffer<HardwareVertexBuffer> {
public:
    /// A buffer no manager tracks.
    DefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage);
    /// A buffer tracked by `mgr` (which may be null).
    DefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices, Usage usage);
};

/// An index buffer in SIMD-aligned main memory; never shadowed.
class ZORV_EXPORT DefaultHardwareIndexBuffer : public DefaultHardwareBuffer<HardwareIndexBuffer> {
public:
    /// A buffer no manager tracks.
    DefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, Usage usage);
    /// A buffer tracked by `mgr` (which may be null).
    DefaultHardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes, Usage usage);
};

/**
 * @brief Makes system-memory buffers: the buffer manager when no render system supplies one.
 *
 * Shadow requests are ignored (the buffers already live in main memory).
 */
class ZORV_EXPORT DefaultHardwareBufferManagerBase : public HardwareBufferManagerBase {
public:
    DefaultHardwareBufferManagerBase();
    ~DefaultHardwareBufferManagerBase() override;

    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts, HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage, bool useShadowBuffer = false) override;
    /// Always throws `RenderingAPIException`: rendering into buffers needs a device.
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;
};

/**
 * @brief The `HardwareBufferManager` singleton over its own `DefaultHardwareBufferManagerBase`.
 */
class ZORV_EXPORT DefaultHardwareBufferManager : public HardwareBufferManager {
public:
    DefaultHardwareBufferManager();
    ~DefaultHardwareBufferManager() override;
};

} // namespace Zorv

#endif
