/*
 * Reads a mesh from a binary stream of chunks into a Mesh. importMesh settles byte order and
 * header, then readMesh hands chunks to readers by id, and nested readers do the same for their
 * own children. A nested loop that meets an id it does not handle steps back over the chunk header
 * and returns, so that its caller reads that chunk next. On the way, readIndices notes the largest
 * index of each non-empty list in mMaxIndex, and validateMesh holds these against the vertex
 * counts once the whole stream is read. Bytes are swapped only when mFlipEndian is set.
 */
#include "ZorvMeshSerializerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvIndexScan.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvLogManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvMeshSerializer.h"
#include "ZorvRoot.h"
#include "ZorvStringConverter.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {


MeshSerializerImpl::MeshSerializerImpl() {
    mVersion = "[MeshSerializer_v1.41]";
    mErrorSource = "MeshSerializerImpl";
}

MeshSerializerImpl::~MeshSerializerImpl() = default;

// The state is cleared at the start because an earlier import that threw never reached the
// clearing in validateMesh, and the keys of mMaxIndex are raw pointers. Byte order has to be known
// before the header and the chunks, whose values depend on it. Nothing is rolled back on an
// exception: the mesh keeps what was read up to then.
void MeshSerializerImpl::importMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) {
    mMaxIndex.clear();
    mEdgeLists.clear();
    mEdgeListsRead = false;
    determineEndianness(stream);
    readFileHeader(stream);
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID == M_MESH) readMesh(stream, pMesh, listener);
        // Any other top-level chunk is passed over: reading goes on right after its header.
    }
    validateMesh(pMesh);
}

void MeshSerializerImpl::readMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) {
    // Only edge lists stored in the file are used.
    pMesh->setAutoBuildEdgeLists(false);
    bool skeletallyAnimated = false;
    // The value is not used, but it has to be read to bring the stream to the first child chunk.
    readBools(stream, &skeletallyAnimated, 1);

    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        switch (streamID) {
        case M_GEOMETRY:
            if (pMesh->sharedVertexData) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "MeshSerializerImpl::readMesh: " + pMesh->getName() +
                                " has a second block of shared geometry at offset " +
                                StringConverter::toString(stream->tell() - STREAM_OVERHEAD_SIZE),
                            "MeshSerializerImpl::readMesh");
            }
            // Attached to the mesh before it is filled, so that an exception in readGeometry does
            // not lose the pointer. readSubMesh does the same with its own vertex data.
            pMesh->sharedVertexData = new VertexData();
            readGeometry(stream, pMesh, pMesh->sharedVertexData);
            break;
        case M_SUBMESH:
            readSubMesh(stream, pMesh, listener);
            break;
        case M_MESH_SKELETON_LINK:
            readSkeletonLink(stream, pMesh, listener);
            break;
        case M_MESH_BONE_ASSIGNMENT:
            readMeshBoneAssignment(stream, pMesh);
            break;
        case M_MESH_LOD:
            readMeshLodInfo(stream, pMesh);
            break;
        case M_MESH_BOUNDS:
            readBoundsInfo(stream, pMesh);
            break;
        case M_SUBMESH_NAME_TABLE:
            readSubMeshNameTable(stream, pMesh);
            break;
        case M_EDGE_LISTS:
            readEdgeList(stream, pMesh);
            break;
        case M_POSES:
            readPoses(stream, pMesh);
            break;
        case M_ANIMATIONS:
            readAnimations(stream, pMesh);
            break;
        case M_TABLE_EXTREMES:
            readExtremes(stream, pMesh);
            break;
        default:
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            return;
        }
    }
}

namespace {
/// Pieces of indices (or of vertices to flip) small enough to stay in the first-level caches
/// between being read, looked at and copied into the buffer.
constexpr size_t kStagingBytes = 16 * 1024;
} // namespace

