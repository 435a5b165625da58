/*
 * Keeps a sparse map of per-vertex offsets and expands it on request into a dense float buffer
 * with one offset per vertex. Each edit to the map drops the cached buffer, and the next
 * _getHardwareVertexBuffer call rebuilds it for the vertex count it is given.
 */
#include "ZorvPose.h"

#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexDeclaration.h"

namespace Zorv {

Pose::Pose(unsigned short target, const String& name) : mTarget(target), mName(name) {}

void Pose::addVertex(size_t index, const Vector3& offset) {
    mVertexOffsetMap[index] = offset;
    mBuffer.reset();
}

void Pose::removeVertex(size_t index) {
    mVertexOffsetMap.erase(index);
    mBuffer.reset();
}

void Pose::clearVertexOffsets() {
    mVertexOffsetMap.clear();
    mBuffer.reset();
}

const HardwareVertexBufferSharedPtr& Pose::_getHardwareVertexBuffer(size_t numVertices) const {
    if (!mBuffer.isNull() && mBuffer->getNumVertices() == numVertices) return mBuffer;
    // The map is ordered, so its last key is the highest index and this one test covers every
    // write in the loop below.
    if (!mVertexOffsetMap.empty() && mVertexOffsetMap.rbegin()->first >= numVertices) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Pose::_getHardwareVertexBuffer: pose " + mName + " moves vertex " +
                        StringConverter::toString(mVertexOffsetMap.rbegin()->first) + " of data with " +
                        StringConverter::toString(numVertices) + " vertices",
                    "Pose::_getHardwareVertexBuffer");
    }
    std::vector<float> offsets(numVertices * 3, 0.0f);
    for (const auto& v : mVertexOffsetMap) {
        // Vertices absent from the map keep their zeros; an entry for vertex 2 fills floats 6, 7
        // and 8.
        offsets[v.first * 3] = v.second.x;
        offsets[v.first * 3 + 1] = v.second.y;
        offsets[v.first * 3 + 2] = v.second.z;
    }
    mBuffer = HardwareBufferManager::getSingleton().createVertexBuffer(
        VertexElement::getTypeSize(VET_FLOAT3), numVertices, HardwareBuffer::USAGE_STATIC_WRITE_ONLY);
    if (numVertices > 0) mBuffer->writeData(0, offsets.size() * sizeof(float), offsets.data(), true);
    return mBuffer;
}

// The caller owns the returned pose.
Pose* Pose::clone() const {
    Pose* p = new Pose(mTarget, mName);
    p->mVertexOffsetMap = mVertexOffsetMap;
    // The hardware buffer is rebuilt on demand.
    return p;
}

} // namespace Zorv
