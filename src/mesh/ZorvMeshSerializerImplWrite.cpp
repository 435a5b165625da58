// The writing half of the current mesh file version.
#include "ZorvMeshSerializerImpl.h"

#include <cstring>
#include <vector>

#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLodStrategy.h"
#include "ZorvLogManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
/// Closes the output file however the export ends.
struct FileCloser {
    // A reference to the serializer's own pointer: once exportMesh has closed the file and cleared
    // the pointer, the destructor finds nothing left to close.
    FILE*& file;
    ~FileCloser() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

size_t elementDataSize(const VertexData* vd) {
    size_t n = 0;
    for (const VertexElement& e : vd->vertexDeclaration->getElements()) n += e.getSize() * vd->vertexCount;
    return n;
}
} // namespace

// Validates the mesh, then writes the file header and the mesh chunk from front to back. The byte
// order is settled before the first write because the number writers depend on it.
void MeshSerializerImpl::exportMesh(const Mesh* pMesh, const String& filename, Endian endianMode) {
    LogManager::getSingleton().logMessage("MeshSerializer writing mesh data to " + filename + "...");
    determineEndianness(endianMode);
    // Checked before fopen, whose "wb" mode would empty an existing file even for a mesh that is
    // then refused.
    if (pMesh->getBounds().isNull() || pMesh->getBoundingSphereRadius() == 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "The Mesh you have supplied does not have its bounds completely defined. Define them first before "
                    "exporting.",
                    "MeshSerializerImpl::exportMesh");
    }
    mpfFile = std::fopen(filename.c_str(), "wb");
    if (!mpfFile) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Unable to open file " + filename + " for writing",
                    "MeshSerializerImpl::exportMesh");
    }
    // Created once the open has succeeded; from here on an exception in one of the writers still
    // closes the file.
    FileCloser closer{mpfFile};
    writeFileHeader();
    LogManager::getSingleton().logMessage("File header written.");
    LogManager::getSingleton().logMessage("Writing mesh data...");
    writeMesh(pMesh);
    LogManager::getSingleton().logMessage("Mesh data exported.");
    // The explicit close is checked because buffered data may reach the disk only now, so a full
    // disk can first show up as a failed fclose.
    if (std::fclose(mpfFile) != 0) {
        // The pointer is invalid after fclose even on failure. It is cleared before throwing, or
        // the closer would close the file a second time.
        mpfFile = nullptr;
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Unable to finish writing " + filename,
                    "MeshSerializerImpl::exportMesh");
    }
    mpfFile = nullptr;
    LogManager::getSingleton().logMessage("MeshSerializer export successful.");
}

// Writes the mesh as one chunk with the others nested inside. The bounds and the sub-mesh name
// table are written unconditionally, the other parts when the mesh has them.
void MeshSerializerImpl::writeMesh(const Mesh* pMesh) {
    writeChunkHeader(M_MESH, calcMeshSize(pMesh));
    const bool skelAnim = pMesh->hasSkeleton();
    // A bare byte right after the header rather than a chunk, so it has to come before the first
    // nested chunk.
    writeBools(&skelAnim, 1);
    if (pMesh->sharedVertexData) writeGeometry(pMesh->sharedVertexData);
    for (unsigned short i = 0; i < pMesh->getNumSubMeshes(); ++i) {
        LogManager::getSingleton().logMessage("Writing submesh...");
        writeSubMesh(pMesh->getSubMesh(i));
        LogManager::getSingleton().logMessage("Submesh exported.");
    }
    if (pMesh->hasSkeleton()) {
        writeSkeletonLink(pMesh->getSkeletonName());
        // The map key is dropped because each assignment carries its own vertexIndex.
        for (const auto& a : pMesh->getBoneAssignments()) writeMeshBoneAssignment(a.second);
    }
    // Level 0 gets no record of its own, so with a single level there is nothing to store.
    if (pMesh->getNumLodLevels() > 1) writeLodInfo(pMesh);
    writeBoundsInfo(pMesh);
    writeSubMeshNameTable(pMesh);
    if (pMesh->isEdgeListBuilt()) writeEdgeList(pMesh);
    if (pMesh->getPoseCount() > 0) writePoses(pMesh);
    if (pMesh->hasVertexAnimation()) writeAnimations(pMesh);
    writeExtremes(pMesh);
}