// Fills the buffer from the stream, either straight into the locked memory or, if piece is set,
// through a staging block on which piece works first. That way piece reads and changes ordinary
// memory and the locked memory is only written. The caller must pass a non-zero unit and a bytes
// value that is a multiple of it, so that piece gets whole units each time. With 0 bytes the
// buffer is not even locked.
void MeshSerializerImpl::readIntoBuffer(DataStreamPtr& stream, HardwareBuffer& buffer, size_t bytes, size_t unit,
                                        const char* what,
                                        const std::function<void(unsigned char*, size_t)>& piece) {
    if (bytes == 0) return;
    // The old contents are given up, which is fine only because the caller fills the whole buffer.
    unsigned char* dest = static_cast<unsigned char*>(buffer.lock(HardwareBuffer::LOCK_DISCARD));
    try {
        if (!piece) {
            readRaw(stream, dest, bytes, what);
        } else {
            // Rounded down to whole units: a unit of 12 gives 1365 * 12 = 16380 bytes. A unit of
            // 20000 rounds down to 0, so max raises the piece to one unit. min keeps a small read
            // from allocating the full size.
            const size_t chunk = std::min(bytes, std::max(unit, kStagingBytes / unit * unit));
            std::unique_ptr<unsigned char[]> staging(new unsigned char[chunk]);
            for (size_t done = 0; done < bytes;) {
                const size_t n = std::min(chunk, bytes - done);
                readRaw(stream, staging.get(), n, what);
                piece(staging.get(), n);
                std::memcpy(dest + done, staging.get(), n);
                done += n;
            }
        }
    } catch (...) {
        // A failed read must not leave the buffer locked, so it is unlocked before the exception
        // goes on.
        buffer.unlock();
        throw;
    }
    buffer.unlock();
}

// Returns a new IndexData that the caller owns. A count of 0 gives one without a buffer and
// without an entry in mMaxIndex, which validateMesh accepts. Otherwise the largest index is found
// while the data is in ordinary memory, which saves reading the hardware buffer back later.
IndexData* MeshSerializerImpl::readIndices(DataStreamPtr& stream, Mesh* pMesh, uint32 count, bool idx32) {
    IndexData* data = new IndexData();
    data->indexStart = 0;
    data->indexCount = count;
    if (count == 0) return data;
    try {
        const size_t k = idx32 ? 4 : 2;
        // Multiplied in 64 bits, since a count of 2000000000 with 4-byte indices makes 8000000000
        // bytes, more than 32 bits hold.
        const uint64 bytes = static_cast<uint64>(count) * k;
        checkAvailable(stream, bytes, "indices");
        auto largest = [idx32](const unsigned char* p, size_t n) {
            return idx32 ? MeshDetail::largestIndex32(p, n) : MeshDetail::largestIndex16(p, n);
        };
        auto createBuffer = [&] {
            return HardwareBufferManager::getSingleton().createIndexBuffer(
                idx32 ? HardwareIndexBuffer::INDEX_32BIT : HardwareIndexBuffer::INDEX_16BIT, count,
                pMesh->getIndexBufferUsage(), pMesh->isIndexBufferShadowed());
        };
        uint32 maxIndex = 0;
        if (stream->size() == 0) {
            // Of unknown size: read whole into memory first, so that a forged count fails at the
            // end of the data rather than after allocating the buffer.
            std::vector<unsigned char> block = readBlock(stream, bytes, "indices");
            // The order matters: the largest index means something only in native byte order. The
            // bytes 01 00 stand for 1, but a big-endian machine would take them for 256 without
            // the swap.
            flipFromLittleEndian(block.data(), k, count);
            maxIndex = largest(block.data(), count);
            data->indexBuffer = createBuffer();
            data->indexBuffer->writeData(0, block.size(), block.data(), true);
        } else {
            // The largest index is taken piece by piece on the way into the buffer.
            data->indexBuffer = createBuffer();
            // The unit is the index size k, so no index is split between two pieces and n / k is
            // exact.
            readIntoBuffer(stream, *data->indexBuffer, static_cast<size_t>(bytes), k, "indices",
                           [&](unsigned char* p, size_t n) {
                               flipFromLittleEndian(p, k, n / k);
                               // Carries the maximum over from piece to piece. With pieces whose
                               // largest values are 40, 97 and 12 the result is 97.
                               maxIndex = std::max(maxIndex, largest(p, n / k));
                           });
        }
        // Keyed by the address of the IndexData, which therefore has to stay alive and in place
        // until validateMesh looks it up.
        mMaxIndex[data] = maxIndex;
    } catch (...) {
        // No one else holds the pointer yet, so it would leak here.
        delete data;
        throw;
    }
    return data;
}

