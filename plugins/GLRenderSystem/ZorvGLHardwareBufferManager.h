// The GL render system's buffer factory: vertex and index buffers in GL buffer objects.
#ifndef ZORV_GLHARDWAREBUFFERMANAGER_H
#define ZORV_GLHARDWAREBUFFERMANAGER_H

#include "ZorvGLPrerequisites.h"

#include "ZorvHardwareBufferManager.h"

namespace Zorv {

class GLHardwareBufferManagerBase : public HardwareBufferManagerBase {
public:
    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts, HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override;
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage, bool useShadowBuffer = false) override;
    /// Not available yet: throws RenderingAPIException.
    RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override;

protected:
    /// A GLVertexBufferBinding, which keeps the vertex array object its draws use.
    VertexBufferBinding* createVertexBufferBindingImpl() override;
};

/// The process-wide manager singleton over its own GL implementation.
class GLHardwareBufferManager : public HardwareBufferManager {
public:
    GLHardwareBufferManager();
    ~GLHardwareBufferManager() override;
};

} // namespace Zorv

#endif
