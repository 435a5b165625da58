// Readers of the older mesh file versions, each overriding only what changed in the next version.
#include "ZorvMeshSerializerImpl.h"

#include <cstring>
#include <vector>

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

void MeshSerializerImpl_v1_4::readMeshLodInfo(DataStreamPtr& stream, Mesh* pMesh) {
    pMesh->setLodStrategyName("Distance");
    // These files store squared distances.
    readMeshLodLevels(stream, pMesh, true);
}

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

void MeshSerializerImpl_v1_2::readFixedBuffer(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                              VertexData* dest, size_t componentsPerVertex, VertexElementType type,
                                              VertexElementSemantic sem, unsigned short index, bool words) {
    const size_t vertexSize = componentsPerVertex * 4;
    const uint64 count = static_cast<uint64>(dest->vertexCount) * componentsPerVertex;
    std::vector<unsigned char> data = readBlock(stream, count * 4, "fixed-layout vertex data");
    // 32-bit words and floats swap alike.
    flipFromLittleEndian(data.data(), 4, static_cast<size_t>(count));
    if (!words && sem == SEM_TEXTURE_COORDINATES) {
        adjustTexCoords(data.data(), dest->vertexCount, static_cast<unsigned short>(componentsPerVertex));
    }
    dest->vertexDeclaration->addElement(bindIdx, 0, type, sem, index);
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, dest->vertexCount, pMesh->getVertexBufferUsage(), pMesh->isVertexBufferShadowed());
    if (!data.empty()) vbuf->writeData(0, data.size(), data.data(), true);
    dest->vertexBufferBinding->setBinding(bindIdx, vbuf);
}

void MeshSerializerImpl_v1_2::adjustTexCoords(unsigned char*, size_t, unsigned short) {}

void MeshSerializerImpl_v1_2::readGeometry(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    dest->vertexStart = 0;
    uint32 vertexCount = 0;
    readInts(stream, &vertexCount, 1);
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

void MeshSerializerImpl_v1_1::adjustTexCoords(unsigned char* data, size_t vertexCount, unsigned short dim) {
    if (dim != 2) return;
    // These files mirror v of two-component coordinates.
    for (size_t i = 0; i < vertexCount; ++i) {
        float v;
        std::memcpy(&v, data + (i * 2 + 1) * 4, 4);
        v = 1.0f - v;
        std::memcpy(data + (i * 2 + 1) * 4, &v, 4);
    }
}

} // namespace Zorv