// The fields come in a fixed order: material name, shared flag, index count, index width, indices.
// A sub-mesh with its own vertices must then have its geometry chunk at once, before the optional
// chunks, which may come in any order. Indices are not compared with the vertex count here, since
// shared geometry may still follow later in the stream.
void MeshSerializerImpl::readSubMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) {
    SubMesh* sm = pMesh->createSubMesh();
    String materialName = readString(stream);
    // The listener gets a pointer to the local string, so a name it changes is the one that is set
    // below.
    if (listener) listener->processMaterialName(pMesh, &materialName);
    sm->setMaterialName(materialName, pMesh->getGroup());

    readBools(stream, &sm->useSharedVertices, 1);
    uint32 indexCount = 0;
    readInts(stream, &indexCount, 1);
    bool idx32bit = false;
    readBools(stream, &idx32bit, 1);
    IndexData* indices = readIndices(stream, pMesh, indexCount, idx32bit);
    // Deleted only after readIndices has returned, so an exception there leaves the sub-mesh with
    // its former index data and not with a dangling pointer.
    delete sm->indexData;
    sm->indexData = indices;

    if (!sm->useSharedVertices) {
        // At the end of the stream 0 takes the place of an id, so that readChunk is not called
        // with no header left. The same form is used wherever a certain chunk must follow.
        const unsigned short streamID = atEnd(stream) ? 0 : readChunk(stream);
        if (streamID != M_GEOMETRY) {
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "Missing geometry data in mesh file",
                        "MeshSerializerImpl::readSubMesh");
        }
        sm->vertexData = new VertexData();
        readGeometry(stream, pMesh, sm->vertexData);
    }

    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        switch (streamID) {
        case M_SUBMESH_OPERATION:
            readSubMeshOperation(stream, pMesh, sm);
            break;
        case M_SUBMESH_BONE_ASSIGNMENT:
            readSubMeshBoneAssignment(stream, pMesh, sm);
            break;
        case M_SUBMESH_TEXTURE_ALIAS:
            readSubMeshTextureAlias(stream, pMesh, sm);
            break;
        default:
            // A bounds chunk after a sub-mesh, for example, ends up here: the stream goes back to
            // its header and readMesh then reads it. The stream must be able to move backwards for
            // this.
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            return;
        }
    }
}

void MeshSerializerImpl::readSubMeshOperation(DataStreamPtr& stream, Mesh*, SubMesh* sm) {
    uint16 opType = 0;
    readShorts(stream, &opType, 1);
    // Checked before the cast, as the number comes straight from the stream and later code, such
    // as the triangle test for edge lists, compares it with the enum values.
    if (opType < RenderOperation::OP_POINT_LIST || opType > RenderOperation::OP_TRIANGLE_FAN) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readSubMeshOperation: operation type " + StringConverter::toString(opType) +
                        " at offset " + StringConverter::toString(stream->tell() - 2) + " is not between 1 and 6",
                    "MeshSerializerImpl::readSubMeshOperation");
    }
    sm->operationType = static_cast<RenderOperation::OperationType>(opType);
}

void MeshSerializerImpl::readSubMeshTextureAlias(DataStreamPtr& stream, Mesh*, SubMesh* sub) {
    const String aliasName = readString(stream);
    const String textureName = readString(stream);
    sub->addTextureAlias(aliasName, textureName);
}

// The vertex count is stored before any child chunk is read because readGeometryVertexBuffer works
// out its size from it. The declaration chunk must also come before the buffers it describes,
// since each buffer is checked against it.
void MeshSerializerImpl::readGeometry(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    dest->vertexStart = 0;
    uint32 vertexCount = 0;
    readInts(stream, &vertexCount, 1);
    dest->vertexCount = vertexCount;

    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID == M_GEOMETRY_VERTEX_DECLARATION) {
            readGeometryVertexDeclaration(stream, pMesh, dest);
        } else if (streamID == M_GEOMETRY_VERTEX_BUFFER) {
            readGeometryVertexBuffer(stream, pMesh, dest);
        } else {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
    }

    // Explicit ARGB or ABGR colours end up in the order of the render system in use.
    Root* root = Root::getSingletonPtr();
    // Done once all buffers are bound, because it changes data in them. Without a root or a render
    // system there is no preferred order, and the colours stay as they were read.
    if (root && root->getRenderSystem()) {
        dest->convertPackedColour(VET_COLOUR_ARGB, VertexElement::getBestColourVertexElementType());
    }
}

