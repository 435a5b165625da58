// Mesh file chunks of poses, vertex animations and edge lists: reading, checking and writing.
#include "ZorvMeshSerializerImpl.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "ZorvAnimation.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvMesh.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
// Every rejected value found here ends in this call. Because it does not return, callers can go on
// to use the value just tested, as `readAnimationTrack` does with its vertex data, without a
// return of their own.
[[noreturn]] void corrupted(const String& source, const String& what) {
    ZORV_EXCEPT(Exception::ERR_INTERNAL, source + ": " + what, source);
}

// Rejects NaN and both infinities. It runs after the value has been read, so the position in the
// message is where the float ends: one stored in bytes 100 to 103 is reported as "before offset
// 104".
void checkFinite(float v, const char* what, DataStreamPtr& stream, const String& source) {
    if (!std::isfinite(v)) {
        corrupted(source, String(what) + " before offset " + StringConverter::toString(stream->tell()) +
                              " is not a finite number");
    }
}
} // namespace

// ---- edge lists ----

void MeshSerializerImpl::readEdgeList(DataStreamPtr& stream, Mesh*) {
    // Set even if no level follows, so that `validateAnimationData` can tell a mesh whose edge
    // chunk was empty from one that had no such chunk, and mark the lists as built only for the
    // former.
    mEdgeListsRead = true;
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_EDGE_LIST_LOD) {
            // This chunk belongs to an enclosing reader, so its header is given back for that
            // reader to read again. The cast to a signed type precedes the negation; negating an
            // unsigned size would wrap to a huge forward skip. The other chunk loops here end the
            // same way.
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        uint16 lodIndex = 0;
        readShorts(stream, &lodIndex, 1);
        bool isManual = false;
        readBools(stream, &isManual, 1);
        if (isManual) {
            // A manual level's edges come from its own mesh; keep the level free of stale ones.
            mEdgeLists[lodIndex].reset();
            continue;
        }
        // The level stays owned by this pointer while it is being filled, so an exception thrown
        // halfway frees it and leaves `mEdgeLists` without a partial entry.
        std::unique_ptr<EdgeData> edgeData(new EdgeData());
        readEdgeListLodInfo(stream, edgeData.get());
        // Lists are parked by level index and reach the mesh only in `validateAnimationData`,
        // since the number of levels may not be known yet. If two chunks name the same level, the
        // later one replaces the earlier.
        mEdgeLists[lodIndex] = std::move(edgeData);
    }
}

