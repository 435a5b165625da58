/*
 * Reads a skeleton from a chunked binary stream and writes one to a file, with a read and a write
 * method for each kind of chunk. Importing loops over chunk headers and hands each known one to
 * its reader; animations read their own tracks, and tracks their own key frames, until a header
 * turns up that isn't theirs. Bones must come first in the stream, since the parent and track
 * readers look them up by handle. Each writer puts the length from its calc method before the
 * data, so the two must change together. Readers share mCurrentstreamLen, the length in the latest
 * header, and writers share mpfFile.
 */
#include "ZorvSkeletonSerializer.h"

#include <cmath>
#include <cstdio>

#include "ZorvAnimation.h"
#include "ZorvBone.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonFileFormat.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {
// Header, 2-byte handle, 12-byte position and 16-byte orientation, which leaves 6 bytes for the
// header. The name is not counted, and readBone relies on that: if it were, an unscaled bone would
// exceed this size and the bytes of the next chunk would be taken for a scale.
const size_t kBoneSizeWithoutScale = 36;
// The same header with a 4-byte time, 16-byte rotation and 12-byte translation. A longer chunk
// tells readKeyFrame that a scale follows.
const size_t kKeyFrameSizeWithoutScale = 38;

// Holds a reference to the pointer, not a copy, so exportSkeleton can close the file itself and
// clear the pointer, which leaves this destructor nothing to do. When an exception passes through,
// it closes the file and leaves no stale pointer in the serializer.
struct FileCloser {
    FILE*& file;
    ~FileCloser() {
        if (file) std::fclose(file);
        file = nullptr;
    }
};

// Callers go on to use the pointers and values they have just checked, so this has to leave by
// exception and must not return.
void refuse(const String& source, const String& what) {
    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, source + ": " + what, source);
}

// Call it right after reading v: the offset in the message is the stream's position at that
// moment, just past the value. NaN and both infinities are refused.
void checkFinite(float v, const String& what, DataStreamPtr& stream, const String& source) {
    if (!std::isfinite(v)) {
        refuse(source, what + " before offset " + StringConverter::toString(stream->tell()) + " is not a finite number");
    }
}
} // namespace

SkeletonSerializer::SkeletonSerializer() {
    mVersion = "[Serializer_v1.10]";
    mErrorSource = "SkeletonSerializer";
}

SkeletonSerializer::~SkeletonSerializer() = default;

// Gives 0 at the end of the stream, so the track and key frame loops stop there just as they do at
// a foreign chunk, and their callers can tell that there is no header to step back over.
unsigned short SkeletonSerializer::nextChunk(DataStreamPtr& stream) { return atEnd(stream) ? 0 : readChunk(stream); }

// The skeleton is filled as chunks arrive, so an exception midway leaves in it what was read until
// then, with no binding pose set from it.
void SkeletonSerializer::importSkeleton(DataStreamPtr& stream, Skeleton* pSkel) {
    determineEndianness(stream);
    readFileHeader(stream);
    while (!atEnd(stream)) {
        switch (readChunk(stream)) {
        case SKEL_CHUNK_BONE:
            readBone(stream, pSkel);
            break;
        case SKEL_CHUNK_BONE_PARENT:
            readBoneParent(stream, pSkel);
            break;
        case SKEL_CHUNK_ANIMATION:
            readAnimation(stream, pSkel);
            break;
        case SKEL_CHUNK_ANIMATION_LINK:
            readSkeletonAnimationLink(stream, pSkel);
            break;
        default:
            // Unknown chunks carry nothing we read: reading goes on after the header.
            break;
        }
    }
    // What was read becomes each bone's initial state and binding pose.
    if (!pSkel->getBones().empty()) pSkel->setBindingPose();
}

void SkeletonSerializer::readBone(DataStreamPtr& stream, Skeleton* pSkel) {
    const String name = readString(stream);
    uint16 handle = 0;
    readShorts(stream, &handle, 1);
    Bone* pBone = pSkel->createBone(name, handle);
    Vector3 pos;
    readObject(stream, pos);
    pBone->setPosition(pos);
    Quaternion q;
    readObject(stream, q);
    pBone->setOrientation(q);
    // No other header has been read since this bone's own, so the length is still the right one.
    // At 36 no scale was stored and the bone keeps the one it was created with; at 48 three more
    // floats follow.
    if (mCurrentstreamLen > kBoneSizeWithoutScale) {
        Vector3 scale;
        readObject(stream, scale);
        pBone->setScale(scale);
    }
}