// Reads elements until another chunk turns up. That chunk, often a vertex buffer, is left for the
// loop in readGeometry.
void MeshSerializerImpl::readGeometryVertexDeclaration(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_GEOMETRY_VERTEX_ELEMENT) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            return;
        }
        readGeometryVertexElement(stream, pMesh, dest);
    }
}

void MeshSerializerImpl::readGeometryVertexElement(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    // Taken before the read, so that the error names the first byte of the element and not the one
    // after it.
    const size_t at = stream->tell();
    uint16 fields[5];
    readShorts(stream, fields, 5);
    const uint16 source = fields[0], type = fields[1], semantic = fields[2], offset = fields[3], index = fields[4];
    // The type is unsigned and its range begins at 0, so only its upper end is tested, whereas
    // semantics begin at 1 and need both ends.
    if (type > VET_COLOUR_ABGR || semantic < SEM_POSITION || semantic > SEM_TANGENT) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readGeometryVertexElement: element at offset " + StringConverter::toString(at) +
                        " has type " + StringConverter::toString(type) + " and semantic " +
                        StringConverter::toString(semantic) + ", expected a type 0..11 and a semantic 1..9",
                    "MeshSerializerImpl::readGeometryVertexElement");
    }
    const VertexElementType vType = static_cast<VertexElementType>(type);
    dest->vertexDeclaration->addElement(source, offset, vType, static_cast<VertexElementSemantic>(semantic), index);
    // The element has been added all the same; an old colour type brings a warning and does not
    // stop the import.
    if (vType == VET_COLOUR) {
        LogManager::getSingleton().logMessage(
            "Warning: VET_COLOUR element type is deprecated, you should use "
            "one of the more specific types to indicate the byte order. "
            "Use ZorvMeshUpgrade on " +
            pMesh->getName() + " as soon as possible. ");
    }
}