void MeshSerializerImpl::writeSubMeshNameTable(const Mesh* pMesh) {
    writeChunkHeader(M_SUBMESH_NAME_TABLE, calcSubMeshNameTableSize(pMesh));
    for (const auto& n : pMesh->getSubMeshNameMap()) {
        // Header, 16-bit index, name and the line feed from writeString: the name "body" takes 6 +
        // 2 + 4 + 1 = 13 bytes.
        writeChunkHeader(M_SUBMESH_NAME_TABLE_ELEMENT, STREAM_OVERHEAD_SIZE + sizeof(uint16) + n.first.size() + 1);
        const uint16 idx = n.second;
        writeShorts(&idx, 1);
        writeString(n.first);
    }
}

// The material name, flags, index count and indices follow the header without chunks of their own,
// so a reader depends on exactly this order. Geometry, aliases, operation and bone assignments
// come after them as nested chunks.
void MeshSerializerImpl::writeSubMesh(const SubMesh* s) {
    writeChunkHeader(M_SUBMESH, calcSubMeshSize(s));
    writeString(s->getMaterialName());
    writeBools(&s->useSharedVertices, 1);
    const uint32 indexCount = static_cast<uint32>(s->indexData->indexCount);
    writeInts(&indexCount, 1);
    const HardwareIndexBuffer* ibuf = s->indexData->indexBuffer.get();
    const bool idx32bit = ibuf && ibuf->getType() == HardwareIndexBuffer::INDEX_32BIT;
    writeBools(&idx32bit, 1);
    if (indexCount > 0 && ibuf) {
        HardwareIndexBuffer* buf = s->indexData->indexBuffer.get();
        const size_t k = buf->getIndexSize();
        // lock takes bytes, so index positions are scaled by the index size: a start of 12 with
        // 16-bit indices is byte 24.
        const void* p = buf->lock(s->indexData->indexStart * k, indexCount * k, HardwareBuffer::LOCK_READ_ONLY);
        try {
            // Writing by index width lets each index be byte-swapped as a unit.
            if (idx32bit) {
                writeInts(static_cast<const uint32*>(p), indexCount);
            } else {
                writeShorts(static_cast<const uint16*>(p), indexCount);
            }
        } catch (...) {
            // The writers throw when the file cannot take the data, and the buffer must not stay
            // locked when that happens.
            buf->unlock();
            throw;
        }
        buf->unlock();
    }
    if (!s->useSharedVertices) {
        // The flag written above already tells a reader that geometry follows, so the export stops
        // if there is none.
        if (!s->vertexData) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "A sub-mesh without shared vertices has no vertex data",
                        "MeshSerializerImpl::writeSubMesh");
        }
        writeGeometry(s->vertexData);
    }
    writeSubMeshTextureAliases(s);
    writeSubMeshOperation(s);
    for (const auto& a : s->getBoneAssignments()) writeSubMeshBoneAssignment(a.second);
}

void MeshSerializerImpl::writeSubMeshOperation(const SubMesh* sm) {
    writeChunkHeader(M_SUBMESH_OPERATION, calcSubMeshOperationSize(sm));
    // Narrowed to the 16 bits that calcSubMeshOperationSize accounts for.
    const uint16 opType = static_cast<uint16>(sm->operationType);
    writeShorts(&opType, 1);
}

void MeshSerializerImpl::writeSubMeshTextureAliases(const SubMesh* s) {
    for (const auto& a : s->getTextureAliases()) {
        writeChunkHeader(M_SUBMESH_TEXTURE_ALIAS, STREAM_OVERHEAD_SIZE + a.first.size() + 1 + a.second.size() + 1);
        writeString(a.first);
        writeString(a.second);
    }
}

