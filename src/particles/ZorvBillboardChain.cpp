/*
 * Draws ribbons of camera-facing quads from elements kept in fixed-size rings, one ring per chain,
 * all held in one array and one pair of buffers. Adding, removing or changing elements only edits
 * the rings and raises dirty flags. A camera notification later rewrites the vertices of the
 * drawable chains, because the ribbon turns toward the eye, while queueing for rendering rewrites
 * the indices only after the rings or buffers have changed. Both passes first bring the buffers up
 * to date, and both rely on the same mapping from ring slot to vertex pair, which must stay in
 * step.
 */
#include "ZorvBillboardChain.h"

#include <algorithm>
#include <cstring>

#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvNode.h"
#include "ZorvPackedColour.h"
#include "ZorvRenderOperation.h"
#include "ZorvRenderQueue.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

const String BillboardChainFactory::FACTORY_TYPE_NAME = "BillboardChain";
// The largest size_t value can't be a slot number, so it marks a ring without elements in both
// head and tail.
const size_t BillboardChain::SEGMENT_EMPTY = ~size_t(0);

// Only the element storage is set up here. Hardware buffers are created by setupBuffers, on the
// first camera notification or queueing that needs them.
BillboardChain::BillboardChain(const String& name, size_t maxElements, size_t numberOfChains, bool useTextureCoords,
                               bool useColours, bool dynamic)
    : MovableObject(name), mMaxElementsPerChain(maxElements), mChainCount(numberOfChains),
      mUseTexCoords(useTextureCoords), mUseVertexColour(useColours), mDynamic(dynamic) {
    // Zero elements would make the slot arithmetic divide by zero and put the first element at
    // slot -1. Zero chains are accepted: the list is then empty and setupBuffers creates nothing.
    if (maxElements == 0)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "A billboard chain needs at least one element per chain",
                    "BillboardChain::BillboardChain");
    mVertexData = new VertexData();
    mIndexData = new IndexData();
    setupChainContainers();
    mVertexData->vertexStart = 0;
    // Before the material manager has made its defaults the chain starts without a material.
    if (MaterialManager* mm = MaterialManager::getSingletonPtr()) {
        mMaterial = mm->getByName(mMaterialName).staticCast<Material>();
        if (mMaterial) mMaterial->load();
    }
}

BillboardChain::~BillboardChain() {
    delete mVertexData;
    delete mIndexData;
}

// Gives each chain a fixed range of the shared element array and empties every ring, so all
// existing elements are lost. With 3 chains of 20 elements the ranges start at 0, 20 and 40, and
// the vertex count is 120, two for each slot whether it is in use or not.
void BillboardChain::setupChainContainers() {
    mChainElementList.assign(mChainCount * mMaxElementsPerChain, Element());
    mVertexData->vertexCount = mChainElementList.size() * 2;
    mChainSegmentList.resize(mChainCount);
    for (size_t i = 0; i < mChainCount; ++i) {
        ChainSegment& seg = mChainSegmentList[i];
        seg.start = i * mMaxElementsPerChain;
        seg.head = seg.tail = SEGMENT_EMPTY;
    }
    mBoundsDirty = true;
}

