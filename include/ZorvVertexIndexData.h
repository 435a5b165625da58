/**
 * @file ZorvVertexIndexData.h
 * @brief The vertex and index ranges of a draw, and a vertex cache simulator.
 */
#ifndef ZORV_VERTEXINDEXDATA_H
#define ZORV_VERTEXINDEXDATA_H

#include "ZorvPrerequisites.h"
#include "ZorvHardwareBuffer.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvVertexDeclaration.h"

#include <memory>
#include <vector>

namespace Zorv {

/**
 * @brief A vertex layout, the buffers bound to it and the range of vertices a draw uses.
 *
 * The declaration and binding are owned (destroyed with this object, through the manager) when
 * this object created them, and borrowed when they were passed to the constructor. An owning
 * `VertexData` must be destroyed before its manager.
 */
class ZORV_EXPORT VertexData {
public:
    /// One hardware morph or pose target: the binding index of its buffer and its weight.
    struct HardwareAnimationData {
        unsigned short targetBufferIndex;
        Real parametric;
    };
    typedef std::vector<HardwareAnimationData> HardwareAnimationDataList;
    typedef std::vector<HardwareBuffer::Usage> BufferUsageList;

    /**
     * @brief Creates and owns a new declaration and binding from `mgr` (the singleton's when null).
     * @throws InvalidStateException when no manager exists.
     */
    explicit VertexData(HardwareBufferManagerBase* mgr = nullptr);
    /// Uses the given declaration and binding without owning them.
    VertexData(VertexDeclaration* dcl, VertexBufferBinding* bind);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    VertexDeclaration* vertexDeclaration;
    VertexBufferBinding* vertexBufferBinding;
    size_t vertexStart = 0;
    size_t vertexCount = 0;
    HardwareAnimationDataList hwAnimationDataList;
    size_t hwAnimDataItemsUsed = 0;
    /// The per-vertex extrusion weights made by `prepareForShadowVolume` (not bound).
    HardwareVertexBufferSharedPtr hardwareShadowVolWBuffer;

    /**
     * @brief A new `VertexData` (owned by the caller) with a cloned declaration and a new binding.
     * @param copyData copy every buffer into a new one of the same geometry and settings, else share them.
     */
    VertexData* clone(bool copyData = true, HardwareBufferManagerBase* mgr = nullptr) const;

    /**
     * @brief Doubles the positions into a buffer of their own for stencil shadow volumes
     * (the second half is the extruded copy) and, with vertex programs, makes the W buffer.
     */
    void prepareForShadowVolume();

    /**
     * @brief Copies every vertex into new buffers laid out as `newDeclaration`, which this object
     * then uses (owned when the old declaration was).
     * @param bufferUsages the usage of each new source's buffer.
     * @throws ItemIdentityException when an element is missing from the old declaration.
     * @throws InvalidParametersException when an element's size differs between the declarations,
     * or `bufferUsages` has no entry for a source.
     */
    void reorganiseBuffers(VertexDeclaration* newDeclaration, const BufferUsageList& bufferUsages,
                           HardwareBufferManagerBase* mgr = nullptr);
    /// As above, with each new buffer's usage worked out from the old buffers its elements come from.
    void reorganiseBuffers(VertexDeclaration* newDeclaration, HardwareBufferManagerBase* mgr = nullptr);

    /**
     * @brief Renumbers the bound buffers 0, 1, 2, … and the element sources with them.
     * @throws ItemIdentityException when an element's source has no buffer (nothing is changed then).
     */
    void closeGapsInBindings();
    /// Unbinds the buffers no element uses, then closes the gaps.
    void removeUnusedBuffers();

    /**
     * @brief Rewrites every packed colour element as `destType` (`VET_COLOUR` ones are read as `srcType`).
     * @throws InvalidParametersException for a destType other than ARGB or ABGR, or a srcType that is
     * not a packed colour type.
     */
    void convertPackedColour(VertexElementType srcType, VertexElementType destType);

    /**
     * @brief Grows the hardware animation list to `count` entries, adding one float-3 texture
     * coordinate element per new entry at a fresh binding index (bound later by the animation code).
     */
    void allocateHardwareAnimationElements(unsigned short count);

protected:
    /// The manager that made the declaration and binding, or none once it is gone.
    HardwareBufferManagerBase* liveManager() const { return mMgrLife.expired() ? nullptr : mMgr; }

    HardwareBufferManagerBase* mMgr;
    std::weak_ptr<const bool> mMgrLife;
    bool mDeleteDclBinding;
};

/**
 * @brief An index buffer and the range of indices a draw uses.
 */
class ZORV_EXPORT IndexData {
public:
    IndexData();
    ~IndexData();
    IndexData(const IndexData&) = delete;
    IndexData& operator=(const IndexData&) = delete;

    HardwareIndexBufferSharedPtr indexBuffer;
    size_t indexStart = 0;
    size_t indexCount = 0;

    /**
     * @brief A new `IndexData` (owned by the caller).
     * @param copyData copy the buffer into a new one of the same type, count, usage and shadow setting.
     */
    IndexData* clone(bool copyData = true, HardwareBufferManagerBase* mgr = nullptr) const;

    /**
     * @brief Reorders the triangles of the range so that neighbours follow each other, for the
     * vertex cache; does nothing while the buffer is locked.
     *
     * Each next triangle is the first unused one (in buffer order) that shares an edge of the
     * current one in the opposite direction; without one, the first unused triangle starts a new run.
     * Vertex order within each triangle is kept.
     */
    void optimiseVertexCacheTriList();
};

/**
 * @brief Simulates a first-in-first-out vertex cache to measure how well an index order reuses vertices.
 */
class ZORV_EXPORT VertexCacheProfiler {
public:
    explicit VertexCacheProfiler(unsigned int cachesize = 16);

    /// Feeds every index of a buffer through `inCache`.
    void profile(const HardwareIndexBufferSharedPtr& indexBuffer);
    /// Counts a hit when the index is cached, else a miss and caches it (replacing the oldest when full).
    bool inCache(unsigned int index);

    void reset() { mHit = mMiss = 0; }
    /// Empties the cache; the counts remain.
    void flush();

    unsigned int getHits() const { return mHit; }
    unsigned int getMisses() const { return mMiss; }
    unsigned int getSize() const { return mSize; }

private:
    unsigned int mSize;
    std::vector<unsigned int> mCache;
    /// Next slot to replace once the cache is full.
    size_t mNext = 0;
    unsigned int mHit = 0;
    unsigned int mMiss = 0;
};

} // namespace Zorv

#endif