// Reads the body of a level that is not manual: the closed flag, two counts, the triangles, then
// one group chunk per counted group. Vertex data pointers stay unset here and are filled in by
// `validateAnimationData`.
void MeshSerializerImpl::readEdgeListLodInfo(DataStreamPtr& stream, EdgeData* edgeData) {
    readBools(stream, &edgeData->isClosed, 1);
    // A triangle takes 8 integers and 4 floats, so 48 bytes; a group takes at least 22, its chunk
    // header plus four integers. Twelve triangles and one group thus need 598 bytes. The products
    // are 64-bit because 100,000,000 triangles would need 4,800,000,000 bytes, which wraps in 32
    // bits.
    uint32 numTriangles = 0, numEdgeGroups = 0;
    readInts(stream, &numTriangles, 1);
    readInts(stream, &numEdgeGroups, 1);
    // Sized from the file only once the bytes are known to be there.
    checkAvailable(stream, static_cast<uint64>(numTriangles) * 48 + static_cast<uint64>(numEdgeGroups) * 22,
                   "edge list triangles and groups");
    edgeData->triangles.resize(numTriangles);
    // Normals and light facings are parallel to `triangles` and share its index, so the three
    // arrays must keep the same length.
    edgeData->triangleFaceNormals.resize(numTriangles);
    // Only sized here: light facings are not stored in the file, and `writeEdgeList` does not
    // write them.
    edgeData->triangleLightFacings.resize(numTriangles);
    for (uint32 t = 0; t < numTriangles; ++t) {
        // The order in the file is index set, vertex set, three vertex indices, then three shared
        // vertex indices, which is why the loop below reads from offsets 2 and 5.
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
    for (uint32 g = 0; g < numEdgeGroups; ++g) {
        // Zero stands for "no chunk" when the stream has ended, so a file with fewer groups than
        // announced gets the error below instead of a read past its end.
        const unsigned short streamID = atEnd(stream) ? 0 : readChunk(stream);
        if (streamID != M_EDGE_GROUP) {
            ZORV_EXCEPT(Exception::ERR_INTERNAL, "Missing M_EDGE_GROUP stream", "MeshSerializerImpl::readEdgeListLodInfo");
        }
        readEdgeGroup(stream, edgeData, true);
    }
}

// Reads one group after its header has been consumed and appends it to `edgeData`. The group is
// built locally and moved in at the end, so a failed read adds nothing.
void MeshSerializerImpl::readEdgeGroup(DataStreamPtr& stream, EdgeData* edgeData, bool withRange) {
    EdgeData::EdgeGroup group;
    uint32 vertexSet = 0;
    readInts(stream, &vertexSet, 1);
    group.vertexSet = vertexSet;
    // Without a range, `triStart` and `triCount` keep the values the group was constructed with.
    // `writeEdgeList` always writes the range, so its output has to be read with this flag set.
    if (withRange) {
        uint32 range[2];
        readInts(stream, range, 2);
        group.triStart = range[0];
        group.triCount = range[1];
    }
    uint32 numEdges = 0;
    readInts(stream, &numEdges, 1);
    // An edge is six integers and a one-byte flag, 25 bytes, so 10 edges need 250. Checking first
    // keeps a bad count from causing a huge allocation in the resize.
    checkAvailable(stream, static_cast<uint64>(numEdges) * 25, "edges");
    group.edges.resize(numEdges);
    for (uint32 e = 0; e < numEdges; ++e) {
        uint32 ints[6];
        readInts(stream, ints, 6);
        EdgeData::Edge& edge = group.edges[e];
        // The flag follows the six integers in the file, so they wait in `ints` until it is known
        // how to treat the second triangle.
        bool degenerate = false;
        readBools(stream, &degenerate, 1);
        edge.degenerate = degenerate;
        edge.triIndex[0] = ints[0];
        // A degenerate edge has one triangle only. Whatever number the file holds in the second
        // slot is replaced by the marker, so it cannot be taken for a real triangle index.
        edge.triIndex[1] = degenerate ? EdgeData::NO_TRIANGLE : ints[1];
        edge.vertIndex[0] = ints[2];
        edge.vertIndex[1] = ints[3];
        edge.sharedVertIndex[0] = ints[4];
        edge.sharedVertIndex[1] = ints[5];
    }
    edgeData->edgeGroups.push_back(std::move(group));
}

// Chunk headers carry their size and are written before the content, so each `calc...Size`
// function must add up exactly what its writer emits. A field added to one has to be added to the
// other, and to the reader.
void MeshSerializerImpl::writeEdgeList(const Mesh* pMesh) {
    writeChunkHeader(M_EDGE_LISTS, calcEdgeListSize(pMesh));
    for (unsigned short i = 0; i < pMesh->getNumLodLevels(); ++i) {
        const EdgeData* edgeData = pMesh->getEdgeList(i);
        // Level 0 is the mesh itself, so it is written with its edges even when the other levels
        // are manual. `calcEdgeListSize` uses the same condition and must keep doing so.
        const bool isManual = pMesh->isLodManual() && i > 0;
        writeChunkHeader(M_EDGE_LIST_LOD, calcEdgeListLodSize(edgeData, isManual));
        writeShorts(&i, 1);
        writeBools(&isManual, 1);
        // A manual level ends after its index and flag; `readEdgeList` likewise expects nothing
        // more once it sees the flag.
        if (isManual) continue;
        // A level without triangles is written as an empty list.
        static const EdgeData empty;
        if (!edgeData) edgeData = &empty;
        writeBools(&edgeData->isClosed, 1);
        const uint32 counts[2] = {static_cast<uint32>(edgeData->triangles.size()),
                                  static_cast<uint32>(edgeData->edgeGroups.size())};
        writeInts(counts, 2);
        for (size_t t = 0; t < edgeData->triangles.size(); ++t) {
            const EdgeData::Triangle& tri = edgeData->triangles[t];
            const uint32 ints[8] = {static_cast<uint32>(tri.indexSet),          static_cast<uint32>(tri.vertexSet),
                                    static_cast<uint32>(tri.vertIndex[0]),       static_cast<uint32>(tri.vertIndex[1]),
                                    static_cast<uint32>(tri.vertIndex[2]),       static_cast<uint32>(tri.sharedVertIndex[0]),
                                    static_cast<uint32>(tri.sharedVertIndex[1]), static_cast<uint32>(tri.sharedVertIndex[2])};
            writeInts(ints, 8);
            // Relies on there being a normal for each triangle, as `readEdgeListLodInfo` ensures
            // by sizing both arrays from one count.
            const Vector4& n = edgeData->triangleFaceNormals[t];
            const float f[4] = {n.x, n.y, n.z, n.w};
            writeFloats(f, 4);
        }
        for (const EdgeData::EdgeGroup& group : edgeData->edgeGroups) {
            writeChunkHeader(M_EDGE_GROUP, calcEdgeGroupSize(group));
            // The same order that `readEdgeGroup` reads with a range: vertex set, first triangle,
            // triangle count, edge count.
            const uint32 head[4] = {static_cast<uint32>(group.vertexSet), static_cast<uint32>(group.triStart),
                                    static_cast<uint32>(group.triCount), static_cast<uint32>(group.edges.size())};
            writeInts(head, 4);
            for (const EdgeData::Edge& e : group.edges) {
                const uint32 ints[6] = {static_cast<uint32>(e.triIndex[0]),        static_cast<uint32>(e.triIndex[1]),
                                        static_cast<uint32>(e.vertIndex[0]),       static_cast<uint32>(e.vertIndex[1]),
                                        static_cast<uint32>(e.sharedVertIndex[0]), static_cast<uint32>(e.sharedVertIndex[1])};
                writeInts(ints, 6);
                writeBools(&e.degenerate, 1);
            }
        }
    }
}

size_t MeshSerializerImpl::calcEdgeListSize(const Mesh* pMesh) {
    size_t size = STREAM_OVERHEAD_SIZE;
    for (unsigned short i = 0; i < pMesh->getNumLodLevels(); ++i) {
        size += calcEdgeListLodSize(pMesh->getEdgeList(i), pMesh->isLodManual() && i > 0);
    }
    return size;
}

// Beyond the header, a manual level takes 3 bytes (index and flag) and a missing list 12 (those 3,
// the closed flag and two zero counts). A closed cube of 12 triangles and one group of 18 edges
// takes 12 + 576 bytes plus the group, which is a header, 16 and 450 bytes.
size_t MeshSerializerImpl::calcEdgeListLodSize(const EdgeData* edgeData, bool isManual) {
    size_t size = STREAM_OVERHEAD_SIZE + sizeof(uint16) + 1;
    if (isManual) return size;
    size += 1 + sizeof(uint32) * 2;
    if (!edgeData) return size;
    size += edgeData->triangles.size() * 48;
    for (const EdgeData::EdgeGroup& g : edgeData->edgeGroups) size += calcEdgeGroupSize(g);
    return size;
}

size_t MeshSerializerImpl::calcEdgeGroupSize(const EdgeData::EdgeGroup& group) {
    return STREAM_OVERHEAD_SIZE + sizeof(uint32) * 4 + group.edges.size() * 25;
}

// ---- poses ----

void MeshSerializerImpl::readPoses(DataStreamPtr& stream, Mesh* pMesh) {
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_POSE) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        readPose(stream, pMesh);
    }
}