void SkeletonSerializer::readBoneParent(DataStreamPtr& stream, Skeleton* pSkel) {
    // The child's handle comes first, then the parent's, as writeBoneParent stores them.
    uint16 handles[2];
    readShorts(stream, handles, 2);
    const String source = "SkeletonSerializer::readBoneParent";
    Bone* child = pSkel->_getBoneIfAny(handles[0]);
    Bone* parent = pSkel->_getBoneIfAny(handles[1]);
    if (!child || !parent) {
        refuse(source, "bone " + StringConverter::toString(child ? handles[1] : handles[0]) + " of " + pSkel->getName() +
                           " is named as a " + (child ? "parent" : "child") + " but was never defined");
    }
    // A bone under itself would make every transform update recurse without end.
    for (const Node* n = parent; n; n = n->getParent()) {
        // Starting at the parent itself also catches a bone named as its own parent. With bone 5
        // already under bone 3, a chunk putting 3 under 5 walks from 5 up to 3, meets the child
        // and is refused.
        if (n == child) {
            refuse(source, "bone " + StringConverter::toString(handles[1]) + " of " + pSkel->getName() +
                               " cannot be the parent of bone " + StringConverter::toString(handles[0]) +
                               ", which is itself or one of its ancestors");
        }
    }
    parent->addChild(child);
}

void SkeletonSerializer::readAnimation(DataStreamPtr& stream, Skeleton* pSkel) {
    const String name = readString(stream);
    float len = 0;
    readFloats(stream, &len, 1);
    checkFinite(len, "the length of animation " + name, stream, "SkeletonSerializer::readAnimation");
    Animation* anim = pSkel->createAnimation(name, len);
    unsigned short id = nextChunk(stream);
    while (id == SKEL_CHUNK_ANIMATION_TRACK) {
        readAnimationTrack(stream, anim, pSkel);
        id = nextChunk(stream);
    }
    // The header after the tracks belongs to the top level.
    if (id != 0) stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
}

void SkeletonSerializer::readAnimationTrack(DataStreamPtr& stream, Animation* anim, Skeleton* pSkel) {
    uint16 boneHandle = 0;
    readShorts(stream, &boneHandle, 1);
    Bone* bone = pSkel->_getBoneIfAny(boneHandle);
    if (!bone) {
        refuse("SkeletonSerializer::readAnimationTrack", "animation " + anim->getName() + " of " + pSkel->getName() +
                                                              " has a track for bone " +
                                                              StringConverter::toString(boneHandle) + ", which does not exist");
    }
    // The bone's handle also becomes the track's, so a track exported with a handle other than its
    // bone's comes back under the bone's.
    NodeAnimationTrack* track = anim->createNodeTrack(boneHandle, bone);
    unsigned short id = nextChunk(stream);
    while (id == SKEL_CHUNK_KEYFRAME) {
        readKeyFrame(stream, track, pSkel);
        id = nextChunk(stream);
    }
    // Gives the header back to readAnimation, which reads it again as the next track or steps back
    // in turn. The header of a second animation is thus read three times: here, in readAnimation
    // and in importSkeleton.
    if (id != 0) stream->skip(-static_cast<long>(STREAM_OVERHEAD_SIZE));
}

void SkeletonSerializer::readKeyFrame(DataStreamPtr& stream, NodeAnimationTrack* track, Skeleton*) {
    // Kept in a local because the member changes with every header read, and the scale test comes
    // last.
    const uint32 chunkLength = mCurrentstreamLen;
    float time = 0;
    readFloats(stream, &time, 1);
    checkFinite(time, "a key frame time", stream, "SkeletonSerializer::readKeyFrame");
    TransformKeyFrame* kf = track->createNodeKeyFrame(time);
    Quaternion rot;
    readObject(stream, rot);
    kf->setRotation(rot);
    Vector3 trans;
    readObject(stream, trans);
    kf->setTranslate(trans);
    if (chunkLength > kKeyFrameSizeWithoutScale) {
        Vector3 scale;
        readObject(stream, scale);
        kf->setScale(scale);
    }
}