// Reads one vertex buffer and binds it to the source number that the declaration's elements use.
// All checks on layout and size come before the buffer is created, so a layout that does not fit
// costs no buffer.
void MeshSerializerImpl::readGeometryVertexBuffer(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) {
    uint16 bindIndex = 0, vertexSize = 0;
    readShorts(stream, &bindIndex, 1);
    readShorts(stream, &vertexSize, 1);

    const unsigned short headerID = atEnd(stream) ? 0 : readChunk(stream);
    if (headerID != M_GEOMETRY_VERTEX_BUFFER_DATA) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Can't find vertex buffer data area",
                    "MeshSerializerImpl::readGeometryVertexBuffer");
    }
    // Elements are laid out by the declaration but vertices are stepped over by the stored size,
    // so the two have to agree.
    if (dest->vertexDeclaration->getVertexSize(bindIndex) != vertexSize) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, "Buffer vertex size does not agree with vertex declaration",
                    "MeshSerializerImpl::readGeometryVertexBuffer");
    }
    const VertexDeclaration::VertexElementList elems = dest->vertexDeclaration->findElementsBySource(bindIndex);
    // Matching total sizes do not keep every element inside the vertex; the flips below rely on it.
    for (const VertexElement& e : elems) {
        // Two 12-byte elements at offsets 0 and 16 add up to 24 bytes and pass the comparison
        // above, yet the second ends at byte 28. Flipping the last vertex would then write past
        // the end of the data.
        if (e.getOffset() + e.getSize() > vertexSize) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "MeshSerializerImpl::readGeometryVertexBuffer: an element of source " +
                            StringConverter::toString(bindIndex) + " at byte " +
                            StringConverter::toString(e.getOffset()) + " runs past the vertex size " +
                            StringConverter::toString(vertexSize),
                        "MeshSerializerImpl::readGeometryVertexBuffer");
        }
    }
    // A stored size of 0 gets past the comparison above when the declaration also gives 0, and
    // would lead to a buffer of vertices with no bytes.
    if (vertexSize == 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readGeometryVertexBuffer: the buffer of source " +
                        StringConverter::toString(bindIndex) + " has no elements",
                    "MeshSerializerImpl::readGeometryVertexBuffer");
    }
    // In 64 bits, since 100000000 vertices of 48 bytes make 4800000000 bytes, beyond the range of
    // a 32-bit number.
    const uint64 bytes = static_cast<uint64>(dest->vertexCount) * vertexSize;

    checkAvailable(stream, bytes, "vertex buffer data");
    auto createBuffer = [&] {
        return HardwareBufferManager::getSingleton().createVertexBuffer(
            vertexSize, dest->vertexCount, pMesh->getVertexBufferUsage(), pMesh->isVertexBufferShadowed());
    };
    HardwareVertexBufferSharedPtr vbuf;
    if (stream->size() == 0) {
        std::vector<unsigned char> data = readBlock(stream, bytes, "vertex buffer data");
        flipFromLittleEndian(data.data(), dest->vertexCount, vertexSize, elems);
        vbuf = createBuffer();
        // With no vertices there is nothing to write, but the empty buffer is still bound below.
        if (!data.empty()) vbuf->writeData(0, data.size(), data.data(), true);
    } else {
        // One copy, from the stream into the buffer; vertices to flip go through ordinary memory.
        vbuf = createBuffer();
        // Left empty when no swap is needed, which makes readIntoBuffer read straight into the
        // locked buffer. Otherwise the unit of vertexSize gives flip whole vertices, so n /
        // vertexSize leaves no remainder.
        std::function<void(unsigned char*, size_t)> flip;
        if (mFlipEndian)
            flip = [&](unsigned char* p, size_t n) { flipFromLittleEndian(p, n / vertexSize, vertexSize, elems); };
        readIntoBuffer(stream, *vbuf, static_cast<size_t>(bytes), vertexSize, "vertex buffer data", flip);
    }
    dest->vertexBufferBinding->setBinding(bindIndex, vbuf);
}

void MeshSerializerImpl::readSkeletonLink(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) {
    String skelName = readString(stream);
    // As with material names, the listener may change the string before it is stored.
    if (listener) listener->processSkeletonName(pMesh, &skelName);
    pMesh->setSkeletonName(skelName);
}

// The vertex index is taken as it is, because the shared vertices need not have been read yet.
// validateMesh compares it with their count at the end.
void MeshSerializerImpl::readMeshBoneAssignment(DataStreamPtr& stream, Mesh* pMesh) {
    VertexBoneAssignment assign;
    readInts(stream, &assign.vertexIndex, 1);
    readShorts(stream, &assign.boneIndex, 1);
    readFloats(stream, &assign.weight, 1);
    pMesh->addBoneAssignment(assign);
}

// These indices refer to the vertices the sub-mesh draws from, its own or the shared ones, and
// validateMesh checks them against that count.
void MeshSerializerImpl::readSubMeshBoneAssignment(DataStreamPtr& stream, Mesh*, SubMesh* sub) {
    VertexBoneAssignment assign;
    readInts(stream, &assign.vertexIndex, 1);
    readShorts(stream, &assign.boneIndex, 1);
    readFloats(stream, &assign.weight, 1);
    sub->addBoneAssignment(assign);
}

// An unknown strategy name does not stop the import: it is logged as critical, null is handed to
// setLodStrategy, and the levels are read as usual.
void MeshSerializerImpl::readMeshLodInfo(DataStreamPtr& stream, Mesh* pMesh) {
    const String strategyName = readString(stream);
    LodStrategyManager* lsm = LodStrategyManager::getSingletonPtr();
    LodStrategy* strategy = lsm ? lsm->getStrategy(strategyName) : nullptr;
    if (!strategy) {
        LogManager::getSingleton().logMessage("WARNING: " + pMesh->getName() + " names the unknown LOD strategy '" +
                                                  strategyName + "'; the default strategy is used instead.",
                                              MESSAGE_CRITICAL);
    }
    pMesh->setLodStrategy(strategy);
    readMeshLodLevels(stream, pMesh, false);
}

