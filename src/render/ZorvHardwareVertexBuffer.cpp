/*
 * Constructing a vertex buffer computes its byte size and, on request, makes a private shadow
 * copy; destroying it notifies the manager, if there is one.
 */
#include "ZorvHardwareVertexBuffer.h"

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvHardwareBufferManager.h"

namespace Zorv {

HardwareVertexBuffer::HardwareVertexBuffer(HardwareBufferManagerBase* mgr, size_t vertexSize, size_t numVertices,
                                           Usage usage, bool useSystemMemory, bool useShadowBuffer)
    : HardwareBuffer(usage, useSystemMemory, useShadowBuffer), mMgr(mgr), mNumVertices(numVertices),
      mVertexSize(vertexSize) {
    // If this throws, the destructor body never runs, so the manager gets no notice.
    mSizeInBytes = checkedSize(vertexSize, numVertices, "HardwareVertexBuffer::HardwareVertexBuffer");
    // The shadow belongs to this buffer alone, so no manager tracks it.
    if (useShadowBuffer)
        mShadowBuffer.reset(new DefaultHardwareVertexBuffer(nullptr, vertexSize, numVertices, USAGE_DYNAMIC));
}

HardwareVertexBuffer::~HardwareVertexBuffer() {
    // A buffer made without a manager has nobody to notify.
    if (mMgr) mMgr->_notifyVertexBufferDestroyed(this);
}

} // namespace Zorv
