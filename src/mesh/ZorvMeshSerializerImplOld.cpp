// Readers of the older mesh file versions, each overriding only what changed in the next version.
#include "ZorvMeshSerializerImpl.h"

#include <cstring>
#include <map>
#include <vector>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

MeshSerializerImpl_v1_4::MeshSerializerImpl_v1_4() { mVersion = "[MeshSerializer_v1.40]"; }

// The strategy is not stored in files of this version, so "Distance" is assumed. With no strategy
// manager running, the mesh gets a null strategy instead.
void MeshSerializerImpl_v1_4::readMeshLodInfo(DataStreamPtr& stream, Mesh* pMesh) {
    LodStrategyManager* lsm = LodStrategyManager::getSingletonPtr();
    pMesh->setLodStrategy(lsm ? lsm->getStrategy("Distance") : nullptr);
    // These files store squared distances.
    readMeshLodLevels(stream, pMesh, true);
}

// Unlike the base version, this writes no strategy name ahead of the count, so the third parameter
// is unused. The size is exactly the header, one 16-bit count and one flag byte: 6 + 2 + 1 = 9.
void MeshSerializerImpl_v1_4::writeLodSummary(unsigned short numLevels, bool manual, const String&) {
    writeChunkHeader(M_MESH_LOD, STREAM_OVERHEAD_SIZE + sizeof(uint16) + 1);
    writeShorts(&numLevels, 1);
    writeBools(&manual, 1);
}

MeshSerializerImpl_v1_3::MeshSerializerImpl_v1_3() { mVersion = "[MeshSerializer_v1.30]"; }

// Reads all triangles first, then one M_EDGE_GROUP chunk per group. The groups get their triStart
// and triCount from reorganiseTriangles at the end, once every group is known.
void MeshSerializerImpl_v1_3::readEdgeListLodInfo(DataStreamPtr& stream, EdgeData* edgeData) {
    uint32 numTriangles = 0, numEdgeGroups = 0;
    readInts(stream, &numTriangles, 1);
    readInts(stream, &numEdgeGroups, 1);
    // 48 is what the loop below takes per triangle: eight 32-bit integers and four floats. The
    // counts come straight from the file, so the check precedes the resizes; on a stream of known
    // size a corrupt count fails here instead of causing a huge allocation. The products are
    // widened because 100,000,000 triangles need 4,800,000,000 bytes, more than 32 bits can hold.
    checkAvailable(stream, static_cast<uint64>(numTriangles) * 48 + static_cast<uint64>(numEdgeGroups) * 14,
                   "edge list triangles and groups");
    edgeData->triangles.resize(numTriangles);
    edgeData->triangleFaceNormals.resize(numTriangles);
    edgeData->triangleLightFacings.resize(numTriangles);
    for (uint32 t = 0; t < numTriangles; ++t) {
        uint32 ints[8];
        readInts(stream, ints, 8);
        EdgeData::Triangle& tri = edgeData->triangles[t];
        tri.indexSet = ints[0];
        tri.vertexSet = ints[1];
        for (int k = 0; k < 3; ++k) {
            tri.vertIndex[k] = ints[2 + k];
            tri.sharedVertIndex[k] = ints[5 + k];
        }
        float n[4];
        readFloats(stream, n, 4);
        edgeData->triangleFaceNormals[t] = Vector4(n[0], n[1], n[2], n[3]);
    }
    // Assumed closed until one degenerate edge in any group clears it.
    edgeData->isClosed = true;
    for (uint32 g = 0; g < numEdgeGroups; ++g) {
        // At the end of the data 0 stands in for the id, so a file cut off here raises the missing
        // group error below rather than a read error from readChunk.
        const unsigned short streamID = atEnd(stream) ? 0 : readChunk(stream);
        if (streamID != M_EDGE_GROUP) {
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "Missing M_EDGE_GROUP stream",
                        "MeshSerializerImpl_v1_3::readEdgeListLodInfo");
        }
        readEdgeGroup(stream, edgeData, false);
        // back() relies on readEdgeGroup having appended the group it just read.
        for (const EdgeData::Edge& e : edgeData->edgeGroups.back().edges) {
            if (e.degenerate) edgeData->isClosed = false;
        }
    }
    reorganiseTriangles(edgeData);
}

