/*
 * Keeps vertices in a GL buffer object, with an optional shadow copy in system memory. Locks map
 * the buffer object directly, while readData takes the shadow when there is one and writeData
 * changes both copies, so a later read matches what GL holds.
 */
#include "ZorvGLHardwareVertexBuffer.h"

namespace Zorv {

// The base class is built first and sets mSizeInBytes and mUsage, from which mBuffer gets its
// storage.
GLHardwareVertexBuffer::GLHardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices,
                                               Usage usage, bool useShadowBuffer)
    : HardwareVertexBuffer(mgr, vertexSize, numVertices, usage, false, useShadowBuffer),
      mBuffer(mSizeInBytes, mUsage) {}

GLHardwareVertexBuffer::~GLHardwareVertexBuffer() = default;

void* GLHardwareVertexBuffer::lockImpl(size_t offset, size_t length, LockOptions options) {
    return mBuffer.map(offset, length, options);
}

void GLHardwareVertexBuffer::unlockImpl() { mBuffer.unmap(); }

void GLHardwareVertexBuffer::readData(size_t offset, size_t length, void* dest) {
    checkRange(offset, length, "GLHardwareVertexBuffer::readData");
    if (mUseShadowBuffer && mShadowBuffer)
        mShadowBuffer->readData(offset, length, dest);
    else
        mBuffer.read(offset, length, dest);
}

void GLHardwareVertexBuffer::writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer) {
    checkRange(offset, length, "GLHardwareVertexBuffer::writeData");
    // The shadow stays the truth that later reads see.
    if (mUseShadowBuffer && mShadowBuffer) mShadowBuffer->writeData(offset, length, source, discardWholeBuffer);
    // Not an alternative to the shadow write: skipping it would leave GL with old vertices.
    mBuffer.write(offset, length, source, discardWholeBuffer);
}

} // namespace Zorv