// The target is 0 for the shared vertex data and n + 1 for sub-mesh n. Neither it nor the vertex
// indices are checked here, because the geometry they refer to may come later in the file;
// `validateAnimationData` does that.
void MeshSerializerImpl::readPose(DataStreamPtr& stream, Mesh* pMesh) {
    const String name = readString(stream);
    uint16 target = 0;
    readShorts(stream, &target, 1);
    Pose* pose = pMesh->createPose(target, name);
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_POSE_VERTEX) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        uint32 vertIndex = 0;
        readInts(stream, &vertIndex, 1);
        Vector3 offset;
        readObject(stream, offset);
        pose->addVertex(vertIndex, offset);
    }
}

void MeshSerializerImpl::writePoses(const Mesh* pMesh) {
    writeChunkHeader(M_POSES, calcPosesSize(pMesh));
    for (const Pose* p : pMesh->getPoseList()) writePose(p);
}

void MeshSerializerImpl::writePose(const Pose* pose) {
    writeChunkHeader(M_POSE, calcPoseSize(pose));
    writeString(pose->getName());
    const uint16 target = pose->getTarget();
    writeShorts(&target, 1);
    for (const auto& v : pose->getVertexOffsets()) {
        writeChunkHeader(M_POSE_VERTEX, calcPoseVertexSize());
        const uint32 idx = static_cast<uint32>(v.first);
        writeInts(&idx, 1);
        writeObject(v.second);
    }
}

