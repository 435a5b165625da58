/*
 * Moves the vertex positions out of their buffer into a new one of float triples that is twice as
 * long, so that a shadow volume can use the second half as its extruded copy. Other data that
 * shared the old buffer goes into a remainder buffer, and the binding and declaration are
 * rewritten to match. The checks, buffer creation and copying come before that rewriting, so an
 * exception thrown in them leaves the old layout in place. When vertex programs are supported, a
 * further buffer of w values tells the two halves apart.
 */
#include "ZorvVertexIndexData.h"

#include <cstring>

#include "ZorvBufferLock.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvRoot.h"

namespace Zorv {

namespace {
bool renderSystemRunsVertexPrograms() {
    Root* root = Root::getSingletonPtr();
    RenderSystem* rs = root ? root->getRenderSystem() : nullptr;
    return rs && rs->_supportsVertexPrograms();
}
} // namespace

// Without a position element it returns and changes nothing. A second call would double the
// already doubled buffer, since the vertex count is taken from the bound buffer.
void VertexData::prepareForShadowVolume() {
    static const char* const src = "VertexData::prepareForShadowVolume";
    const VertexElement* found = vertexDeclaration->findElementBySemantic(SEM_POSITION);
    if (!found) return;
    // A copy, because modifyElement overwrites list entries while these original values are still
    // needed for the comparison near the end.
    const VertexElement posElem = *found;
    if (!liveManager()) ZORV_EXCEPT(Exception::ERR_INVALID_STATE, String(src) + ": no hardware buffer manager exists", src);
    const bool vertexPrograms = renderSystemRunsVertexPrograms();

    const unsigned short posOldSource = posElem.getSource();
    HardwareVertexBufferSharedPtr vbuf = vertexBufferBinding->getBuffer(posOldSource);
    const size_t oldVertexSize = vbuf->getVertexSize();
    const size_t posOffset = posElem.getOffset(), posSize = posElem.getSize();
    // Testing posOffset first keeps the subtraction from wrapping. In a 32-byte vertex, 12 bytes
    // at offset 12 pass (12 <= 20), but at offset 24 they are refused (12 > 8).
    if (VertexElement::getBaseType(posElem.getType()) != VET_FLOAT1 || posSize == 0 || posOffset > oldVertexSize ||
        posSize > oldVertexSize - posOffset)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    String(src) + ": the position element (type " + std::to_string(int(posElem.getType())) +
                        ", offset " + std::to_string(posOffset) + ") is not a float element within a vertex of " +
                        std::to_string(oldVertexSize) + " bytes",
                    src);
    const bool wasSharedBuffer = vertexDeclaration->findElementsBySource(posOldSource).size() > 1;
    const size_t numVerts = vbuf->getNumVertices();
    // A two-float position gives 8 / 4 = 2 and keeps z at 0; a four-float one is capped at 3 and
    // loses its last component.
    const size_t posComponents = posSize / sizeof(float) < 3 ? posSize / sizeof(float) : 3;

    HardwareVertexBufferSharedPtr newPosBuffer =
        mMgr->createVertexBuffer(3 * sizeof(float), numVerts * 2, vbuf->getUsage(), vbuf->hasShadowBuffer());
    HardwareVertexBufferSharedPtr newRemainderBuffer;
    if (wasSharedBuffer)
        newRemainderBuffer =
            mMgr->createVertexBuffer(oldVertexSize - posSize, numVerts, vbuf->getUsage(), vbuf->hasShadowBuffer());
    {
        ScopedBufferLock oldLock(*vbuf, HardwareBuffer::LOCK_READ_ONLY);
        ScopedBufferLock posLock(*newPosBuffer, HardwareBuffer::LOCK_DISCARD);
        ScopedBufferLock restLock;
        if (newRemainderBuffer) restLock = ScopedBufferLock(*newRemainderBuffer, HardwareBuffer::LOCK_DISCARD);

        const unsigned char* from = oldLock.data();
        unsigned char* pos = posLock.data();
        unsigned char* rest = restLock.data();
        // With a 32-byte vertex and 12 bytes of position at offset 12, the remainder vertex takes
        // 12 bytes from before it and 8 from after it, 20 in total.
        const size_t tail = oldVertexSize - posOffset - posSize;
        for (size_t v = 0; v < numVerts; ++v) {
            float xyz[3] = {0, 0, 0};
            std::memcpy(xyz, from + posOffset, posComponents * sizeof(float));
            std::memcpy(pos, xyz, sizeof xyz);
            pos += sizeof xyz;
            if (rest) {
                std::memcpy(rest, from, posOffset);
                std::memcpy(rest + posOffset, from + posOffset + posSize, tail);
                rest += oldVertexSize - posSize;
            }
            from += oldVertexSize;
        }
        // The second half is the copy that gets extruded away from the light.
        if (numVerts) std::memcpy(pos, posLock.data(), numVerts * 3 * sizeof(float));
    }

    unsigned short newPosSource = posOldSource;
    if (wasSharedBuffer) {
        vertexBufferBinding->setBinding(posOldSource, newRemainderBuffer);
        unsigned short position = 0;
        for (const VertexElement& e : VertexDeclaration::VertexElementList(vertexDeclaration->getElements())) {
            // Elements behind the position close the gap: with a 12-byte position at 0, an element
            // at 12 moves to 0. The strict comparison leaves the position element itself
            // unchanged, so the equality search below still finds it.
            if (e.getSource() == posOldSource && e.getOffset() > posOffset)
                vertexDeclaration->modifyElement(position, posOldSource, e.getOffset() - posSize, e.getType(),
                                                 e.getSemantic(), e.getIndex());
            ++position;
        }
        // The remainder keeps the old source number, so its elements need no new source; the
        // positions take a fresh one.
        newPosSource = vertexBufferBinding->getNextIndex();
    }
    vertexBufferBinding->setBinding(newPosSource, newPosBuffer);

    unsigned short position = 0;
    for (const VertexElement& e : vertexDeclaration->getElements()) {
        if (e == posElem) {
            vertexDeclaration->modifyElement(position, newPosSource, 0, VET_FLOAT3, SEM_POSITION, posElem.getIndex());
            break;
        }
        ++position;
    }

    if (vertexPrograms) {
        hardwareShadowVolWBuffer = mMgr->createVertexBuffer(sizeof(float), numVerts * 2,
                                                            HardwareBuffer::USAGE_STATIC_WRITE_ONLY, false);
        ScopedBufferLock lock(*hardwareShadowVolWBuffer, HardwareBuffer::LOCK_DISCARD);
        unsigned char* w = lock.data();
        // For three vertices this writes 1, 1, 1, 0, 0, 0, in step with the two halves of the
        // position buffer.
        for (size_t v = 0; v < numVerts * 2; ++v, w += sizeof(float)) {
            const float value = v < numVerts ? 1.0f : 0.0f;
            std::memcpy(w, &value, sizeof value);
        }
    }
}

} // namespace Zorv
