/*
 * Keeps indices in a GL buffer object, with an optional shadow copy in system memory. Locks map
 * the buffer object directly, while readData prefers the shadow and writeData updates both copies,
 * so the two stay in step.
 */
#include "ZorvGLHardwareIndexBuffer.h"

namespace Zorv {

// The base class is built first and sets mSizeInBytes and mUsage, which mBuffer then takes for its
// storage.
GLHardwareIndexBuffer::GLHardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes,
                                             Usage usage, bool useShadowBuffer)
    : HardwareIndexBuffer(mgr, idxType, numIndexes, usage, false, useShadowBuffer),
      mBuffer(mSizeInBytes, mUsage) {}

GLHardwareIndexBuffer::~GLHardwareIndexBuffer() = default;

void* GLHardwareIndexBuffer::lockImpl(size_t offset, size_t length, LockOptions options) {
    return mBuffer.map(offset, length, options);
}

void GLHardwareIndexBuffer::unlockImpl() { mBuffer.unmap(); }

void GLHardwareIndexBuffer::readData(size_t offset, size_t length, void* dest) {
    checkRange(offset, length, "GLHardwareIndexBuffer::readData");
    if (mUseShadowBuffer && mShadowBuffer)
        mShadowBuffer->readData(offset, length, dest);
    else
        mBuffer.read(offset, length, dest);
}

void GLHardwareIndexBuffer::writeData(size_t offset, size_t length, const void* source, bool discardWholeBuffer) {
    checkRange(offset, length, "GLHardwareIndexBuffer::writeData");
    // The shadow stays the truth that later reads see.
    if (mUseShadowBuffer && mShadowBuffer) mShadowBuffer->writeData(offset, length, source, discardWholeBuffer);
    // Runs with or without a shadow, because the shadow alone would leave the GL copy stale.
    mBuffer.write(offset, length, source, discardWholeBuffer);
}

} // namespace Zorv