size_t MeshSerializerImpl::calcPosesSize(const Mesh* pMesh) {
    size_t size = STREAM_OVERHEAD_SIZE;
    for (const Pose* p : pMesh->getPoseList()) size += calcPoseSize(p);
    return size;
}

// The name costs one byte more than its characters. A pose named "smile" with 3 moved vertices
// takes a header, 5 + 1 + 2 bytes, and three vertex chunks of a header and 16 bytes each.
size_t MeshSerializerImpl::calcPoseSize(const Pose* pose) {
    return STREAM_OVERHEAD_SIZE + pose->getName().size() + 1 + sizeof(uint16) +
           pose->getVertexOffsets().size() * calcPoseVertexSize();
}

size_t MeshSerializerImpl::calcPoseVertexSize() { return STREAM_OVERHEAD_SIZE + sizeof(uint32) + 12; }

// ---- vertex animations ----

void MeshSerializerImpl::readAnimations(DataStreamPtr& stream, Mesh* pMesh) {
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_ANIMATION) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        readAnimation(stream, pMesh);
    }
}

void MeshSerializerImpl::readAnimation(DataStreamPtr& stream, Mesh* pMesh) {
    const String name = readString(stream);
    float len = 0;
    readFloats(stream, &len, 1);
    // Checked before the animation is created, so a bad length adds nothing to the mesh.
    checkFinite(len, "the length of an animation", stream, "MeshSerializerImpl::readAnimation");
    Animation* anim = pMesh->createAnimation(name, len);
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_ANIMATION_TRACK) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        readAnimationTrack(stream, anim, pMesh);
    }
}

// Unlike a pose, a track has its target resolved at once, because `readMorphKeyFrame` takes the
// size of its data from that target's vertex count. The target's geometry therefore has to be read
// before its morph tracks.
void MeshSerializerImpl::readAnimationTrack(DataStreamPtr& stream, Animation* anim, Mesh* pMesh) {
    uint16 fields[2];
    readShorts(stream, fields, 2);
    const uint16 type = fields[0], target = fields[1];
    // The raw number is tested before it is cast to the enumeration, so no other value reaches the
    // track.
    if (type != VERTEX_ANIM_MORPH && type != VERTEX_ANIM_POSE) {
        corrupted("MeshSerializerImpl::readAnimationTrack",
                  "a track of animation " + anim->getName() + " has the type " + StringConverter::toString(type) +
                      ", expected 1 (morph) or 2 (pose)");
    }
    VertexData* vertexData = pMesh->getVertexDataByTrackHandle(target);
    if (!vertexData) {
        corrupted("MeshSerializerImpl::readAnimationTrack",
                  "a track of animation " + anim->getName() + " targets " +
                      (target == 0 ? String("the shared vertex data") : "sub-mesh " + StringConverter::toString(target - 1)) +
                      ", which has no vertex data");
    }
    VertexAnimationTrack* track =
        anim->createVertexTrack(target, vertexData, static_cast<VertexAnimationType>(type));
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID == M_ANIMATION_MORPH_KEYFRAME) {
            readMorphKeyFrame(stream, track);
        } else if (streamID == M_ANIMATION_POSE_KEYFRAME) {
            readPoseKeyFrame(stream, track);
        } else {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
    }
}