// Lays out one interleaved vertex in buffer 0. updateVertexBuffer writes the fields by hand in
// this same order, position, colour, texture coordinates, so a change to one has to be made in the
// other.
void BillboardChain::setupVertexDeclaration() {
    if (!mVertexDeclDirty) return;
    VertexDeclaration* decl = mVertexData->vertexDeclaration;
    decl->removeAllElements();
    size_t offset = 0;
    decl->addElement(0, offset, VET_FLOAT3, SEM_POSITION);
    offset += VertexElement::getTypeSize(VET_FLOAT3);
    if (mUseVertexColour) {
        decl->addElement(0, offset, VET_COLOUR, SEM_DIFFUSE);
        offset += VertexElement::getTypeSize(VET_COLOUR);
    }
    if (mUseTexCoords) decl->addElement(0, offset, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    if (!mUseTexCoords && !mUseVertexColour) {
        LogManager::getSingleton().logMessage(
            "Error - BillboardChain '" + mName +
            "' is using neither texture coordinates or vertex colours; it will not be visible on some rendering "
            "APIs so you should change this so you use one or the other.");
    }
    mVertexDeclDirty = false;
}

// Called at the start of both update passes, so whichever runs first after a change does the work.
// The declaration comes first because the vertex size used for the new buffer is taken from it.
void BillboardChain::setupBuffers() {
    setupVertexDeclaration();
    if (!mBuffersNeedRecreating) return;
    VertexBufferBinding* bind = mVertexData->vertexBufferBinding;
    // The old buffers are let go and the index count zeroed before the size check, so a chain
    // object that has shrunk to no slots keeps nothing to draw.
    bind->unsetAllBindings();
    mIndexData->indexBuffer.setNull();
    mIndexData->indexCount = 0;
    const size_t vertexCount = mChainElementList.size() * 2;
    if (vertexCount > 0) {
        HardwareBufferManager& mgr = HardwareBufferManager::getSingleton();
        bind->setBinding(0, mgr.createVertexBuffer(mVertexData->vertexDeclaration->getVertexSize(0), vertexCount,
                                                   HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE));
        // Sixteen bits address 65536 vertices; longer or more chains need the wider type.
        mIndexData->indexBuffer = mgr.createIndexBuffer(
            vertexCount > 65536 ? HardwareIndexBuffer::INDEX_32BIT : HardwareIndexBuffer::INDEX_16BIT,
            mChainElementList.size() * 6,
            mDynamic ? HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY : HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    }
    mBuffersNeedRecreating = false;
    // A new index buffer has no contents yet, so updateIndexBuffer must fill it even when no ring
    // has changed.
    mIndexContentDirty = true;
}

// Changes the ring size for all chains and discards their elements, since the slot ranges move.
// The check comes first, so a rejected call leaves the object as it was.
void BillboardChain::setMaxChainElements(size_t maxElements) {
    if (maxElements == 0)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "A billboard chain needs at least one element per chain",
                    "BillboardChain::setMaxChainElements");
    mMaxElementsPerChain = maxElements;
    setupChainContainers();
    mBuffersNeedRecreating = mIndexContentDirty = true;
}

// Every chain is emptied, including those whose index stays valid, because the containers are
// rebuilt from scratch.
void BillboardChain::setNumberOfChains(size_t numChains) {
    mChainCount = numChains;
    setupChainContainers();
    mBuffersNeedRecreating = mIndexContentDirty = true;
}

// Switching this changes the vertex size, so the declaration and the buffers both have to be
// rebuilt. The elements themselves are kept.
void BillboardChain::setUseTextureCoords(bool use) {
    mUseTexCoords = use;
    mVertexDeclDirty = mBuffersNeedRecreating = mIndexContentDirty = true;
}

void BillboardChain::setUseVertexColours(bool use) {
    mUseVertexColour = use;
    mVertexDeclDirty = mBuffersNeedRecreating = mIndexContentDirty = true;
}

// Only the index buffer's usage depends on this flag; the vertex buffer is created as discardable
// either way because it is rewritten for each camera.
void BillboardChain::setDynamic(bool dyn) {
    mDynamic = dyn;
    mBuffersNeedRecreating = mIndexContentDirty = true;
}

// ---- elements -------------------------------------------------------------------------------

void BillboardChain::checkChainIndex(size_t chainIndex, const char* source) const {
    if (chainIndex >= mChainCount) ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "chainIndex out of bounds", source);
}

// For changes that move a head or tail. The indices follow from those two alone, so this is where
// they are marked stale, together with the bounds the parent node has to pick up again.
void BillboardChain::notifyStructureChanged() {
    mIndexContentDirty = true;
    mBoundsDirty = true;
    if (mParentNode) mParentNode->needUpdate();
}