void SkeletonSerializer::readSkeletonAnimationLink(DataStreamPtr& stream, Skeleton* pSkel) {
    const String skelName = readString(stream);
    float scale = 1;
    readFloats(stream, &scale, 1);
    checkFinite(scale, "the scale of the link to " + skelName, stream, "SkeletonSerializer::readSkeletonAnimationLink");
    pSkel->addLinkedSkeletonAnimationSource(skelName, scale);
}

void SkeletonSerializer::exportSkeleton(const Skeleton* pSkeleton, const String& filename, Endian endianMode) {
    determineEndianness(endianMode);
    // Binary mode matters: on Windows, text mode would add a byte before each byte of value 10,
    // and the chunk lengths would no longer fit.
    mpfFile = std::fopen(filename.c_str(), "wb");
    if (!mpfFile) {
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Unable to open file " + filename + " for writing",
                    "SkeletonSerializer::exportSkeleton");
    }
    // Created only once the file is known to be open; from here on an exception in any writer
    // closes it.
    FileCloser closer{mpfFile};
    LogManager& log = LogManager::getSingleton();
    writeFileHeader();
    log.logMessage("Exporting bones..");
    writeSkeleton(pSkeleton);
    log.logMessage("Bones exported.");
    const unsigned short numAnims = pSkeleton->getNumAnimations();
    log.logMessage("Exporting animations, count=" + StringConverter::toString(numAnims));
    for (unsigned short i = 0; i < numAnims; ++i) {
        const Animation* anim = pSkeleton->getAnimation(i);
        log.logMessage("Exporting animation: " + anim->getName());
        writeAnimation(pSkeleton, anim);
        log.logMessage("Animation exported.");
    }
    for (const LinkedSkeletonAnimationSource& link : pSkeleton->getLinkedSkeletonAnimationSources()) {
        writeSkeletonAnimationLink(pSkeleton, link);
    }
    // Closed by hand because buffered data may only be written now, and the destructor of closer
    // ignores the result. The stream is gone even when fclose fails, so both paths clear the
    // pointer; otherwise closer would close it a second time.
    if (std::fclose(mpfFile) != 0) {
        mpfFile = nullptr;
        ZORV_EXCEPT(Exception::ERR_CANNOT_WRITE_FILE, "Unable to finish writing " + filename,
                    "SkeletonSerializer::exportSkeleton");
    }
    mpfFile = nullptr;
}

// Works in two passes because a bone may be listed before its parent, and readBoneParent refuses a
// handle that is not yet defined.
void SkeletonSerializer::writeSkeleton(const Skeleton* pSkel) {
    // Empty handle slots are skipped.
    for (const Bone* b : pSkel->getBones()) {
        if (b) writeBone(pSkel, b);
    }
    for (const Bone* b : pSkel->getBones()) {
        if (b && b->getParent()) {
            // The cast holds only as long as the parent of a bone is itself a Bone.
            writeBoneParent(pSkel, b->getHandle(), static_cast<const Bone*>(b->getParent())->getHandle());
        }
    }
}

void SkeletonSerializer::writeBone(const Skeleton* pSkel, const Bone* pBone) {
    writeChunkHeader(SKEL_CHUNK_BONE, calcBoneSize(pSkel, pBone));
    writeString(pBone->getName());
    const uint16 handle = pBone->getHandle();
    writeShorts(&handle, 1);
    writeObject(pBone->getPosition());
    writeObject(pBone->getOrientation());
    // This test must match the one in calcBoneSize. The reader goes by the length alone, so a
    // scale written but not counted would be read as the next chunk header.
    if (pBone->getScale() != Vector3::UNIT_SCALE) writeObject(pBone->getScale());
}

void SkeletonSerializer::writeBoneParent(const Skeleton* pSkel, unsigned short boneId, unsigned short parentId) {
    writeChunkHeader(SKEL_CHUNK_BONE_PARENT, calcBoneParentSize(pSkel));
    const uint16 ids[2] = {boneId, parentId};
    writeShorts(ids, 2);
}

// The length covers the nested tracks and their key frames, so it is worked out in full before any
// of them is written.
void SkeletonSerializer::writeAnimation(const Skeleton* pSkel, const Animation* anim) {
    writeChunkHeader(SKEL_CHUNK_ANIMATION, calcAnimationSize(pSkel, anim));
    writeString(anim->getName());
    const float len = anim->getLength();
    writeFloats(&len, 1);
    for (const auto& t : anim->_getNodeTrackList()) writeAnimationTrack(pSkel, t.second);
}

