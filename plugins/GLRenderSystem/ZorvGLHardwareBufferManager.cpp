/*
 * Makes vertex and index buffers that live in GL buffer objects and hands them out as shared
 * pointers. Each new buffer is given the manager that made it and is registered there before it is
 * returned. The singleton at the end is a shell over one implementation object, created in its
 * constructor and deleted in its destructor.
 */
#include "ZorvGLHardwareBufferManager.h"

#include "ZorvException.h"
#include "ZorvGLHardwareIndexBuffer.h"
#include "ZorvGLHardwareVertexBuffer.h"
#include "ZorvGLVertexArrayObject.h"
#include "ZorvRenderToVertexBuffer.h"

namespace Zorv {

HardwareVertexBufferSharedPtr GLHardwareBufferManagerBase::createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                                              HardwareBuffer::Usage usage,
                                                                              bool useShadowBuffer) {
    HardwareVertexBufferSharedPtr vb(new GLHardwareVertexBuffer(this, vertexSize, numVerts, usage, useShadowBuffer));
    // Only the raw pointer is registered, while the shared pointer goes to the caller.
    registerVertexBuffer(vb.get());
    return vb;
}

HardwareIndexBufferSharedPtr GLHardwareBufferManagerBase::createIndexBuffer(HardwareIndexBuffer::IndexType itype,
                                                                            size_t numIndexes,
                                                                            HardwareBuffer::Usage usage,
                                                                            bool useShadowBuffer) {
    HardwareIndexBufferSharedPtr ib(new GLHardwareIndexBuffer(this, itype, numIndexes, usage, useShadowBuffer));
    registerIndexBuffer(ib.get());
    return ib;
}

RenderToVertexBufferSharedPtr GLHardwareBufferManagerBase::createRenderToVertexBuffer() {
    // Throws on every call, so a caller never gets a null pointer to test for.
    ZORV_EXCEPT(Exception::ERR_RENDERING_API,
                "GLHardwareBufferManagerBase::createRenderToVertexBuffer: rendering into vertex buffers is not "
                "supported by this render system yet",
                "GLHardwareBufferManagerBase::createRenderToVertexBuffer");
}

VertexBufferBinding* GLHardwareBufferManagerBase::createVertexBufferBindingImpl() {
    return new GLVertexBufferBinding();
}

GLHardwareBufferManager::GLHardwareBufferManager() : HardwareBufferManager(new GLHardwareBufferManagerBase()) {}

// mImpl is the object the constructor allocated, so nothing else may delete it.
GLHardwareBufferManager::~GLHardwareBufferManager() { delete mImpl; }

} // namespace Zorv
