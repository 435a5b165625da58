// Readers of the older mesh file versions, each overriding only what changed in the next version.
#include "ZorvMeshSerializerImpl.h"

#include <cmath>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMesh.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

MeshSerializerImpl_v1_4::MeshSerializerImpl_v1_4() { mVersion = "[MeshSerializer_v1.40]"; }

// Reads the level count, the manual flag and then one usage chunk for each reduced level: a count
// of 4 means three chunks, for levels 1 to 3. No strategy name is read, so the distance strategy
// is set directly.
void MeshSerializerImpl_v1_4::readMeshLodInfo(DataStreamPtr& stream, Mesh* pMesh) {
    pMesh->setLodStrategyName("Distance");
    uint16 numLevels = 0;
    readShorts(stream, &numLevels, 1);
    bool manual = false;
    readBools(stream, &manual, 1);
    if (numLevels == 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readMeshLodInfo: " + pMesh->getName() +
                        " declares 0 LOD levels, expected at least 1 (the full mesh)",
                    "MeshSerializerImpl::readMeshLodInfo");
    }
    pMesh->_setLodInfo(numLevels, manual);
    for (unsigned short i = 1; i < numLevels; ++i) {
        // At the end of the stream no header is read and the ID becomes 0, so a truncated file
        // ends in the same missing-chunk error as a wrong chunk.
        const unsigned short streamID = stream->eof() ? 0 : readChunk(stream);
        if (streamID != M_MESH_LOD_USAGE) {
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Missing M_MESH_LOD_USAGE stream in " + pMesh->getName(),
                        "MeshSerializerImpl::readMeshLodInfo");
        }
        MeshLodUsage usage;
        // The value is converted before the level readers see it: a stored 2500 becomes a distance
        // of 50.
        readFloats(stream, &usage.userValue, 1);
        // These files store squared distances.
        usage.userValue = std::sqrt(usage.userValue);
        if (manual) {
            readMeshLodUsageManual(stream, pMesh, i, usage);
        } else {
            readMeshLodUsageGenerated(stream, pMesh, i, usage);
        }
        pMesh->_setLodUsage(i, usage);
    }
}

// The strategy name goes unused, which keeps the layout to the count and flag that readMeshLodInfo
// of this class reads back.
void MeshSerializerImpl_v1_4::writeLodSummary(unsigned short numLevels, bool manual, const String&) {
    writeChunkHeader(M_MESH_LOD, STREAM_OVERHEAD_SIZE + sizeof(uint16) + 1);
    writeShorts(&numLevels, 1);
    writeBools(&manual, 1);
}

MeshSerializerImpl_v1_3::MeshSerializerImpl_v1_3() { mVersion = "[MeshSerializer_v1.30]"; }

MeshSerializerImpl_v1_2::MeshSerializerImpl_v1_2() { mVersion = "[MeshSerializer_v1.20]"; }

void MeshSerializerImpl_v1_2::readMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) {
    MeshSerializerImpl::readMesh(stream, pMesh, listener);
    // These files carry no edge lists of their own.
    pMesh->setAutoBuildEdgeLists(true);
}

// Loads one vertex attribute into a buffer of its own, at offset 0 and without padding, and binds
// it at bindIdx. Each component takes 4 bytes: three floats for 100 vertices give a vertex size of
// 12, a count of 300 and 1200 bytes of file data. The words flag selects 32-bit integer reading,
// used for packed colours, instead of float reading.
void MeshSerializerImpl_v1_2::readFixedBuffer(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                              VertexData* dest, size_t componentsPerVertex, VertexElementType type,
                                              VertexElementSemantic sem, unsigned short index, bool words) {
    const size_t vertexSize = componentsPerVertex * 4;
    const size_t count = dest->vertexCount * componentsPerVertex;
    // The byte total is checked before a buffer of that size is created. The cast keeps the
    // multiplication by 4 in 64 bits where size_t is narrower.
    checkAvailable(stream, static_cast<uint64>(count) * 4, "fixed-layout vertex data");
    dest->vertexDeclaration->addElement(bindIdx, 0, type, sem, index);
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, dest->vertexCount, pMesh->getVertexBufferUsage(), pMesh->isVertexBufferShadowed());
    // With no vertices there is nothing to lock or read, yet the buffer is still bound below so
    // that the declared element has a source.
    if (count > 0) {
        void* p = vbuf->lock(HardwareBuffer::LOCK_DISCARD);
        try {
            if (words) {
                readInts(stream, static_cast<uint32*>(p), count);
            } else {
                readFloats(stream, static_cast<float*>(p), count);
            }
        } catch (...) {
            vbuf->unlock();
            throw;
        }
        vbuf->unlock();
    }
    dest->vertexBufferBinding->setBinding(bindIdx, vbuf);
}