// Puts the element at the head of the chain, where it becomes element 0 and pushes the index of
// the others up by one.
void BillboardChain::addChainElement(size_t chainIndex, const Element& element) {
    checkChainIndex(chainIndex, "BillboardChain::addChainElement");
    ChainSegment& seg = mChainSegmentList[chainIndex];
    // Rings fill downward from the last slot. With four slots, the first three elements land in
    // slots 3, 2 and 1, leaving head at 1 and tail at 3, so reading upward from head goes from
    // newest to oldest.
    if (seg.head == SEGMENT_EMPTY) {
        seg.tail = mMaxElementsPerChain - 1;
        seg.head = seg.tail;
    } else {
        // With four slots, all filled, head is 0 and tail is 3. The next element wraps head round
        // to 3, which meets the tail, so the tail retreats to 2 and the count stays at four.
        seg.head = prevSlot(seg.head);
        // A full ring overwrites its oldest element.
        if (seg.head == seg.tail) seg.tail = prevSlot(seg.tail);
    }
    mChainElementList[seg.start + seg.head] = element;
    notifyStructureChanged();
}

// Drops the oldest element, the one at the tail. Its slot is not cleared, only left outside the
// head-to-tail range, and an empty chain is left as it is.
void BillboardChain::removeChainElement(size_t chainIndex) {
    checkChainIndex(chainIndex, "BillboardChain::removeChainElement");
    ChainSegment& seg = mChainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY) return;
    // Head and tail on the same slot mean one element, not none, so removing it has to set the
    // empty marker explicitly.
    if (seg.tail == seg.head)
        seg.head = seg.tail = SEGMENT_EMPTY;
    else
        seg.tail = prevSlot(seg.tail);
    notifyStructureChanged();
}

void BillboardChain::clearChain(size_t chainIndex) {
    checkChainIndex(chainIndex, "BillboardChain::clearChain");
    ChainSegment& seg = mChainSegmentList[chainIndex];
    seg.head = seg.tail = SEGMENT_EMPTY;
    notifyStructureChanged();
}

void BillboardChain::clearAllChains() {
    for (size_t i = 0; i < mChainCount; ++i) clearChain(i);
}

// Replaces an element in place, counting from the newest at index 0. Head and tail don't move, so
// the indices stay valid and only the bounds are marked stale; the new position reaches the vertex
// buffer at the next camera notification.
void BillboardChain::updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element) {
    checkChainIndex(chainIndex, "BillboardChain::updateChainElement");
    const ChainSegment& seg = mChainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Chain segment is empty", "BillboardChain::updateChainElement");
    if (elementIndex >= getNumChainElements(chainIndex))
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "BillboardChain::updateChainElement: element " + StringConverter::toString(elementIndex) +
                        " of a chain of " + StringConverter::toString(getNumChainElements(chainIndex)),
                    "BillboardChain::updateChainElement");
    // The modulo carries the index past the end of the ring. With four slots and head at 3,
    // element 2 is (3 + 2) % 4, slot 1.
    mChainElementList[seg.start + (seg.head + elementIndex) % mMaxElementsPerChain] = element;
    mBoundsDirty = true;
    if (mParentNode) mParentNode->needUpdate();
}

// The reference points into the shared array. A later add may overwrite that slot, and resizing
// the containers can leave the reference dangling, so copy the element if it has to outlive such a
// call.
const BillboardChain::Element& BillboardChain::getChainElement(size_t chainIndex, size_t elementIndex) const {
    checkChainIndex(chainIndex, "BillboardChain::getChainElement");
    const ChainSegment& seg = mChainSegmentList[chainIndex];
    // An empty ring's slots hold stale elements: reading them would hide the caller's mistake.
    if (seg.head == SEGMENT_EMPTY)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Chain segment is empty", "BillboardChain::getChainElement");
    if (elementIndex >= getNumChainElements(chainIndex))
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "BillboardChain::getChainElement: element " + StringConverter::toString(elementIndex) +
                        " of a chain of " + StringConverter::toString(getNumChainElements(chainIndex)),
                    "BillboardChain::getChainElement");
    return mChainElementList[seg.start + (seg.head + elementIndex) % mMaxElementsPerChain];
}

