/*
 * Holds a vertex declaration together with the buffer binding it refers to, and rewrites the two
 * in step. Each element names a source index and the binding turns that index into a buffer, so
 * code that moves buffers or changes their bytes must update the declaration as well. clone
 * duplicates the pair, reorganiseBuffers lays the vertices out anew, and the remaining methods
 * tidy sources, convert colours or add animation elements. reorganiseBuffers and
 * closeGapsInBindings check their input before changing anything, so that a rejected call leaves
 * the pair matching.
 */
#include "ZorvVertexIndexData.h"

#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "ZorvBufferLock.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"

namespace Zorv {

VertexData::VertexData(HardwareBufferManagerBase* mgr)
    : mMgr(mgr ? mgr : HardwareBufferManager::getSingletonPtr()), mDeleteDclBinding(true) {
    if (!mMgr)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "VertexData::VertexData: no hardware buffer manager exists",
                    "VertexData::VertexData");
    // Kept beside the pointer because the manager may be destroyed before this object is, and the
    // pointer alone cannot show that.
    mMgrLife = mMgr->_getLifeToken();
    vertexDeclaration = mMgr->createVertexDeclaration();
    vertexBufferBinding = mMgr->createVertexBufferBinding();
}

// Borrows the declaration and binding: the destructor leaves them alone. A missing manager is
// accepted here, and only methods that need one will throw.
VertexData::VertexData(VertexDeclaration* dcl, VertexBufferBinding* bind)
    : vertexDeclaration(dcl), vertexBufferBinding(bind), mMgr(HardwareBufferManager::getSingletonPtr()),
      mDeleteDclBinding(false) {
    if (mMgr) mMgrLife = mMgr->_getLifeToken();
}

VertexData::~VertexData() {
    // A manager that is gone already deleted the declaration and binding it made.
    if (HardwareBufferManagerBase* mgr = mDeleteDclBinding ? liveManager() : nullptr) {
        mgr->destroyVertexBufferBinding(vertexBufferBinding);
        mgr->destroyVertexDeclaration(vertexDeclaration);
    }
}

namespace {
// Turns a missing manager into an exception that names the calling method, before anything has
// been allocated.
HardwareBufferManagerBase* requireManager(HardwareBufferManagerBase* mgr, const char* source) {
    if (!mgr)
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, String(source) + ": no hardware buffer manager exists", source);
    return mgr;
}

// Makes a buffer with the same vertex size, count, usage and shadow setting, then copies all the
// bytes across.
HardwareVertexBufferSharedPtr copyOf(const HardwareVertexBufferSharedPtr& src, HardwareBufferManagerBase* mgr) {
    HardwareVertexBufferSharedPtr dst =
        mgr->createVertexBuffer(src->getVertexSize(), src->getNumVertices(), src->getUsage(), src->hasShadowBuffer());
    dst->copyData(*src, 0, 0, src->getSizeInBytes(), true);
    return dst;
}

void requireFits(const VertexElement& e, size_t vertexSize, const char* source) {
    // Tests the offset first, so that the subtraction cannot wrap below zero. With a 16-byte
    // vertex, offset 12 and size 8 fail because 8 > 4; offset 20 fails already at the first test.
    if (e.getOffset() > vertexSize || e.getSize() > vertexSize - e.getOffset())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(source) + ": element of semantic " + std::to_string(int(e.getSemantic())) + " index " +
                        std::to_string(e.getIndex()) + " at offset " + std::to_string(e.getOffset()) + " of size " +
                        std::to_string(e.getSize()) + " does not fit a vertex of " + std::to_string(vertexSize) +
                        " bytes",
                    source);
}
} // namespace

VertexData* VertexData::clone(bool copyData, HardwareBufferManagerBase* mgr) const {
    HardwareBufferManagerBase* pManager = requireManager(mgr ? mgr : liveManager(), "VertexData::clone");
    // If a later step throws, this frees the half-built copy along with its declaration and
    // binding. On success the caller owns the result.
    std::unique_ptr<VertexData> dest(new VertexData(pManager));

    // Without copyData both objects share the same buffers, so a write through one shows in the
    // other. With it, each index gets its own copy, even where two indices held the same buffer.
    for (const auto& entry : vertexBufferBinding->getBindings())
        dest->vertexBufferBinding->setBinding(entry.first, copyData ? copyOf(entry.second, pManager) : entry.second);
    dest->vertexStart = vertexStart;
    dest->vertexCount = vertexCount;

    // The new declaration is made before the empty one is destroyed, so a throw here leaves dest
    // with one it can still clean up. It comes from pManager because dest will destroy it through
    // that manager.
    VertexDeclaration* decl = vertexDeclaration->clone(pManager);
    pManager->destroyVertexDeclaration(dest->vertexDeclaration);
    dest->vertexDeclaration = decl;

    // This buffer is not part of the binding, so the loop above misses it.
    if (hardwareShadowVolWBuffer)
        dest->hardwareShadowVolWBuffer =
            copyData ? copyOf(hardwareShadowVolWBuffer, pManager) : hardwareShadowVolWBuffer;
    dest->hwAnimationDataList = hwAnimationDataList;
    dest->hwAnimDataItemsUsed = hwAnimDataItemsUsed;
    return dest.release();
}

