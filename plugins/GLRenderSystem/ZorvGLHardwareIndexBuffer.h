// Index buffers in GL buffer objects; with a shadow, reads come from system memory.
#ifndef ZORV_GLHARDWAREINDEXBUFFER_H
#define ZORV_GLHARDWAREINDEXBUFFER_H

#include "ZorvGLBufferObject.h"

#include "ZorvHardwareIndexBuffer.h"

namespace Zorv {

// An index buffer whose GL storage is a member, so that storage is released together with this
// object.
class GLHardwareIndexBuffer : public HardwareIndexBuffer {
public:
    GLHardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes, Usage usage,
                          bool useShadowBuffer);
    ~GLHardwareIndexBuffer() override;

    void readData(size_t offset, size_t length, void* dest) override;
    void writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer = false) override;

    // The GL name to bind as the element array buffer before an indexed draw.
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
