/**
 * @file ZorvSkeletonSerializer.h
 * @brief Reads and writes the binary skeleton file: bones, their hierarchy, skeletal animations
 * and links to other skeletons' animations.
 */
#ifndef ZORV_SKELETONSERIALIZER_H
#define ZORV_SKELETONSERIALIZER_H

#include "ZorvSerializer.h"

namespace Zorv {

class Animation;
class Bone;
class NodeAnimationTrack;
class Skeleton;
class TransformKeyFrame;
struct LinkedSkeletonAnimationSource;

/**
 * @brief Version "[Serializer_v1.10]" of the skeleton file.
 *
 * Reading refuses, with an exception, parent and track chunks naming bones that do not exist,
 * a bone made its own ancestor, times and lengths that are not finite, and short data.
 */
class ZORV_EXPORT SkeletonSerializer : public Serializer {
public:
    SkeletonSerializer();
    ~SkeletonSerializer() override;

    /// Fills an empty skeleton from a stream at the file's start.
    void importSkeleton(DataStreamPtr& stream, Skeleton* pDest);
    /// @throws IOException "Unable to open file ... for writing".
    void exportSkeleton(const Skeleton* pSkeleton, const String& filename, Endian endianMode = ENDIAN_NATIVE);

protected:
    void writeSkeleton(const Skeleton* pSkel);
    void writeBone(const Skeleton* pSkel, const Bone* pBone);
    void writeBoneParent(const Skeleton* pSkel, unsigned short boneId, unsigned short parentId);
    void writeAnimation(const Skeleton* pSkel, const Animation* anim);
    void writeAnimationTrack(const Skeleton* pSkel, const NodeAnimationTrack* track);
    void writeKeyFrame(const Skeleton* pSkel, const TransformKeyFrame* key);
    void writeSkeletonAnimationLink(const Skeleton* pSkel, const LinkedSkeletonAnimationSource& link);

    void readBone(DataStreamPtr& stream, Skeleton* pSkel);
    void readBoneParent(DataStreamPtr& stream, Skeleton* pSkel);
    void readAnimation(DataStreamPtr& stream, Skeleton* pSkel);
    void readAnimationTrack(DataStreamPtr& stream, Animation* anim, Skeleton* pSkel);
    void readKeyFrame(DataStreamPtr& stream, NodeAnimationTrack* track, Skeleton* pSkel);
    void readSkeletonAnimationLink(DataStreamPtr& stream, Skeleton* pSkel);

    size_t calcBoneSize(const Skeleton* pSkel, const Bone* pBone);
    size_t calcBoneSizeWithoutScale(const Skeleton* pSkel, const Bone* pBone);
    size_t calcBoneParentSize(const Skeleton* pSkel);
    size_t calcAnimationSize(const Skeleton* pSkel, const Animation* pAnim);
    size_t calcAnimationTrackSize(const Skeleton* pSkel, const NodeAnimationTrack* pTrack);
    size_t calcKeyFrameSize(const Skeleton* pSkel, const TransformKeyFrame* pKey);
    size_t calcKeyFrameSizeWithoutScale(const Skeleton* pSkel, const TransformKeyFrame* pKey);
    size_t calcSkeletonAnimationLinkSize(const Skeleton* pSkel, const LinkedSkeletonAnimationSource& link);

    /// Reads the next chunk header, or returns 0 at the end of the stream.
    unsigned short nextChunk(DataStreamPtr& stream);
};

} // namespace Zorv

#endif