// Builds one new buffer per source of newDeclaration and fills it from the old buffers.
// bufferUsages is indexed by source. Elements left out of newDeclaration are dropped, and one that
// the old declaration lacks is an error. Afterwards newDeclaration is this object's declaration,
// and if this object owns its pair, it will also destroy it.
void VertexData::reorganiseBuffers(VertexDeclaration* newDeclaration, const BufferUsageList& bufferUsages,
                                   HardwareBufferManagerBase* mgr) {
    static const char* const src = "VertexData::reorganiseBuffers";
    HardwareBufferManagerBase* pManager = requireManager(mgr ? mgr : liveManager(), src);
    const VertexDeclaration::VertexElementList& newElems = newDeclaration->getElements();
    // Sources count from 0 to the highest one used, so elements in sources 0 and 2 call for three
    // usages, not two.
    const size_t numSources = newElems.empty() ? 0 : size_t(newDeclaration->getMaxSource()) + 1;
    if (bufferUsages.size() < numSources)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(src) + ": " + std::to_string(bufferUsages.size()) + " buffer usages given for " +
                        std::to_string(numSources) + " sources",
                    src);

    // Match every new element to its old one and check everything before any buffer changes.
    struct Copy {
        // Also the index into newBuffers and newLocks.
        unsigned short newSource;
        size_t newOffset;
        // Not an owning pointer: the old binding keeps the buffer alive until unsetAllBindings
        // below, after the last use.
        HardwareVertexBuffer* oldBuffer;
        size_t oldOffset;
        size_t size;
    };
    std::vector<Copy> copies;
    for (const VertexElement& ne : newElems) {
        // Matched by semantic and index, not by position or source, so an element may move to
        // another buffer or offset.
        const VertexElement* oe = vertexDeclaration->findElementBySemantic(ne.getSemantic(), ne.getIndex());
        if (!oe)
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Element not found in old vertex declaration", src);
        // Copying by the new element's size would read past (or mix up) an element of another type.
        if (oe->getSize() != ne.getSize())
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        String(src) + ": element of semantic " + std::to_string(int(ne.getSemantic())) + " index " +
                            std::to_string(ne.getIndex()) + " has " + std::to_string(ne.getSize()) +
                            " bytes in the new declaration but " + std::to_string(oe->getSize()) + " in the old",
                        src);
        // Throws if the old source has no buffer, which is still before any change.
        const HardwareVertexBufferSharedPtr& oldBuf = vertexBufferBinding->getBuffer(oe->getSource());
        requireFits(*oe, oldBuf->getVertexSize(), src);
        requireFits(ne, newDeclaration->getVertexSize(ne.getSource()), src);
        if (oldBuf->getNumVertices() < vertexCount)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        String(src) + ": a buffer of " + std::to_string(oldBuf->getNumVertices()) +
                            " vertices cannot supply " + std::to_string(vertexCount) + " vertices",
                        src);
        copies.push_back({ne.getSource(), ne.getOffset(), oldBuf.get(), oe->getOffset(), ne.getSize()});
    }

    // Declared before the locks so that, on an exception, the locks are released first and the
    // buffers dropped after them.
    std::vector<HardwareVertexBufferSharedPtr> newBuffers;
    std::vector<ScopedBufferLock> newLocks;
    newBuffers.reserve(numSources);
    newLocks.reserve(numSources);
    for (size_t s = 0; s < numSources; ++s) {
        const size_t vertexSize = newDeclaration->getVertexSize(static_cast<unsigned short>(s));
        newBuffers.push_back(pManager->createVertexBuffer(vertexSize, vertexCount, bufferUsages[s], false));
        newLocks.emplace_back(*newBuffers.back(), HardwareBuffer::LOCK_DISCARD);
    }
    // A buffer bound at several indices is locked only once.
    std::map<HardwareVertexBuffer*, ScopedBufferLock> oldLocks;
    for (const Copy& c : copies)
        if (!oldLocks.count(c.oldBuffer))
            oldLocks.emplace(c.oldBuffer, ScopedBufferLock(*c.oldBuffer, HardwareBuffer::LOCK_READ_ONLY));

    for (const Copy& c : copies) {
        const size_t newVertexSize = newBuffers[c.newSource]->getVertexSize();
        const size_t oldVertexSize = c.oldBuffer->getVertexSize();
        // Both pointers start at the element in vertex 0 and then step by their own buffer's
        // vertex size. Splitting a 24-byte vertex into two buffers of 12, the second half is read
        // at 12, 36, 60 and written at 0, 12, 24.
        unsigned char* dst = newLocks[c.newSource].data() + c.newOffset;
        const unsigned char* from = oldLocks[c.oldBuffer].data() + c.oldOffset;
        for (size_t v = 0; v < vertexCount; ++v, dst += newVertexSize, from += oldVertexSize)
            std::memcpy(dst, from, c.size);
    }
    // The locks must end before the binding is cleared, since that may drop the last reference to
    // an old buffer.
    oldLocks.clear();
    newLocks.clear();

    vertexBufferBinding->unsetAllBindings();
    for (size_t s = 0; s < numSources; ++s)
        vertexBufferBinding->setBinding(static_cast<unsigned short>(s), newBuffers[s]);
    // The caller may pass the current declaration, which must then not be destroyed. A borrowed
    // old declaration is left to its owner.
    if (newDeclaration != vertexDeclaration) {
        if (HardwareBufferManagerBase* creator = mDeleteDclBinding ? liveManager() : nullptr)
            creator->destroyVertexDeclaration(vertexDeclaration);
        vertexDeclaration = newDeclaration;
    }
}

