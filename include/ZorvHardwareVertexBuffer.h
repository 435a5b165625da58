/**
 * @file ZorvHardwareVertexBuffer.h
 * @brief A hardware buffer holding vertices of one fixed size.
 */
#ifndef ZORV_HARDWAREVERTEXBUFFER_H
#define ZORV_HARDWAREVERTEXBUFFER_H

#include "ZorvHardwareBuffer.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

/**
 * @brief A buffer of `numVertices` vertices of `vertexSize` bytes each.
 *
 * Created through a `HardwareBufferManagerBase` and handed around as
 * `HardwareVertexBufferSharedPtr`; the destructor tells the creating manager.
 */
class ZORV_EXPORT HardwareVertexBuffer : public HardwareBuffer {
public:
    /**
     * @brief Sets up the geometry and, when asked, a system-memory shadow of the same geometry.
     * @param mgr the creating manager, told when the buffer goes (may be null).
     * @throws InvalidParametersException when vertexSize × numVertices does not fit 32 bits.
     */
    HardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices, Usage usage,
                         bool useSystemMemory, bool useShadowBuffer);
    ~HardwareVertexBuffer() override;

    /// The manager that created the buffer; null once that manager is gone.
    HardwareBufferManagerBase* getManager() const { return mMgr; }
    size_t getVertexSize() const { return mVertexSize; }
    size_t getNumVertices() const { return mNumVertices; }

protected:
    friend class HardwareBufferManagerBase;

    HardwareBufferManagerBase* mMgr;
    size_t mNumVertices;
    size_t mVertexSize;
};

} // namespace Zorv

#endif