// The count includes the full mesh as level 0, which has no chunk of its own. A count of 3 is
// therefore followed by two usage chunks, for levels 1 and 2. If squaredValues is set, the stored
// numbers are squares and the root is kept, so 2500 becomes 50.
void MeshSerializerImpl::readMeshLodLevels(DataStreamPtr& stream, Mesh* pMesh, bool squaredValues) {
    uint16 numLevels = 0;
    readShorts(stream, &numLevels, 1);
    bool manual = false;
    readBools(stream, &manual, 1);
    // Has to come before the size check below, where numLevels - 1 would be -1 and turn into a
    // huge unsigned number.
    if (numLevels == 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readMeshLodInfo: " + pMesh->getName() +
                        " declares 0 LOD levels, expected at least 1 (the full mesh)",
                    "MeshSerializerImpl::readMeshLodInfo");
    }
    // The count sizes every sub-mesh's level list, so it is held against the bytes left first:
    // each level after the full mesh starts with a chunk header.
    checkAvailable(stream, uint64(numLevels - 1) * STREAM_OVERHEAD_SIZE, "the LOD levels");
    // Must come before the loop, as it sets up the levels that _setLodUsage and
    // _setSubMeshLodFaceList fill by number.
    pMesh->_setLodInfo(numLevels, manual);
    for (unsigned short i = 1; i < numLevels; ++i) {
        const unsigned short streamID = atEnd(stream) ? 0 : readChunk(stream);
        if (streamID != M_MESH_LOD_USAGE) {
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Missing M_MESH_LOD_USAGE stream in " + pMesh->getName(),
                        "MeshSerializerImpl::readMeshLodInfo");
        }
        MeshLodUsage usage;
        readFloats(stream, &usage.userValue, 1);
        if (squaredValues) usage.userValue = std::sqrt(usage.userValue);
        if (manual) {
            readMeshLodUsageManual(stream, pMesh, i, usage);
        } else {
            readMeshLodUsageGenerated(stream, pMesh, i, usage);
        }
        // buildEdgeList and freeEdgeList call delete on a level's pointer, so it must be null here
        // and not an unset value.
        usage.edgeData = nullptr;
        pMesh->_setLodUsage(i, usage);
    }
}

// Keeps only the name of the mesh that stands for this level. The mesh pointer is emptied and
// nothing is loaded here.
void MeshSerializerImpl::readMeshLodUsageManual(DataStreamPtr& stream, Mesh* pMesh, unsigned short,
                                                MeshLodUsage& usage) {
    const unsigned short streamID = atEnd(stream) ? 0 : readChunk(stream);
    if (streamID != M_MESH_LOD_MANUAL) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Missing M_MESH_LOD_MANUAL stream in " + pMesh->getName(),
                    "MeshSerializerImpl::readMeshLodUsageManual");
    }
    usage.manualName = readString(stream);
    usage.manualMesh.reset();
}

// Expects one chunk for each sub-mesh, in sub-mesh order and without an index in the stream. The
// sub-meshes must therefore all have been read before the LOD chunk, or the loop would stop too
// early. buildEdgeList finds the list of level lodNum at mLodFaceList[lodNum - 1].
void MeshSerializerImpl::readMeshLodUsageGenerated(DataStreamPtr& stream, Mesh* pMesh, unsigned short lodNum,
                                                   MeshLodUsage& usage) {
    usage.manualName = "";
    usage.manualMesh.reset();
    for (unsigned short i = 0; i < pMesh->getNumSubMeshes(); ++i) {
        const unsigned short streamID = atEnd(stream) ? 0 : readChunk(stream);
        if (streamID != M_MESH_LOD_GENERATED) {
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Missing M_MESH_LOD_GENERATED stream in " + pMesh->getName(),
                        "MeshSerializerImpl::readMeshLodUsageGenerated");
        }
        uint32 numIndexes = 0;
        readInts(stream, &numIndexes, 1);
        bool idx32 = false;
        readBools(stream, &idx32, 1);
        // A level in which a sub-mesh has no indices left still gets an IndexData, with a count of
        // 0 and no buffer.
        pMesh->_setSubMeshLodFaceList(i, lodNum, readIndices(stream, pMesh, numIndexes, idx32));
    }
}