// The file stores no vertex count with a morph key. The length follows from the track's target:
// 100 vertices mean 1200 bytes, or 300 floats, and a different count would put the stream out of
// step with the chunks that follow.
void MeshSerializerImpl::readMorphKeyFrame(DataStreamPtr& stream, VertexAnimationTrack* track) {
    float time = 0;
    readFloats(stream, &time, 1);
    checkFinite(time, "a key frame time", stream, "MeshSerializerImpl::readMorphKeyFrame");
    VertexMorphKeyFrame* kf = track->createVertexMorphKeyFrame(time);
    const size_t vertexCount = track->getAssociatedVertexData()->vertexCount;
    std::vector<unsigned char> data = readBlock(stream, static_cast<uint64>(vertexCount) * 12, "morph key positions");
    // The block arrives as raw bytes, so its floats are converted from the file's little-endian
    // order in place before they go into the buffer.
    flipFromLittleEndian(data.data(), sizeof(float), vertexCount * 3);
    HardwareVertexBufferSharedPtr vbuf = HardwareBufferManager::getSingleton().createVertexBuffer(
        VertexElement::getTypeSize(VET_FLOAT3), vertexCount, HardwareBuffer::USAGE_STATIC, true);
    // A target without vertices gives an empty vector, whose data pointer may be null, so the
    // write is skipped.
    if (!data.empty()) vbuf->writeData(0, data.size(), data.data(), true);
    kf->setVertexBuffer(vbuf);
}

// A pose key holds no positions, only pairs of pose index and influence. The indices are compared
// with the mesh's pose count later, in `validateAnimationData`, as poses may be read after
// animations.
void MeshSerializerImpl::readPoseKeyFrame(DataStreamPtr& stream, VertexAnimationTrack* track) {
    float time = 0;
    readFloats(stream, &time, 1);
    checkFinite(time, "a key frame time", stream, "MeshSerializerImpl::readPoseKeyFrame");
    VertexPoseKeyFrame* kf = track->createVertexPoseKeyFrame(time);
    while (!atEnd(stream)) {
        const unsigned short streamID = readChunk(stream);
        if (streamID != M_ANIMATION_POSE_REF) {
            stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
            break;
        }
        uint16 poseIndex = 0;
        readShorts(stream, &poseIndex, 1);
        float influence = 0;
        readFloats(stream, &influence, 1);
        kf->addPoseReference(poseIndex, influence);
    }
}

void MeshSerializerImpl::writeAnimations(const Mesh* pMesh) {
    writeChunkHeader(M_ANIMATIONS, calcAnimationsSize(pMesh));
    for (unsigned short i = 0; i < pMesh->getNumAnimations(); ++i) writeAnimation(pMesh->getAnimation(i));
}

void MeshSerializerImpl::writeAnimation(const Animation* anim) {
    writeChunkHeader(M_ANIMATION, calcAnimationSize(anim));
    writeString(anim->getName());
    const float len = anim->getLength();
    writeFloats(&len, 1);
    for (const auto& t : anim->_getVertexTrackList()) writeAnimationTrack(t.second);
}

void MeshSerializerImpl::writeAnimationTrack(const VertexAnimationTrack* track) {
    writeChunkHeader(M_ANIMATION_TRACK, calcAnimationTrackSize(track));
    const uint16 fields[2] = {static_cast<uint16>(track->getAnimationType()), track->getHandle()};
    writeShorts(fields, 2);
    // A track without vertex data counts as having zero vertices. `calcAnimationTrackSize` has the
    // same fallback, which keeps the header's size in step with the content.
    const size_t vertexCount = track->getAssociatedVertexData() ? track->getAssociatedVertexData()->vertexCount : 0;
    for (size_t k = 0; k < track->getNumKeyFrames(); ++k) {
        // Any type other than morph takes the pose branch; the size calculation splits in the same
        // way.
        if (track->getAnimationType() == VERTEX_ANIM_MORPH) {
            writeMorphKeyframe(track->getVertexMorphKeyFrame(k), vertexCount);
        } else {
            writePoseKeyframe(track->getVertexPoseKeyFrame(k));
        }
    }
}

