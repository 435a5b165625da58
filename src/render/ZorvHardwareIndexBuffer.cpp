/*
 * Sets up what index buffers have in common: the element size, the checked byte size, an optional
 * system-memory shadow, and the report to the manager on destruction.
 */
#include "ZorvHardwareIndexBuffer.h"

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"

namespace Zorv {

namespace {
size_t indexSizeOf(HardwareIndexBuffer::IndexType type) {
    switch (type) {
    case HardwareIndexBuffer::INDEX_16BIT:
        return 2;
    case HardwareIndexBuffer::INDEX_32BIT:
        return 4;
    }
    // Reached only when a value outside the enum was cast to IndexType. It throws while the
    // members are being initialised, before any shadow is allocated.
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                "HardwareIndexBuffer::HardwareIndexBuffer: unknown index type " + std::to_string(int(type)),
                "HardwareIndexBuffer::HardwareIndexBuffer");
}
} // namespace

HardwareIndexBuffer::HardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes,
                                         Usage usage, bool useSystemMemory, bool useShadowBuffer)
    : HardwareBuffer(usage, useSystemMemory, useShadowBuffer), mMgr(mgr), mIndexType(idxType),
      mNumIndexes(numIndexes), mIndexSize(indexSizeOf(idxType)) {
    // 300 indexes of 16 bits give 600 bytes. The shadow made next has no shadow of its own, so
    // construction does not recurse.
    mSizeInBytes = checkedSize(mIndexSize, numIndexes, "HardwareIndexBuffer::HardwareIndexBuffer");
    // The shadow belongs to this buffer alone, so no manager tracks it.
    if (useShadowBuffer)
        mShadowBuffer.reset(new DefaultHardwareIndexBuffer(nullptr, idxType, numIndexes, USAGE_DYNAMIC));
}

HardwareIndexBuffer::~HardwareIndexBuffer() {
    // mMgr is null for shadows and once the manager has been destroyed.
    if (mMgr) mMgr->_notifyIndexBufferDestroyed(this);
}

} // namespace Zorv