void MeshSerializerImpl::readBoundsInfo(DataStreamPtr& stream, Mesh* pMesh) {
    float f[6];
    readFloats(stream, f, 6);
    // NaN fails these comparisons too.
    if (!(f[0] <= f[3] && f[1] <= f[4] && f[2] <= f[5])) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readBoundsInfo: the bounds of " + pMesh->getName() +
                        " have a minimum above their maximum",
                    "MeshSerializerImpl::readBoundsInfo");
    }
    pMesh->_setBounds(AxisAlignedBox(f[0], f[1], f[2], f[3], f[4], f[5]), true);
    float radius = 0;
    readFloats(stream, &radius, 1);
    pMesh->_setBoundingSphereRadius(radius);
}

// Names are gathered first and set when the table ends. If an index occurs twice, the later name
// wins, and nameSubMesh is called in rising index order whatever the order in the stream.
void MeshSerializerImpl::readSubMeshNameTable(DataStreamPtr& stream, Mesh* pMesh) {
    std::map<unsigned short, String> subMeshNames;
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_SUBMESH_NAME_TABLE_ELEMENT) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        uint16 subMeshIndex = 0;
        readShorts(stream, &subMeshIndex, 1);
        subMeshNames[subMeshIndex] = readString(stream);
    }
    for (const auto& n : subMeshNames) pMesh->nameSubMesh(n.second, n.first);
}

void MeshSerializerImpl::readExtremes(DataStreamPtr& stream, Mesh* pMesh) {
    uint16 idx = 0;
    readShorts(stream, &idx, 1);
    // Sub-meshes are counted as read so far, so this chunk has to come after the sub-mesh it
    // names.
    if (idx >= pMesh->getNumSubMeshes()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readExtremes: sub-mesh " + StringConverter::toString(idx) + " of " +
                        pMesh->getName() + " does not exist (it has " +
                        StringConverter::toString(pMesh->getNumSubMeshes()) + ")",
                    "MeshSerializerImpl::readExtremes");
    }
    // The number of points is not stored but follows from the chunk length. A length of 32 leaves
    // 24 bytes, which is 6 floats or 2 points; 30 leaves 22 and is refused. Testing for less than
    // 8 first keeps the subtraction from going below zero. No other chunk may be read before this,
    // as mCurrentstreamLen must still belong to this one.
    if (mCurrentstreamLen < 8 || (mCurrentstreamLen - 8) % (3 * sizeof(float)) != 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::readExtremes: chunk length " + StringConverter::toString(mCurrentstreamLen) +
                        " is not 8 plus a whole number of 12-byte points",
                    "MeshSerializerImpl::readExtremes");
    }
    const size_t n_floats = (mCurrentstreamLen - 8) / sizeof(float);
    checkAvailable(stream, n_floats * sizeof(float), "extremity points");
    std::vector<float> vert(n_floats);
    readFloats(stream, vert.data(), n_floats);
    SubMesh* sm = pMesh->getSubMesh(idx);
    // Points are appended, so a second chunk for the same sub-mesh adds to the first.
    for (size_t i = 0; i + 2 < n_floats; i += 3) sm->extremityPoints.push_back(Vector3(vert[i], vert[i + 1], vert[i + 2]));
}

void MeshSerializerImpl::readTextureLayer(DataStreamPtr&, Mesh*, void*) {}