size_t BillboardChain::getNumChainElements(size_t chainIndex) const {
    checkChainIndex(chainIndex, "BillboardChain::getNumChainElements");
    const ChainSegment& seg = mChainSegmentList[chainIndex];
    if (seg.head == SEGMENT_EMPTY) return 0;
    if (seg.tail >= seg.head) return seg.tail - seg.head + 1;
    // The range wraps past the last slot. With four slots, head 3 and tail 1 the result is 1 - 3 +
    // 4 + 1, three elements in slots 3, 0 and 1. The unsigned subtraction wraps below zero, but
    // the additions bring it back.
    return seg.tail - seg.head + mMaxElementsPerChain + 1;
}

// ---- material -------------------------------------------------------------------------------

void BillboardChain::setMaterialName(const String& name, const String& groupName) {
    // The requested name is kept even when the lookup fails and the fallback material is used
    // instead.
    mMaterialName = name;
    MaterialManager* mm = MaterialManager::getSingletonPtr();
    mMaterial = mm ? mm->getByName(name, groupName).staticCast<Material>() : MaterialPtr();
    if (!mMaterial) {
        LogManager::getSingleton().logMessage("Can't assign material " + name + " to BillboardChain " + mName +
                                              " because this Material does not exist. Have you forgotten to "
                                              "define it in a .material script?");
        // The fallback is looked up only after the failure has been logged. Without a material
        // manager both lookups give a null pointer, so the call ends in the exception and never
        // reaches load().
        mMaterial = mm ? mm->getByName("BaseWhiteNoLighting").staticCast<Material>() : MaterialPtr();
        if (!mMaterial)
            ZORV_EXCEPT(Exception::ERR_INTERNAL,
                        "Can't assign default material to BillboardChain of " + mName +
                            ". Did you forget to call MaterialManager::initialise()?",
                        "BillboardChain.setMaterialName");
    }
    mMaterial->load();
}

// ---- geometry -------------------------------------------------------------------------------

Vector3 BillboardChain::toNodeSpace(const Vector3& pos) const {
    if (!mParentNode) return pos;
    return (mParentNode->_getDerivedOrientation().Inverse() * (pos - mParentNode->_getDerivedPosition())) /
           mParentNode->_getDerivedScale();
}

// Refreshes the cached box and radius only when an edit has marked them stale, so many edits in a
// row cost a single pass over the elements.
void BillboardChain::updateBoundingBox() const {
    if (!mBoundsDirty) return;
    // Merging only ever enlarges a box, so without this reset it could not shrink after elements
    // were removed or moved inward.
    mAABB.setNull();
    for (const ChainSegment& seg : mChainSegmentList) {
        if (seg.head == SEGMENT_EMPTY) continue;
        // The test for the tail sits at the end of the loop because the step after the tail of a
        // full ring is the head again, and a chain of one element starts on its tail. A condition
        // at the top would miss elements in both cases.
        for (size_t e = seg.head;; e = nextSlot(e)) {
            const Element& elem = mChainElementList[seg.start + e];
            // The ribbon turns with the camera, so the margin can't depend on its direction. A
            // full width on every axis covers it from all sides, as the vertices lie only half a
            // width from the element.
            const Vector3 w(elem.width, elem.width, elem.width);
            mAABB.merge(AxisAlignedBox(elem.position - w, elem.position + w));
            if (e == seg.tail) break;
        }
    }
    mRadius = mAABB.isNull() ? 0
                             : Math::Sqrt(std::max(mAABB.getMinimum().squaredLength(),
                                                   mAABB.getMaximum().squaredLength()));
    mBoundsDirty = false;
}

const AxisAlignedBox& BillboardChain::getBoundingBox() const {
    updateBoundingBox();
    return mAABB;
}

Real BillboardChain::getBoundingRadius() const {
    updateBoundingBox();
    return mRadius;
}

