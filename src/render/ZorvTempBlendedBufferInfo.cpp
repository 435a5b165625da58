/*
 * Borrows temporary copies of position and normal buffers and binds them in place of the
 * originals. extractFrom records the source buffers and their binding indices, checkoutTempCopies
 * borrows copies under an automatic release licence, and bindTempCopies puts them into the target
 * at those same indices, so the calls are needed in that order. A copy can be taken back through
 * licenseExpired, which empties the member; buffersCheckedOut tells whether the copies are still
 * held and touches them.
 */
#include "ZorvHardwareBufferManager.h"

#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
// Copies are lent by the manager that created the source buffer; buffers made outside any
// manager borrow from the process-wide one.
HardwareBufferManagerBase* lenderOf(const HardwareVertexBufferSharedPtr& buffer) {
    HardwareBufferManagerBase* mgr = buffer ? buffer->getManager() : nullptr;
    return mgr ? mgr : HardwareBufferManager::getSingletonPtr();
}

void giveBack(HardwareVertexBufferSharedPtr& copy) {
    if (!copy) return;
    // A local reference: the manager tells this licensee, which resets the member.
    HardwareVertexBufferSharedPtr held = copy;
    // A copy without a manager is returned to no one; the reset below just drops this reference.
    if (HardwareBufferManagerBase* mgr = held->getManager()) mgr->releaseVertexBufferCopy(held);
    copy.reset();
}
} // namespace

TempBlendedBufferInfo::~TempBlendedBufferInfo() {
    giveBack(destPositionBuffer);
    giveBack(destNormalBuffer);
}

void TempBlendedBufferInfo::extractFrom(const VertexData* sourceData) {
    const VertexDeclaration* decl = sourceData->vertexDeclaration;
    const VertexBufferBinding* binding = sourceData->vertexBufferBinding;
    // Cleared first, so that data lacking an element does not keep the buffer of an earlier call.
    srcPositionBuffer.reset();
    srcNormalBuffer.reset();
    posNormalShareBuffer = false;

    const VertexElement* posElem = decl->findElementBySemantic(SEM_POSITION);
    if (posElem) {
        posBindIndex = posElem->getSource();
        srcPositionBuffer = binding->getBuffer(posBindIndex);
    }
    const VertexElement* normElem = decl->findElementBySemantic(SEM_NORMAL);
    if (normElem) {
        normBindIndex = normElem->getSource();
        // With both elements in source 0, the position copy carries the normals too and
        // srcNormalBuffer stays null. With normals in source 1, they get a buffer of their own.
        if (posElem && normBindIndex == posBindIndex)
            posNormalShareBuffer = true;
        else
            srcNormalBuffer = binding->getBuffer(normBindIndex);
    }
}

void TempBlendedBufferInfo::checkoutTempCopies(bool positions, bool normals) {
    bindPositions = positions;
    bindNormals = normals;
    // A copy that is still held is kept, so repeated calls do not borrow a second one.
    if (positions && srcPositionBuffer && !destPositionBuffer)
        destPositionBuffer = lenderOf(srcPositionBuffer)->allocateVertexBufferCopy(
            srcPositionBuffer, HardwareBufferManagerBase::LICENSE_AUTOMATIC_RELEASE, this);
    if (normals && !posNormalShareBuffer && srcNormalBuffer && !destNormalBuffer)
        destNormalBuffer = lenderOf(srcNormalBuffer)->allocateVertexBufferCopy(
            srcNormalBuffer, HardwareBufferManagerBase::LICENSE_AUTOMATIC_RELEASE, this);
}

void TempBlendedBufferInfo::bindTempCopies(VertexData* targetData, bool suppressHardwareUpload) {
    if (bindPositions && destPositionBuffer) {
        destPositionBuffer->suppressHardwareUpdate(suppressHardwareUpload);
        targetData->vertexBufferBinding->setBinding(posBindIndex, destPositionBuffer);
    }
    if (bindNormals && !posNormalShareBuffer && destNormalBuffer) {
        destNormalBuffer->suppressHardwareUpdate(suppressHardwareUpload);
        targetData->vertexBufferBinding->setBinding(normBindIndex, destNormalBuffer);
    }
}

bool TempBlendedBufferInfo::buffersCheckedOut(bool positions, bool normals) const {
    // Shared normals live in the position copy, so asking for normals alone still needs that copy.
    if (positions || (normals && posNormalShareBuffer)) {
        if (!destPositionBuffer) return false;
        if (HardwareBufferManagerBase* mgr = destPositionBuffer->getManager())
            mgr->touchVertexBufferCopy(destPositionBuffer);
    }
    // Data without a separate normal buffer has nothing more to hold.
    if (normals && !posNormalShareBuffer && srcNormalBuffer) {
        if (!destNormalBuffer) return false;
        if (HardwareBufferManagerBase* mgr = destNormalBuffer->getManager())
            mgr->touchVertexBufferCopy(destNormalBuffer);
    }
    return true;
}

void TempBlendedBufferInfo::licenseExpired(HardwareBuffer* buffer) {
    // Only the member that holds the expired buffer is emptied; the other copy stays held.
    if (buffer == destPositionBuffer.get()) destPositionBuffer.reset();
    if (buffer == destNormalBuffer.get()) destNormalBuffer.reset();
}

} // namespace Zorv