void SkeletonSerializer::writeAnimationTrack(const Skeleton* pSkel, const NodeAnimationTrack* track) {
    writeChunkHeader(SKEL_CHUNK_ANIMATION_TRACK, calcAnimationTrackSize(pSkel, track));
    // A track made without a node keeps its own handle.
    const Bone* bone = dynamic_cast<const Bone*>(track->getAssociatedNode());
    // The cast gives null for a missing node and also for a node that is not a bone; both fall
    // back to the track's handle.
    const uint16 handle = bone ? bone->getHandle() : track->getHandle();
    writeShorts(&handle, 1);
    for (size_t i = 0; i < track->getNumKeyFrames(); ++i) writeKeyFrame(pSkel, track->getNodeKeyFrame(i));
}

void SkeletonSerializer::writeKeyFrame(const Skeleton* pSkel, const TransformKeyFrame* key) {
    writeChunkHeader(SKEL_CHUNK_KEYFRAME, calcKeyFrameSize(pSkel, key));
    const float time = key->getTime();
    writeFloats(&time, 1);
    writeObject(key->getRotation());
    writeObject(key->getTranslate());
    if (key->getScale() != Vector3::UNIT_SCALE) writeObject(key->getScale());
}

void SkeletonSerializer::writeSkeletonAnimationLink(const Skeleton* pSkel, const LinkedSkeletonAnimationSource& link) {
    writeChunkHeader(SKEL_CHUNK_ANIMATION_LINK, calcSkeletonAnimationLinkSize(pSkel, link));
    writeString(link.skeletonName);
    const float scale = link.scale;
    writeFloats(&scale, 1);
}

size_t SkeletonSerializer::calcBoneSizeWithoutScale(const Skeleton*, const Bone*) { return kBoneSizeWithoutScale; }

// Gives 36 for an unscaled bone and 36 + 12 = 48 for a scaled one, however long its name is.
size_t SkeletonSerializer::calcBoneSize(const Skeleton* pSkel, const Bone* pBone) {
    return calcBoneSizeWithoutScale(pSkel, pBone) + (pBone->getScale() != Vector3::UNIT_SCALE ? 12 : 0);
}

size_t SkeletonSerializer::calcBoneParentSize(const Skeleton*) { return STREAM_OVERHEAD_SIZE + 4; }

// Unlike in a bone chunk, the name counts here. Take "walk" with one track of two unscaled key
// frames: the track needs 6 + 2 + 2 * 38 = 84 bytes, the animation 6 + 4 + 1 + 4 + 84 = 99.
size_t SkeletonSerializer::calcAnimationSize(const Skeleton* pSkel, const Animation* pAnim) {
    size_t size = STREAM_OVERHEAD_SIZE + pAnim->getName().size() + 1 + sizeof(float);
    for (const auto& t : pAnim->_getNodeTrackList()) size += calcAnimationTrackSize(pSkel, t.second);
    return size;
}

size_t SkeletonSerializer::calcAnimationTrackSize(const Skeleton* pSkel, const NodeAnimationTrack* pTrack) {
    size_t size = STREAM_OVERHEAD_SIZE + sizeof(uint16);
    for (size_t i = 0; i < pTrack->getNumKeyFrames(); ++i) size += calcKeyFrameSize(pSkel, pTrack->getNodeKeyFrame(i));
    return size;
}

size_t SkeletonSerializer::calcKeyFrameSizeWithoutScale(const Skeleton*, const TransformKeyFrame*) {
    return kKeyFrameSizeWithoutScale;
}

// An unscaled key frame gives 38 and a scaled one 50, the difference readKeyFrame tests for.
size_t SkeletonSerializer::calcKeyFrameSize(const Skeleton* pSkel, const TransformKeyFrame* pKey) {
    return calcKeyFrameSizeWithoutScale(pSkel, pKey) + (pKey->getScale() != Vector3::UNIT_SCALE ? 12 : 0);
}

size_t SkeletonSerializer::calcSkeletonAnimationLinkSize(const Skeleton*, const LinkedSkeletonAnimationSource& link) {
    return STREAM_OVERHEAD_SIZE + link.skeletonName.size() + 1 + sizeof(float);
}

} // namespace Zorv