// Turns each element into two vertices, one on each side of the line, spread at right angles to
// both the line and the view. The result holds for this camera only, so every camera notification
// runs it again.
void BillboardChain::updateVertexBuffer(Camera* cam) {
    setupBuffers();
    if (!mVertexData->vertexBufferBinding->isBufferBound(0)) return;
    HardwareVertexBufferSharedPtr buf = mVertexData->vertexBufferBinding->getBuffer(0);
    // Discarding gives up the old contents, so all drawable chains are written anew, changed or
    // not. Chains skipped below leave their vertices unset, which is harmless because
    // updateIndexBuffer skips the same ones.
    uint8* base = static_cast<uint8*>(buf->lock(HardwareBuffer::LOCK_DISCARD));
    const size_t stride = buf->getVertexSize();
    const VertexElementType colourType = currentColourVertexType();
    const Vector3 eyePos = toNodeSpace(cam->getDerivedPosition());

    for (const ChainSegment& seg : mChainSegmentList) {
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        size_t laste = seg.head;
        for (size_t e = seg.head;; e = nextSlot(e)) {
            const Element& elem = mChainElementList[seg.start + e];
            // The ends have one neighbour and use the direction to it. Inner elements use the line
            // from the previous to the next neighbour, so the two quads that meet there share one
            // edge and the ribbon bends without a gap.
            Vector3 tangent;
            if (e == seg.head)
                tangent = mChainElementList[seg.start + nextSlot(e)].position - elem.position;
            else if (e == seg.tail)
                tangent = elem.position - mChainElementList[seg.start + laste].position;
            else
                tangent = mChainElementList[seg.start + nextSlot(e)].position -
                          mChainElementList[seg.start + laste].position;
            // The cross product is perpendicular to the ribbon and to the line of sight, which
            // makes the strip face the eye. Its length varies with distance and spacing, so it is
            // normalised before being scaled to half the width.
            Vector3 perp = tangent.crossProduct(eyePos - elem.position);
            perp.normalise();
            perp *= elem.width * Real(0.5);
            const Vector3 pos[2] = {elem.position - perp, elem.position + perp};

            // The slot fixes the vertex position, not the element's order in the chain. In the
            // second of two chains of 20, slot 3 gives (20 + 3) * 2, vertices 46 and 47, and the
            // index buffer computes the same numbers.
            uint8* p = base + (seg.start + e) * 2 * stride;
            for (int side = 0; side < 2; ++side, p += stride) {
                float* f = reinterpret_cast<float*>(p);
                f[0] = pos[side].x;
                f[1] = pos[side].y;
                f[2] = pos[side].z;
                f += 3;
                if (mUseVertexColour) {
                    // The packed colour takes the room of one float. Its bits are copied rather
                    // than assigned, since an assignment would convert the integer to a
                    // floating-point number.
                    const uint32 c = packColour(elem.colour, colourType);
                    std::memcpy(f, &c, sizeof(c));
                    ++f;
                }
                if (mUseTexCoords) {
                    // The element's own coordinate runs along the ribbon, and the two ends of
                    // mOtherTexCoordRange go to its two sides. The direction setting only picks
                    // which of them is u and which is v.
                    if (mTexCoordDir == TCD_U) {
                        f[0] = elem.texCoord;
                        f[1] = mOtherTexCoordRange[side];
                    } else {
                        f[0] = mOtherTexCoordRange[side];
                        f[1] = elem.texCoord;
                    }
                }
            }
            if (e == seg.tail) break;
            laste = e;
        }
    }
    buf->unlock();
}

// Writes two triangles for each pair of neighbouring elements. The indices depend on the ring
// positions and not on the camera, so unlike the vertices they are kept until the structure
// changes.
void BillboardChain::updateIndexBuffer() {
    setupBuffers();
    if (!mIndexContentDirty) return;
    // Cleared only after setupBuffers, which raises the flag itself when it makes a new buffer.
    mIndexContentDirty = false;
    mIndexData->indexStart = 0;
    mIndexData->indexCount = 0;
    if (!mIndexData->indexBuffer) return;
    void* data = mIndexData->indexBuffer->lock(HardwareBuffer::LOCK_DISCARD);
    // One body serves both index widths: T is deduced from the pointer passed in. A full ring of n
    // slots has n - 1 links and writes 6 * (n - 1) indices, which fits the six per slot reserved
    // in setupBuffers.
    auto fill = [this](auto* idx) {
        typedef std::remove_reference_t<decltype(*idx)> T;
        size_t count = 0;
        for (const ChainSegment& seg : mChainSegmentList) {
            if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
            for (size_t e = seg.head;;) {
                const size_t ne = nextSlot(e);
                // For a link from slot 3 to slot 0 in a chain starting at 0, b is 6 and n is 0,
                // giving the triangles 6, 7, 0 and 7, 1, 0. The wrap needs no special case.
                const T b = static_cast<T>((seg.start + e) * 2);
                const T n = static_cast<T>((seg.start + ne) * 2);
                idx[count++] = b;
                idx[count++] = b + 1;
                idx[count++] = n;
                idx[count++] = b + 1;
                idx[count++] = n + 1;
                idx[count++] = n;
                if (ne == seg.tail) break;
                e = ne;
            }
        }
        return count;
    };
    // The width is read from the buffer itself, so the values written match the type it was
    // created with.
    mIndexData->indexCount = mIndexData->indexBuffer->getType() == HardwareIndexBuffer::INDEX_32BIT
                                 ? fill(static_cast<uint32*>(data))
                                 : fill(static_cast<uint16*>(data));
    mIndexData->indexBuffer->unlock();
}