// Reads the vertex count and the positions, which have no chunk header of their own, then takes
// optional attribute chunks in whatever order they come. Each attribute uses the next binding:
// positions, normals and two texture coordinate chunks land in bindings 0 to 3, with texture sets
// 0 and 1.
void MeshSerializerImpl_v1_2::readGeometry(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    dest->vertexStart = 0;
    uint32 vertexCount = 0;
    readInts(stream, &vertexCount, 1);
    // Must be set before the attributes are read, since readFixedBuffer sizes its buffers from it.
    dest->vertexCount = vertexCount;
    unsigned short bindIdx = 0;
    readGeometryPositions(bindIdx++, stream, pMesh, dest);
    unsigned short texCoordSet = 0;
    while (!stream->eof()) {
        const unsigned short streamID = readChunk(stream);
        if (streamID == M_GEOMETRY_NORMALS) {
            readGeometryNormals(bindIdx++, stream, pMesh, dest);
        } else if (streamID == M_GEOMETRY_COLOURS) {
            readGeometryColours(bindIdx++, stream, pMesh, dest);
        } else if (streamID == M_GEOMETRY_TEXCOORDS) {
            readGeometryTexCoords(bindIdx++, stream, pMesh, dest, texCoordSet++);
        } else {
            // This header belongs to a chunk that is not handled here, so the stream steps back
            // over it and the caller can read it again.
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
    }
}

void MeshSerializerImpl_v1_2::readGeometryPositions(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                                    VertexData* dest) {
    readFixedBuffer(bindIdx, stream, pMesh, dest, 3, VET_FLOAT3, SEM_POSITION, 0, false);
}

void MeshSerializerImpl_v1_2::readGeometryNormals(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                                  VertexData* dest) {
    readFixedBuffer(bindIdx, stream, pMesh, dest, 3, VET_FLOAT3, SEM_NORMAL, 0, false);
}

void MeshSerializerImpl_v1_2::readGeometryColours(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                                  VertexData* dest) {
    readFixedBuffer(bindIdx, stream, pMesh, dest, 1, VET_COLOUR, SEM_DIFFUSE, 0, true);
}

void MeshSerializerImpl_v1_2::readGeometryTexCoords(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                                    VertexData* dest, unsigned short set) {
    uint16 dim = 0;
    readShorts(stream, &dim, 1);
    // Both the element type and the vertex size derive from dim, so it is checked first. A value
    // of 2 gives VET_FLOAT2 and 8 bytes a vertex.
    if (dim < 1 || dim > 4) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl_v1_2::readGeometryTexCoords: texture coordinates with " +
                        StringConverter::toString(dim) + " components, expected 1 to 4",
                    "MeshSerializerImpl_v1_2::readGeometryTexCoords");
    }
    readFixedBuffer(bindIdx, stream, pMesh, dest, dim, VertexElement::multiplyTypeCount(VET_FLOAT1, dim),
                    SEM_TEXTURE_COORDINATES, set, false);
}

MeshSerializerImpl_v1_1::MeshSerializerImpl_v1_1() { mVersion = "[MeshSerializer_v1.10]"; }

// Lets the v1.2 reader load and bind the set, then edits the finished buffer in place. Sets with
// one, three or four components stay as read.
void MeshSerializerImpl_v1_1::readGeometryTexCoords(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                                    VertexData* dest, unsigned short set) {
    MeshSerializerImpl_v1_2::readGeometryTexCoords(bindIdx, stream, pMesh, dest, set);
    const VertexElement* e = dest->vertexDeclaration->findElementBySemantic(SEM_TEXTURE_COORDINATES, set);
    if (!e || e->getType() != VET_FLOAT2 || dest->vertexCount == 0) return;
    // These files mirror v of two-component coordinates.
    HardwareVertexBufferSharedPtr vbuf = dest->vertexBufferBinding->getBuffer(bindIdx);
    // LOCK_NORMAL keeps the values just loaded, which a discarding lock could lose. The buffer
    // holds this set alone, two floats a vertex, so v of vertex 3 is p[7], and 0.25 becomes 0.75.
    float* p = static_cast<float*>(vbuf->lock(HardwareBuffer::LOCK_NORMAL));
    for (size_t i = 0; i < dest->vertexCount; ++i) p[i * 2 + 1] = 1.0f - p[i * 2 + 1];
    vbuf->unlock();
}

} // namespace Zorv