void VertexData::reorganiseBuffers(VertexDeclaration* newDeclaration, HardwareBufferManagerBase* mgr) {
    BufferUsageList usages;
    if (!newDeclaration->getElements().empty()) {
        for (unsigned short b = 0; b <= newDeclaration->getMaxSource(); ++b) {
            // Starts from the strictest usage and loosens it for each old buffer that feeds this
            // source. One dynamic buffer makes the result dynamic, while write-only and
            // discardable survive only if all of them have it. Merging a static write-only buffer
            // with a dynamic readable one gives a dynamic readable one.
            unsigned usage =
                HardwareBuffer::USAGE_STATIC | HardwareBuffer::USAGE_WRITE_ONLY | HardwareBuffer::USAGE_DISCARDABLE;
            for (const VertexElement& de : newDeclaration->findElementsBySource(b)) {
                const VertexElement* se = vertexDeclaration->findElementBySemantic(de.getSemantic(), de.getIndex());
                if (!se)
                    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Element not found in old vertex declaration",
                                "VertexData::reorganiseBuffers");
                const unsigned oldUsage = vertexBufferBinding->getBuffer(se->getSource())->getUsage();
                if (oldUsage & HardwareBuffer::USAGE_DYNAMIC) {
                    usage &= ~unsigned(HardwareBuffer::USAGE_STATIC);
                    usage |= HardwareBuffer::USAGE_DYNAMIC;
                }
                if (!(oldUsage & HardwareBuffer::USAGE_WRITE_ONLY)) usage &= ~unsigned(HardwareBuffer::USAGE_WRITE_ONLY);
                if (!(oldUsage & HardwareBuffer::USAGE_DISCARDABLE))
                    usage &= ~unsigned(HardwareBuffer::USAGE_DISCARDABLE);
            }
            usages.push_back(static_cast<HardwareBuffer::Usage>(usage));
        }
    }
    reorganiseBuffers(newDeclaration, usages, mgr);
}

void VertexData::closeGapsInBindings() {
    if (!vertexBufferBinding->hasGaps()) return;
    // Check first, so that a failure leaves binding and declaration as they were.
    for (const VertexElement& e : vertexDeclaration->getElements())
        if (!vertexBufferBinding->isBufferBound(e.getSource()))
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No buffer is bound to that element source.",
                        "VertexData::closeGapsInBindings");
    VertexBufferBinding::BindingIndexMap bindingIndexMap;
    vertexBufferBinding->closeGaps(bindingIndexMap);
    unsigned short position = 0;
    // Walks a copy, because modifyElement changes the declaration's own list; position follows the
    // order of that list. With buffers at 0 and 3, elements of source 3 are moved to source 1.
    for (const VertexElement& e : VertexDeclaration::VertexElementList(vertexDeclaration->getElements())) {
        const unsigned short target = bindingIndexMap[e.getSource()];
        if (target != e.getSource())
            vertexDeclaration->modifyElement(position, target, e.getOffset(), e.getType(), e.getSemantic(),
                                             e.getIndex());
        ++position;
    }
}