// Makes the triangles of each group one run and records it in triStart and triCount. This is a
// stable counting sort by group: count, turn the counts into starts, then move. For triangles of
// groups 0, 1, 0 the counts are 2 and 1, the starts 0 and 2, and the new positions 0, 2, 1.
void MeshSerializerImpl_v1_3::reorganiseTriangles(EdgeData* edgeData) {
    const size_t numTriangles = edgeData->triangles.size();
    // A single group takes the whole list, without comparing vertex sets.
    if (edgeData->edgeGroups.size() == 1) {
        edgeData->edgeGroups[0].triStart = 0;
        edgeData->edgeGroups[0].triCount = numTriangles;
        return;
    }
    // Group position by vertex set; triangles of an unknown set are left where they are and the
    // edge list check rejects them later.
    std::map<size_t, size_t> groupOfSet;
    for (size_t g = 0; g < edgeData->edgeGroups.size(); ++g) {
        // emplace keeps the first group of a repeated vertex set, so a later duplicate ends up
        // with no triangles.
        groupOfSet.emplace(edgeData->edgeGroups[g].vertexSet, g);
        edgeData->edgeGroups[g].triCount = 0;
        edgeData->edgeGroups[g].triStart = 0;
    }
    std::vector<size_t> groupOf(numTriangles, 0);
    for (size_t t = 0; t < numTriangles; ++t) {
        auto found = groupOfSet.find(edgeData->triangles[t].vertexSet);
        if (found == groupOfSet.end()) return;
        groupOf[t] = found->second;
        ++edgeData->edgeGroups[found->second].triCount;
    }
    // Already one run per group, in the order the groups first appear?
    bool contiguous = true;
    std::vector<bool> seen(edgeData->edgeGroups.size(), false);
    // A run begins wherever the group changes, and meeting a group again means it is split. Groups
    // 1, 1, 0 pass, with group 1 starting at 0 and group 0 at 2; groups 0, 1, 0 fail at the third
    // triangle. Starts set before a failure are overwritten below.
    for (size_t t = 0; t < numTriangles && contiguous; ++t) {
        const size_t g = groupOf[t];
        if (t == 0 || groupOf[t - 1] != g) {
            if (seen[g]) contiguous = false;
            seen[g] = true;
            edgeData->edgeGroups[g].triStart = t;
        }
    }
    if (contiguous) return;
    size_t next = 0;
    std::vector<size_t> slot(edgeData->edgeGroups.size());
    for (size_t g = 0; g < edgeData->edgeGroups.size(); ++g) {
        edgeData->edgeGroups[g].triStart = next;
        slot[g] = next;
        next += edgeData->edgeGroups[g].triCount;
    }
    std::vector<size_t> newIndex(numTriangles);
    EdgeData::TriangleList triangles(numTriangles);
    EdgeData::TriangleFaceNormalList normals(numTriangles);
    for (size_t t = 0; t < numTriangles; ++t) {
        // slot begins as a copy of triStart and advances with each triangle placed, so file order
        // is kept within a group and triStart stays intact.
        const size_t to = slot[groupOf[t]]++;
        newIndex[t] = to;
        triangles[to] = edgeData->triangles[t];
        normals[to] = edgeData->triangleFaceNormals[t];
    }
    edgeData->triangles.swap(triangles);
    edgeData->triangleFaceNormals.swap(normals);
    // The edges still refer to the old positions. newIndex maps old to new; without this step they
    // would point at other triangles.
    for (EdgeData::EdgeGroup& g : edgeData->edgeGroups) {
        for (EdgeData::Edge& e : g.edges) {
            // Out-of-range indices stay as they are, for the edge list check to reject.
            if (e.triIndex[0] < numTriangles) e.triIndex[0] = newIndex[e.triIndex[0]];
            // The second index of a degenerate edge is not treated as a triangle reference and
            // stays as read.
            if (!e.degenerate && e.triIndex[1] < numTriangles) e.triIndex[1] = newIndex[e.triIndex[1]];
        }
    }
}