void MeshSerializerImpl::writeMorphKeyframe(const VertexMorphKeyFrame* kf, size_t vertexCount) {
    // Tested before this key's header is written. A missing buffer is refused even for a target
    // with no vertices, while a larger one is accepted and only its first `vertexCount` positions
    // are stored.
    const HardwareVertexBufferSharedPtr& buf = kf->getVertexBuffer();
    const size_t bytes = vertexCount * 12;
    if (buf.isNull() || buf->getSizeInBytes() < bytes) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "MeshSerializerImpl::writeMorphKeyframe: the morph key at " + StringConverter::toString(kf->getTime()) +
                        " holds fewer than the " + StringConverter::toString(vertexCount) + " positions of its target",
                    "MeshSerializerImpl::writeMorphKeyframe");
    }
    writeChunkHeader(M_ANIMATION_MORPH_KEYFRAME, calcMorphKeyframeSize(kf, vertexCount));
    const float time = kf->getTime();
    writeFloats(&time, 1);
    // The buffer is copied into ordinary memory first, so that `writeFloats` works on plain
    // floats: three for each vertex, 12 bytes.
    std::vector<float> positions(vertexCount * 3);
    if (bytes) buf->readData(0, bytes, positions.data());
    writeFloats(positions.data(), positions.size());
}

void MeshSerializerImpl::writePoseKeyframe(const VertexPoseKeyFrame* kf) {
    writeChunkHeader(M_ANIMATION_POSE_KEYFRAME, calcPoseKeyframeSize(kf));
    const float time = kf->getTime();
    writeFloats(&time, 1);
    for (const VertexPoseKeyFrame::PoseRef& r : kf->getPoseReferences()) writePoseKeyframePoseRef(r.poseIndex, r.influence);
}

void MeshSerializerImpl::writePoseKeyframePoseRef(unsigned short poseIndex, float influence) {
    writeChunkHeader(M_ANIMATION_POSE_REF, calcPoseKeyframePoseRefSize());
    writeShorts(&poseIndex, 1);
    writeFloats(&influence, 1);
}

size_t MeshSerializerImpl::calcAnimationsSize(const Mesh* pMesh) {
    size_t size = STREAM_OVERHEAD_SIZE;
    for (unsigned short i = 0; i < pMesh->getNumAnimations(); ++i) size += calcAnimationSize(pMesh->getAnimation(i));
    return size;
}

size_t MeshSerializerImpl::calcAnimationSize(const Animation* anim) {
    size_t size = STREAM_OVERHEAD_SIZE + anim->getName().size() + 1 + sizeof(float);
    for (const auto& t : anim->_getVertexTrackList()) size += calcAnimationTrackSize(t.second);
    return size;
}

size_t MeshSerializerImpl::calcAnimationTrackSize(const VertexAnimationTrack* track) {
    size_t size = STREAM_OVERHEAD_SIZE + sizeof(uint16) * 2;
    const size_t vertexCount = track->getAssociatedVertexData() ? track->getAssociatedVertexData()->vertexCount : 0;
    for (size_t k = 0; k < track->getNumKeyFrames(); ++k) {
        if (track->getAnimationType() == VERTEX_ANIM_MORPH) {
            size += calcMorphKeyframeSize(track->getVertexMorphKeyFrame(k), vertexCount);
        } else {
            size += calcPoseKeyframeSize(track->getVertexPoseKeyFrame(k));
        }
    }
    return size;
}

// The key itself is not needed, since the size depends only on the target's vertex count: 100
// vertices give a header, 4 bytes of time and 1200 of positions.
size_t MeshSerializerImpl::calcMorphKeyframeSize(const VertexMorphKeyFrame*, size_t vertexCount) {
    return STREAM_OVERHEAD_SIZE + sizeof(float) + vertexCount * 12;
}

// A key with three references takes a header, 4 bytes of time, and three chunks of a header and 6
// bytes each.
size_t MeshSerializerImpl::calcPoseKeyframeSize(const VertexPoseKeyFrame* kf) {
    return STREAM_OVERHEAD_SIZE + sizeof(float) + kf->getPoseReferences().size() * calcPoseKeyframePoseRefSize();
}

size_t MeshSerializerImpl::calcPoseKeyframePoseRefSize() { return STREAM_OVERHEAD_SIZE + sizeof(uint16) + sizeof(float); }

// ---- checks once the whole mesh is read (chunks may come in any order) ----