void VertexData::removeUnusedBuffers() {
    std::set<unsigned short> usedSources;
    for (const VertexElement& e : vertexDeclaration->getElements()) usedSources.insert(e.getSource());
    // The indices are collected first, because unsetBinding erases from the map being walked.
    std::vector<unsigned short> unused;
    for (const auto& entry : vertexBufferBinding->getBindings())
        if (!usedSources.count(entry.first)) unused.push_back(entry.first);
    for (unsigned short index : unused) vertexBufferBinding->unsetBinding(index);
    // Removing a buffer can open a gap: with 0, 1 and 2 bound and 1 unused, 2 now has to become 1.
    closeGapsInBindings();
}

// Rewrites packed colours to destType, in the buffers and in the declaration. srcType only says
// how to read elements of the generic VET_COLOUR type; elements marked ARGB or ABGR are read by
// their own type.
void VertexData::convertPackedColour(VertexElementType srcType, VertexElementType destType) {
    static const char* const src = "VertexData::convertPackedColour";
    if (destType != VET_COLOUR_ARGB && destType != VET_COLOUR_ABGR)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid destType parameter", src);
    if (srcType != VET_COLOUR && srcType != VET_COLOUR_ARGB && srcType != VET_COLOUR_ABGR)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Invalid srcType parameter", src);

    auto needsConversion = [destType](VertexElementType t) {
        // Elements already of destType are skipped, so a second call with the same destType
        // changes nothing. VET_COLOUR is included even if srcType equals destType, because its
        // declared type must still become the explicit one.
        return t == VET_COLOUR || ((t == VET_COLOUR_ARGB || t == VET_COLOUR_ABGR) && t != destType);
    };
    for (const auto& entry : vertexBufferBinding->getBindings()) {
        const unsigned short source = entry.first;
        HardwareVertexBuffer& buffer = *entry.second;
        std::vector<VertexElement> elems;
        for (const VertexElement& e : vertexDeclaration->getElements()) {
            if (e.getSource() != source || !needsConversion(e.getType())) continue;
            requireFits(e, buffer.getVertexSize(), src);
            elems.push_back(e);
        }
        if (elems.empty()) continue;

        // A normal lock, since the colours are read before they are written and the other bytes of
        // each vertex must survive.
        ScopedBufferLock lock(buffer, HardwareBuffer::LOCK_NORMAL);
        unsigned char* vertex = lock.data();
        // Converts the whole buffer and not just vertexCount vertices, so that all of it agrees
        // with the new element type.
        for (size_t v = 0; v < buffer.getNumVertices(); ++v, vertex += buffer.getVertexSize()) {
            for (const VertexElement& e : elems) {
                // Elements need not be 4-byte aligned, so go through a local.
                uint32 colour;
                std::memcpy(&colour, vertex + e.getOffset(), sizeof colour);
                VertexElement::convertColourValue(e.getType() == VET_COLOUR ? srcType : e.getType(), destType,
                                                  &colour);
                std::memcpy(vertex + e.getOffset(), &colour, sizeof colour);
            }
        }
        lock.release();

        // The types change right after their own buffer's data. If a later buffer then throws, the
        // declaration still matches the bytes converted so far.
        unsigned short position = 0;
        for (const VertexElement& e : VertexDeclaration::VertexElementList(vertexDeclaration->getElements())) {
            if (e.getSource() == source && needsConversion(e.getType()))
                vertexDeclaration->modifyElement(position, source, e.getOffset(), destType, e.getSemantic(),
                                                 e.getIndex());
            ++position;
        }
    }
}

void VertexData::allocateHardwareAnimationElements(unsigned short count) {
    // The next texture coordinate set after every one in use, so that sparse sets do not collide.
    unsigned int texCoord = 0;
    // With sets 0 and 4 in use, the next one is 5.
    for (const VertexElement& e : vertexDeclaration->getElements())
        if (e.getSemantic() == SEM_TEXTURE_COORDINATES && e.getIndex() + 1u > texCoord) texCoord = e.getIndex() + 1u;
    // Only tops the list up to count: with two entries, a count of 3 adds one and a count of 1
    // removes none.
    for (size_t c = hwAnimationDataList.size(); c < count; ++c) {
        HardwareAnimationData data;
        data.targetBufferIndex = vertexBufferBinding->getNextIndex();
        data.parametric = 0;
        // Extends only the declaration, with each element at offset 0 of its own source. No buffer
        // is bound here, so the caller has to bind one at targetBufferIndex.
        vertexDeclaration->addElement(data.targetBufferIndex, 0, VET_FLOAT3, SEM_TEXTURE_COORDINATES,
                                      static_cast<unsigned short>(texCoord++));
        hwAnimationDataList.push_back(data);
    }
}

} // namespace Zorv