MeshSerializerImpl_v1_2::MeshSerializerImpl_v1_2() { mVersion = "[MeshSerializer_v1.20]"; }

void MeshSerializerImpl_v1_2::readMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) {
    MeshSerializerImpl::readMesh(stream, pMesh, listener);
    // These files carry no edge lists of their own.
    pMesh->setAutoBuildEdgeLists(true);
}

// Loads one attribute into a vertex buffer of its own, which is why the element offset is 0 and
// the vertex size is just the components times 4 bytes, 12 for three floats. dest->vertexCount
// must be set before the call. words marks packed 32-bit values, which must not be adjusted as
// floats.
void MeshSerializerImpl_v1_2::readFixedBuffer(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh,
                                              VertexData* dest, size_t componentsPerVertex, VertexElementType type,
                                              VertexElementSemantic sem, unsigned short index, bool words) {
    const size_t vertexSize = componentsPerVertex * 4;
    // 64-bit arithmetic keeps a large vertex count from the file from wrapping where size_t has 32
    // bits.
    const uint64 count = static_cast<uint64>(dest->vertexCount) * componentsPerVertex;
    std::vector<unsigned char> data = readBlock(stream, count * 4, "fixed-layout vertex data");
    // 32-bit words and floats swap alike.
    flipFromLittleEndian(data.data(), 4, static_cast<size_t>(count));
    // Has to follow the flip, because the hook does float arithmetic and needs host byte order.
    if (!words && sem == SEM_TEXTURE_COORDINATES) {
        adjustTexCoords(data.data(), dest->vertexCount, static_cast<unsigned short>(componentsPerVertex));
    }
    dest->vertexDeclaration->addElement(bindIdx, 0, type, sem, index);
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, dest->vertexCount, pMesh->getVertexBufferUsage(), pMesh->isVertexBufferShadowed());
    // With zero vertices there is nothing to copy, yet the element and the binding are still set
    // up.
    if (!data.empty()) vbuf->writeData(0, data.size(), data.data(), true);
    dest->vertexBufferBinding->setBinding(bindIdx, vbuf);
}

// Hook for versions whose texture coordinates need converting, as in MeshSerializerImpl_v1_1. Here
// they are kept as stored.
void MeshSerializerImpl_v1_2::adjustTexCoords(unsigned char*, size_t, unsigned short) {}

// Positions follow the vertex count without a chunk header; the other attributes are optional
// chunks. Each attribute takes the next binding, so positions, normals and two texture sets use
// bindings 0 to 3, with the texture sets numbered 0 and 1.
void MeshSerializerImpl_v1_2::readGeometry(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    dest->vertexStart = 0;
    uint32 vertexCount = 0;
    readInts(stream, &vertexCount, 1);
    dest->vertexCount = vertexCount;
    unsigned short bindIdx = 0;
    readGeometryPositions(bindIdx++, stream, pMesh, dest);
    unsigned short texCoordSet = 0;
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID == M_GEOMETRY_NORMALS) {
            readGeometryNormals(bindIdx++, stream, pMesh, dest);
        } else if (streamID == M_GEOMETRY_COLOURS) {
            readGeometryColours(bindIdx++, stream, pMesh, dest);
        } else if (streamID == M_GEOMETRY_TEXCOORDS) {
            readGeometryTexCoords(bindIdx++, stream, pMesh, dest, texCoordSet++);
        } else {
            // This chunk is not part of the geometry. Stepping back over its header lets the
            // caller read it again from its id.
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
    // dim decides both the element type and the bytes per vertex, so it is checked before either
    // use; 2 means a two-float type and 8 bytes.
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

// Expects host byte order. The v of vertex i sits at byte (i * 2 + 1) * 4, that is 4, 12, 20 and
// so on, and 0.25 becomes 0.75. memcpy avoids reading the byte array through a float pointer.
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
