/**
 * @file ZorvDefaultHardwareBufferManager.h
 * @brief Vertex and index buffers in main memory, and the manager that makes them.
 */
#ifndef ZORV_DEFAULTHARDWAREBUFFERMANAGER_H
#define ZORV_DEFAULTHARDWAREBUFFERMANAGER_H

#include "ZorvHardwareBufferManager.h"

namespace Zorv {

/// Alignment of the data blocks of system-memory buffers, for the SIMD skinning loops.
constexpr size_t ZORV_SIMD_ALIGNMENT = 16;

/**
 * @brief A vertex buffer in SIMD-aligned main memory; never shadowed.
 *
 * Locks hand out the block address plus the offset; reads and writes copy.
 */
class ZORV_EXPORT DefaultHardwareVertexBuffer : public HardwareVertexBuffer {
public:
    /// A buffer no manager tracks.
    DefaultHardwareVertexBuffer(size_t vertexSize, size_t numVertices, Usage usage);
    /// A buffer tracked by `mgr` (which may be null).
    DefaultHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices, Usage usage);
    ~DefaultHardwareVertexBuffer() override;

    using HardwareBuffer::lock;
    void* lock(size_t offset, size_t length, LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* dest) override;
    void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) override;

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mData;
};

/**
 * @brief An index buffer in SIMD-aligned main memory; never shadowed.
 */
class ZORV_EXPORT DefaultHardwareIndexBuffer : public HardwareIndexBuffer {
public:
    /// A buffer no manager tracks.
    DefaultHardwareIndexBuffer(IndexType idxType, size_t numIndexes, Usage usage);
    /// A buffer tracked by `mgr` (which may be null).
    DefaultHardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes, Usage usage);
    ~DefaultHardwareIndexBuffer() override;

    using HardwareBuffer::lock;
    void* lock(size_t offset, size_t length, LockOptions options) override;
    void unlock() override;
    void readData(size_t offset, size_t length, void* dest) override;
    void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) override;

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

    unsigned char* mData;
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