// Checks what could not be checked while reading, because indices and bone assignments may come
// before the vertices they refer to. It throws at the first problem found. Animation data is
// checked last, when the geometry is known to be consistent.
void MeshSerializerImpl::validateMesh(Mesh* pMesh) {
    auto fail = [&](const String& what) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "MeshSerializerImpl::importMesh: " + pMesh->getName() + ": " + what,
                    "MeshSerializerImpl::importMesh");
    };
    auto checkIndices = [&](const IndexData* id, size_t vertexCount, unsigned short sub) {
        auto found = mMaxIndex.find(id);
        // No entry means that the list was empty, and an empty list cannot point past the
        // vertices.
        if (found == mMaxIndex.end()) return;
        // Indices start at 0, so with 100 vertices a largest index of 99 passes and 100 fails. One
        // comparison covers the whole list.
        if (found->second >= vertexCount) {
            fail("sub-mesh " + StringConverter::toString(sub) + " uses vertex " +
                 StringConverter::toString(found->second) + " but its vertex data has " +
                 StringConverter::toString(vertexCount) + " vertices");
        }
    };
    for (unsigned short s = 0; s < pMesh->getNumSubMeshes(); ++s) {
        const SubMesh* sm = pMesh->getSubMesh(s);
        const VertexData* vd = sm->useSharedVertices ? pMesh->sharedVertexData : sm->vertexData;
        // readSubMesh gives every sub-mesh without shared vertices its own vertex data, so null
        // here means missing shared data. As fail throws, vd can be used freely below.
        if (!vd) {
            fail("sub-mesh " + StringConverter::toString(s) + " uses shared vertices but the mesh has none");
        }
        checkIndices(sm->indexData, vd->vertexCount, s);
        // The lower levels have only their own indices and draw from the same vertices as the full
        // sub-mesh, hence the same count.
        for (const IndexData* lod : sm->mLodFaceList) checkIndices(lod, vd->vertexCount, s);
        for (const auto& a : sm->getBoneAssignments()) {
            if (a.first >= vd->vertexCount) fail("a bone assignment names vertex " + StringConverter::toString(a.first) +
                                                 " of sub-mesh " + StringConverter::toString(s) + ", past its vertices");
        }
    }
    // Without shared vertices the count is 0, so that any bone assignment on the mesh itself is
    // refused.
    const size_t sharedCount = pMesh->sharedVertexData ? pMesh->sharedVertexData->vertexCount : 0;
    for (const auto& a : pMesh->getBoneAssignments()) {
        if (a.first >= sharedCount) {
            fail("a bone assignment names shared vertex " + StringConverter::toString(a.first) + " but there are " +
                 StringConverter::toString(sharedCount));
        }
    }
    // The raw pointers are of no more use and may become stale once the mesh changes its index
    // data.
    mMaxIndex.clear();
    validateAnimationData(pMesh);
}

void MeshSerializerImpl::flipFromLittleEndian(void* pData, size_t vertexCount, size_t vertexSize,
                                              const VertexDeclaration::VertexElementList& elems) {
    if (mFlipEndian) flipEndian(pData, vertexCount, vertexSize, elems);
}

// Swapping bytes is its own inverse, so both directions do the same work; the two names tell
// whether data is being read or written.
void MeshSerializerImpl::flipToLittleEndian(void* pData, size_t vertexCount, size_t vertexSize,
                                            const VertexDeclaration::VertexElementList& elems) {
    if (mFlipEndian) flipEndian(pData, vertexCount, vertexSize, elems);
}

// Swaps each element in place, value by value, with the width given by its base type. An element
// of three floats at offset 12 has bytes 12 to 23 swapped as three groups of four. Bytes that
// belong to no element stay as they are. Each element must lie inside vertexSize, which
// readGeometryVertexBuffer makes sure of before it calls this.
void MeshSerializerImpl::flipEndian(void* pData, size_t vertexCount, size_t vertexSize,
                                    const VertexDeclaration::VertexElementList& elems) {
    unsigned char* vertex = static_cast<unsigned char*>(pData);
    for (size_t v = 0; v < vertexCount; ++v, vertex += vertexSize) {
        for (const VertexElement& e : elems) {
            unsigned char* p = vertex + e.getOffset();
            switch (VertexElement::getBaseType(e.getType())) {
            case VET_FLOAT1:
                Serializer::flipEndian(p, sizeof(float), VertexElement::getTypeCount(e.getType()));
                break;
            case VET_SHORT1:
                Serializer::flipEndian(p, sizeof(short), VertexElement::getTypeCount(e.getType()));
                break;
            case VET_COLOUR:
            case VET_COLOUR_ABGR:
            case VET_COLOUR_ARGB:
                // A packed colour is one 32-bit number and not four separate channels, so all four
                // bytes are reversed together.
                Serializer::flipEndian(p, sizeof(uint32), 1);
                break;
            default:
                // VET_UBYTE4 is four single bytes.
                break;
            }
        }
    }
}

} // namespace Zorv
