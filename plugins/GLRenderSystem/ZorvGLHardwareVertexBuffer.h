// Vertex buffers in GL buffer objects; with a shadow, reads come from system memory.
#ifndef ZORV_GLHARDWAREVERTEXBUFFER_H
#define ZORV_GLHARDWAREVERTEXBUFFER_H

#include "ZorvGLBufferObject.h"

#include "ZorvHardwareVertexBuffer.h"

namespace Zorv {

// A vertex buffer whose GL storage is a member, so that storage is released together with this
// object.
class GLHardwareVertexBuffer : public HardwareVertexBuffer {
public:
    GLHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices, Usage usage,
                           bool useShadowBuffer);
    ~GLHardwareVertexBuffer() override;

    void readData(size_t offset, size_t length, void* dest) override;
    void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) override;

    // The GL name to bind as the array buffer before setting attribute pointers.
    GLuint getGLBufferId() const { return mBuffer.getId(); }

protected:
    void* lockImpl(size_t offset, size_t length, LockOptions options) override;
    void unlockImpl() override;

private:
    // Held by value: it is built after the base class and destroyed before it.
    GLBufferObject mBuffer;
};

} // namespace Zorv

#endif