// The geometry chunk holds the vertex count, a declaration chunk with one nested chunk per
// element, and then one buffer chunk per binding that wraps a data chunk. Elements refer to their
// buffer through the source number, which matches the binding index written with it.
void MeshSerializerImpl::writeGeometry(const VertexData* vertexData) {
    const VertexDeclaration::VertexElementList& elemList = vertexData->vertexDeclaration->getElements();
    const VertexBufferBinding::VertexBufferBindingMap& bindings =
        vertexData->vertexBufferBinding->getBindings();

    writeChunkHeader(M_GEOMETRY, calcGeometrySize(vertexData));
    const uint32 vertexCount = static_cast<uint32>(vertexData->vertexCount);
    writeInts(&vertexCount, 1);

    // Each element chunk has 16 bytes, a 6-byte header and five 16-bit fields, so three elements
    // give 6 + 48 = 54.
    writeChunkHeader(M_GEOMETRY_VERTEX_DECLARATION, STREAM_OVERHEAD_SIZE + elemList.size() * 16);
    for (const VertexElement& e : elemList) {
        writeChunkHeader(M_GEOMETRY_VERTEX_ELEMENT, 16);
        const uint16 fields[5] = {e.getSource(), static_cast<uint16>(e.getType()),
                                  static_cast<uint16>(e.getSemantic()), static_cast<uint16>(e.getOffset()),
                                  e.getIndex()};
        writeShorts(fields, 5);
    }

    for (const auto& b : bindings) {
        HardwareVertexBuffer* vbuf = b.second.get();
        const size_t vertexSize = vbuf->getVertexSize();
        const size_t bytes = vertexSize * vertexData->vertexCount;
        // The outer size covers both headers and the two 16-bit fields, the inner one its own
        // header and the data. 100 vertices of 32 bytes give 3200 + 16 = 3216 outside and 3206
        // inside.
        writeChunkHeader(M_GEOMETRY_VERTEX_BUFFER, bytes + STREAM_OVERHEAD_SIZE * 2 + sizeof(uint16) * 2);
        const uint16 tmp[2] = {b.first, static_cast<uint16>(vertexSize)};
        writeShorts(tmp, 2);
        writeChunkHeader(M_GEOMETRY_VERTEX_BUFFER_DATA, bytes + STREAM_OVERHEAD_SIZE);
        // An empty buffer still gets both headers; just the lock and the data are skipped.
        if (bytes == 0) continue;
        // Starting at vertexStart leaves earlier vertices in the buffer out of the file.
        const void* p = vbuf->lock(vertexData->vertexStart * vertexSize, bytes, HardwareBuffer::LOCK_READ_ONLY);
        // A vertex can mix fields of different widths, so swapping goes by the elements of this
        // source. It works on a copy because the buffer is locked for reading only, and the copy
        // also lets the buffer be unlocked before the write.
        if (mFlipEndian) {
            std::vector<unsigned char> copy(static_cast<const unsigned char*>(p),
                                            static_cast<const unsigned char*>(p) + bytes);
            vbuf->unlock();
            flipToLittleEndian(copy.data(), vertexData->vertexCount, vertexSize,
                               vertexData->vertexDeclaration->findElementsBySource(b.first));
            // writeData rather than writeSwapped, since the bytes are already in file order.
            writeData(copy.data(), vertexSize, vertexData->vertexCount);
        } else {
            try {
                writeData(p, vertexSize, vertexData->vertexCount);
            } catch (...) {
                vbuf->unlock();
                throw;
            }
            vbuf->unlock();
        }
    }
}

void MeshSerializerImpl::writeSkeletonLink(const String& skelName) {
    writeChunkHeader(M_MESH_SKELETON_LINK, calcSkeletonLinkSize(skelName));
    writeString(skelName);
}

// The fields go out one by one, so each is swapped at its own width and no struct padding gets
// into the file.
void MeshSerializerImpl::writeMeshBoneAssignment(const VertexBoneAssignment& assign) {
    writeChunkHeader(M_MESH_BONE_ASSIGNMENT, calcBoneAssignmentSize());
    writeInts(&assign.vertexIndex, 1);
    writeShorts(&assign.boneIndex, 1);
    writeFloats(&assign.weight, 1);
}

// Same layout as the mesh-level assignment; the chunk id tells the two apart.
void MeshSerializerImpl::writeSubMeshBoneAssignment(const VertexBoneAssignment& assign) {
    writeChunkHeader(M_SUBMESH_BONE_ASSIGNMENT, calcBoneAssignmentSize());
    writeInts(&assign.vertexIndex, 1);
    writeShorts(&assign.boneIndex, 1);
    writeFloats(&assign.weight, 1);
}

// The count in the summary includes level 0, which has no record: three levels are announced as 3
// and followed by two usage chunks.
void MeshSerializerImpl::writeLodInfo(const Mesh* pMesh) {
    const unsigned short numLods = pMesh->getNumLodLevels();
    const bool isManual = pMesh->isLodManual();
    // MeshSerializerImpl_v1_4 has its own form of this step that ignores the name. "Distance"
    // stands in when the mesh has no strategy.
    writeLodSummary(numLods, isManual, pMesh->getLodStrategy() ? pMesh->getLodStrategy()->getName() : String("Distance"));
    for (unsigned short i = 1; i < numLods; ++i) {
        if (isManual) {
            writeLodUsageManual(pMesh, i);
        } else {
            writeLodUsageGenerated(pMesh, i);
        }
    }
}

void MeshSerializerImpl::writeLodSummary(unsigned short numLevels, bool manual, const String& strategyName) {
    writeChunkHeader(M_MESH_LOD, STREAM_OVERHEAD_SIZE + sizeof(uint16) + 1);
    writeString(strategyName);
    writeShorts(&numLevels, 1);
    writeBools(&manual, 1);
}