// ---- movable object and renderable ----------------------------------------------------------

void BillboardChain::_notifyCurrentCamera(Camera* cam) {
    MovableObject::_notifyCurrentCamera(cam);
    updateVertexBuffer(cam);
}

void BillboardChain::_updateRenderQueue(RenderQueue* queue) {
    updateIndexBuffer();
    // No chain has two elements to join, so there is nothing to draw and the object stays out of
    // the queue.
    if (mIndexData->indexCount == 0) return;
    if (mRenderQueuePrioritySet)
        queue->addRenderable(this, mRenderQueueID, mRenderQueuePriority);
    else if (mRenderQueueIDSet)
        queue->addRenderable(this, mRenderQueueID);
    else
        queue->addRenderable(this);
}

// Hands out pointers to data this object owns and deletes in its destructor, so the operation must
// not outlive the chain.
void BillboardChain::getRenderOperation(RenderOperation& op) {
    op.indexData = mIndexData;
    op.operationType = RenderOperation::OP_TRIANGLE_LIST;
    op.srcRenderable = this;
    op.useIndexes = true;
    op.vertexData = mVertexData;
}

void BillboardChain::getWorldTransforms(Matrix4* xform) const { *xform = _getParentNodeFullTransform(); }

Real BillboardChain::getSquaredViewDepth(const Camera* cam) const {
    const AxisAlignedBox& box = getBoundingBox();
    const Vector3 centre = box.isFinite() ? box.getCenter() : Vector3::ZERO;
    return (cam->getDerivedPosition() - centre).squaredLength();
}

Technique* BillboardChain::getTechnique() const { return mMaterial ? mMaterial->getBestTechnique(0, this) : nullptr; }

const String& BillboardChain::getMovableType() const { return BillboardChainFactory::FACTORY_TYPE_NAME; }

void BillboardChain::visitRenderables(Renderable::Visitor* visitor, bool /*debugRenderables*/) {
    visitor->visit(this, 0, false);
}

// ---- factory --------------------------------------------------------------------------------

MovableObject* BillboardChainFactory::createInstanceImpl(const String& name, const NameValuePairList* params) {
    size_t maxElements = 20;
    size_t numberOfChains = 1;
    bool useTex = true, useCol = true, dynamic = true;
    if (params) {
        auto ni = params->find("maxElements");
        if (ni != params->end()) maxElements = StringConverter::parseUnsignedLong(ni->second);
        ni = params->find("numberOfChains");
        if (ni != params->end()) numberOfChains = StringConverter::parseUnsignedLong(ni->second);
        ni = params->find("useTextureCoords");
        if (ni != params->end()) useTex = StringConverter::parseBool(ni->second);
        ni = params->find("useVertexColours");
        if (ni != params->end()) useCol = StringConverter::parseBool(ni->second);
        ni = params->find("dynamic");
        if (ni != params->end()) dynamic = StringConverter::parseBool(ni->second);
    }
    return new BillboardChain(name, maxElements, numberOfChains, useTex, useCol, dynamic);
}

void BillboardChainFactory::destroyInstance(MovableObject* obj) { delete obj; }

} // namespace Zorv
