/**
 * @file ZorvHardwareIndexBuffer.h
 * @brief A hardware buffer holding 16- or 32-bit vertex indices.
 */
#ifndef ZORV_HARDWAREINDEXBUFFER_H
#define ZORV_HARDWAREINDEXBUFFER_H

#include "ZorvHardwareBuffer.h"
#include "ZorvSharedPtr.h"

namespace Zorv {

/**
 * @brief A buffer of `numIndexes` indices of 2 or 4 bytes each.
 *
 * Created through a `HardwareBufferManagerBase` and handed around as
 * `HardwareIndexBufferSharedPtr`; the destructor tells the creating manager.
 */
class ZORV_EXPORT HardwareIndexBuffer : public HardwareBuffer {
public:
    enum IndexType {
        INDEX_16BIT = 0,
        INDEX_32BIT = 1
    };

    /**
     * @brief Sets up the geometry and, when asked, a system-memory shadow of the same geometry.
     * @param mgr the creating manager, told when the buffer goes (may be null).
     * @throws InvalidParametersException when the index size × numIndexes does not fit 32 bits.
     */
    HardwareIndexBuffer(HardwareBufferManagerBase* mgr, IndexType idxType, size_t numIndexes, Usage usage,
                        bool useSystemMemory, bool useShadowBuffer);
    ~HardwareIndexBuffer() override;

    /// The manager that created the buffer; null once that manager is gone.
    HardwareBufferManagerBase* getManager() const { return mMgr; }
    IndexType getType() const { return mIndexType; }
    size_t getNumIndexes() const { return mNumIndexes; }
    /// 2 for `INDEX_16BIT`, 4 for `INDEX_32BIT`.
    size_t getIndexSize() const { return mIndexSize; }

protected:
    friend class HardwareBufferManagerBase;

    HardwareBufferManagerBase* mMgr;
    IndexType mIndexType;
    size_t mNumIndexes;
    size_t mIndexSize;
};

} // namespace Zorv

#endif