void MeshSerializerImpl::writeLodUsageManual(const Mesh* pMesh, unsigned short level) {
    const MeshLodUsage& usage = pMesh->_getLodUsageList()[level];
    // The name chunk is nested, so its full size, header included, counts towards the usage chunk.
    // A three-letter name gives 6 + 3 + 1 = 10 here and 6 + 4 + 10 = 20 outside.
    const size_t manualSize = STREAM_OVERHEAD_SIZE + usage.manualName.size() + 1;
    writeChunkHeader(M_MESH_LOD_USAGE, STREAM_OVERHEAD_SIZE + sizeof(float) + manualSize);
    writeFloats(&usage.userValue, 1);
    writeChunkHeader(M_MESH_LOD_MANUAL, manualSize);
    writeString(usage.manualName);
}

// Goes over the sub-meshes twice, because the header with the total size precedes the data. Both
// passes have to agree on list, count and index width: the lambdas share the list and the width,
// while the rule for the count is repeated in each pass and must be changed in both.
void MeshSerializerImpl::writeLodUsageGenerated(const Mesh* pMesh, unsigned short level) {
    const MeshLodUsage& usage = pMesh->_getLodUsageList()[level];
    auto faceList = [&](const SubMesh* sm) -> const IndexData* {
        // The lists hold no entry for level 0, so level 1 is at position 0. A level past the end
        // of a sub-mesh's lists gives null and is written as an empty one.
        return level - 1u < sm->mLodFaceList.size() ? sm->mLodFaceList[level - 1u] : nullptr;
    };
    auto is32 = [](const IndexData* d) {
        return d && !d->indexBuffer.isNull() && d->indexBuffer->getType() == HardwareIndexBuffer::INDEX_32BIT;
    };
    size_t size = STREAM_OVERHEAD_SIZE + sizeof(float);
    for (const SubMesh* sm : pMesh->getSubMeshes()) {
        const IndexData* d = faceList(sm);
        const size_t count = d && !d->indexBuffer.isNull() ? d->indexCount : 0;
        // Header, 32-bit count, width flag and indices: 300 indices of 16 bits take 6 + 4 + 1 +
        // 600 = 611 bytes.
        size += STREAM_OVERHEAD_SIZE + sizeof(uint32) + 1 + count * (is32(d) ? 4 : 2);
    }
    writeChunkHeader(M_MESH_LOD_USAGE, size);
    writeFloats(&usage.userValue, 1);
    for (const SubMesh* sm : pMesh->getSubMeshes()) {
        const IndexData* d = faceList(sm);
        const uint32 count = d && !d->indexBuffer.isNull() ? static_cast<uint32>(d->indexCount) : 0;
        const bool idx32 = is32(d);
        // Written even for a sub-mesh without faces at this level. The chunk carries no sub-mesh
        // index, so its position in the sequence is what ties it to its sub-mesh.
        writeChunkHeader(M_MESH_LOD_GENERATED, STREAM_OVERHEAD_SIZE + sizeof(uint32) + 1 + count * (idx32 ? 4 : 2));
        writeInts(&count, 1);
        writeBools(&idx32, 1);
        // Also keeps a null d from being dereferenced below.
        if (count == 0) continue;
        HardwareIndexBuffer* buf = d->indexBuffer.get();
        const size_t k = buf->getIndexSize();
        const void* p = buf->lock(d->indexStart * k, count * k, HardwareBuffer::LOCK_READ_ONLY);
        try {
            if (idx32) {
                writeInts(static_cast<const uint32*>(p), count);
            } else {
                writeShorts(static_cast<const uint16*>(p), count);
            }
        } catch (...) {
            buf->unlock();
            throw;
        }
        buf->unlock();
    }
}

void MeshSerializerImpl::writeBoundsInfo(const Mesh* pMesh) {
    // 34 is the 6-byte header plus seven floats, three for each corner and one for the radius.
    writeChunkHeader(M_MESH_BOUNDS, 34);
    writeObject(pMesh->getBounds().getMinimum());
    writeObject(pMesh->getBounds().getMaximum());
    const float radius = pMesh->getBoundingSphereRadius();
    writeFloats(&radius, 1);
}

void MeshSerializerImpl::writeExtremes(const Mesh* pMesh) {
    for (unsigned short i = 0; i < pMesh->getNumSubMeshes(); ++i) {
        const SubMesh* sm = pMesh->getSubMesh(i);
        // Sub-meshes without points can be left out because each chunk stores its sub-mesh index.
        if (!sm->extremityPoints.empty()) writeSubMeshExtremes(i, sm);
    }
}