void MeshSerializerImpl::validateAnimationData(Mesh* pMesh) {
    const String source = "MeshSerializerImpl::importMesh";
    const String& name = pMesh->getName();
    const unsigned short levels = pMesh->getNumLodLevels();
    if (!pMesh->isLodManual() && levels > 1) {
        for (unsigned short s = 0; s < pMesh->getNumSubMeshes(); ++s) {
            const SubMesh* sm = pMesh->getSubMesh(s);
            // The full-detail level is not in this list, so a mesh with 4 levels needs 3 entries
            // in each sub-mesh. The loop below also refuses entries that are null.
            bool complete = sm->mLodFaceList.size() == levels - 1u;
            for (const IndexData* d : sm->mLodFaceList) complete = complete && d;
            if (!complete) {
                corrupted(source, name + ": sub-mesh " + StringConverter::toString(s) + " lacks index lists for some of the " +
                                      StringConverter::toString(levels) + " LOD levels");
            }
        }
    }
    for (size_t p = 0; p < pMesh->getPoseCount(); ++p) {
        const Pose* pose = pMesh->getPose(static_cast<unsigned short>(p));
        const VertexData* vd = pMesh->getVertexDataByTrackHandle(pose->getTarget());
        if (!vd) {
            corrupted(source, name + ": pose " + pose->getName() + " targets " + StringConverter::toString(pose->getTarget()) +
                                  ", which has no vertex data (the mesh has " +
                                  StringConverter::toString(pMesh->getNumSubMeshes()) + " sub-meshes)");
        }
        const auto& offsets = pose->getVertexOffsets();
        // The offsets are ordered by vertex index, so testing the last one covers them all. With
        // 100 vertices, index 99 passes and 100 is refused. An empty pose has no last entry and is
        // skipped.
        if (!offsets.empty() && offsets.rbegin()->first >= vd->vertexCount) {
            corrupted(source, name + ": pose " + pose->getName() + " moves vertex " +
                                  StringConverter::toString(offsets.rbegin()->first) + " of " +
                                  StringConverter::toString(vd->vertexCount));
        }
    }
    for (unsigned short a = 0; a < pMesh->getNumAnimations(); ++a) {
        const Animation* anim = pMesh->getAnimation(a);
        for (const auto& t : anim->_getVertexTrackList()) {
            // Morph tracks carry whole positions and refer to no poses, so there is nothing to
            // compare for them.
            if (t.second->getAnimationType() != VERTEX_ANIM_POSE) continue;
            for (size_t k = 0; k < t.second->getNumKeyFrames(); ++k) {
                for (const VertexPoseKeyFrame::PoseRef& r : t.second->getVertexPoseKeyFrame(k)->getPoseReferences()) {
                    // Indices count from 0, so with 5 poses the highest valid one is 4, and a mesh
                    // without poses accepts no reference at all.
                    if (r.poseIndex >= pMesh->getPoseCount()) {
                        corrupted(source, name + ": animation " + anim->getName() + " refers to pose " +
                                              StringConverter::toString(r.poseIndex) + " of " +
                                              StringConverter::toString(pMesh->getPoseCount()));
                    }
                }
            }
        }
    }
    // Mixed morph and pose tracks on one vertex data are refused here rather than at the first frame.
    pMesh->_determineAnimationTypes();

    // Level indices come straight from the file and are tested before use. Entries of manual
    // levels hold no list, so only their index is checked.
    for (auto& e : mEdgeLists) {
        if (e.first >= levels) {
            corrupted(source, name + ": an edge list for LOD level " + StringConverter::toString(e.first) +
                                  " but the mesh has " + StringConverter::toString(levels));
        }
        if (e.second) {
            // The file stores just the number of the vertex set; the pointer is looked up now that
            // the geometry is there, and before `validate` sees the list.
            for (EdgeData::EdgeGroup& g : e.second->edgeGroups) g.vertexData = pMesh->getVertexDataByEdgeSet(g.vertexSet);
            e.second->validate(source);
        }
    }
    // A separate loop, so that no list is handed over until all have passed. `release` gives up
    // ownership to the mesh, and a manual level passes a null pointer.
    for (auto& e : mEdgeLists) pMesh->_setEdgeList(e.first, e.second.release());
    mEdgeLists.clear();
    if (mEdgeListsRead) pMesh->_setEdgeListsBuilt(true);
    // Reset along with the parked lists, so that the next mesh read by this serializer does not
    // inherit the state of this one.
    mEdgeListsRead = false;
}

} // namespace Zorv