void MeshSerializerImpl::writeSubMeshExtremes(unsigned short idx, const SubMesh* s) {
    // Each point is three floats, so two points give 6 + 2 + 24 = 32.
    writeChunkHeader(M_TABLE_EXTREMES, STREAM_OVERHEAD_SIZE + sizeof(uint16) + s->extremityPoints.size() * 12);
    writeShorts(&idx, 1);
    for (const Vector3& v : s->extremityPoints) writeObject(v);
}

size_t MeshSerializerImpl::calcMeshSize(const Mesh* pMesh) {
    size_t size = 10;
    if (pMesh->sharedVertexData && pMesh->sharedVertexData->vertexCount > 0) {
        size += 10 + elementDataSize(pMesh->sharedVertexData);
    }
    for (const SubMesh* sm : pMesh->getSubMeshes()) size += calcSubMeshSize(sm);
    if (pMesh->hasSkeleton()) size += calcSkeletonLinkSize(pMesh->getSkeletonName());
    size += calcSubMeshNameTableSize(pMesh);
    if (pMesh->isEdgeListBuilt()) size += calcEdgeListSize(pMesh);
    if (pMesh->hasVertexAnimation()) {
        for (unsigned short i = 0; i < pMesh->getNumAnimations(); ++i) size += calcAnimationSize(pMesh->getAnimation(i));
    }
    return size;
}

size_t MeshSerializerImpl::calcSubMeshSize(const SubMesh* pSub) {
    const HardwareIndexBuffer* ibuf = pSub->indexData->indexBuffer.get();
    const bool idx32bit = ibuf && ibuf->getType() == HardwareIndexBuffer::INDEX_32BIT;
    // 13 is the 6-byte header, the line feed after the material name, the 4-byte index count and
    // two flag bytes. A three-letter name with six 16-bit indices gives 13 + 3 + 12 = 28 so far.
    size_t size = 13 + pSub->getMaterialName().size() + pSub->indexData->indexCount * (idx32bit ? 4 : 2);
    if (!pSub->useSharedVertices && pSub->vertexData) size += 10 + elementDataSize(pSub->vertexData);
    size += calcSubMeshTextureAliasesSize(pSub);
    size += calcSubMeshOperationSize(pSub);
    size += pSub->getBoneAssignments().size() * calcBoneAssignmentSize();
    return size;
}

size_t MeshSerializerImpl::calcGeometrySize(const VertexData* vertexData) {
    // 16 bytes per element chunk, plus 16 for the geometry header, the vertex count and the
    // declaration header (6 + 4 + 6).
    size_t size = 16 * (vertexData->vertexDeclaration->getElementCount() + 1);
    for (const auto& b : vertexData->vertexBufferBinding->getBindings()) {
        // The 16 here is the buffer and data headers plus the two 16-bit fields. Three elements
        // and one buffer of 100 vertices at 32 bytes give 64 + 3200 + 16 = 3280.
        size += b.second->getVertexSize() * vertexData->vertexCount + 16;
    }
    return size;
}

size_t MeshSerializerImpl::calcSkeletonLinkSize(const String& skelName) {
    return STREAM_OVERHEAD_SIZE + skelName.size() + 1;
}

size_t MeshSerializerImpl::calcBoneAssignmentSize() {
    // 6 + 4 + 2 + 4 = 16 bytes. It has to change together with both bone assignment writers.
    return STREAM_OVERHEAD_SIZE + sizeof(uint32) + sizeof(uint16) + sizeof(float);
}

size_t MeshSerializerImpl::calcSubMeshOperationSize(const SubMesh*) { return STREAM_OVERHEAD_SIZE + sizeof(uint16); }

size_t MeshSerializerImpl::calcSubMeshNameTableSize(const Mesh* pMesh) {
    // Begins with the header alone, as writeSubMeshNameTable writes the table even when no
    // sub-mesh is named.
    size_t size = STREAM_OVERHEAD_SIZE;
    for (const auto& n : pMesh->getSubMeshNameMap()) size += STREAM_OVERHEAD_SIZE + sizeof(uint16) + n.first.size() + 1;
    return size;
}

size_t MeshSerializerImpl::calcSubMeshTextureAliasesSize(const SubMesh* pSub) {
    size_t size = 0;
    // 8 is the 6-byte header and the line feeds after the two strings.
    for (const auto& a : pSub->getTextureAliases()) size += a.first.size() + a.second.size() + 8;
    return size;
}

} // namespace Zorv
