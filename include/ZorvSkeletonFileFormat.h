/**
 * @file ZorvSkeletonFileFormat.h
 * @brief Chunk ids of the binary skeleton file.
 */
#ifndef ZORV_SKELETONFILEFORMAT_H
#define ZORV_SKELETONFILEFORMAT_H

namespace Zorv {

enum SkeletonChunkID {
    SKEL_CHUNK_HEADER = 0x1000,
    SKEL_CHUNK_BONE = 0x2000,
    SKEL_CHUNK_BONE_PARENT = 0x3000,
    SKEL_CHUNK_ANIMATION = 0x4000,
    SKEL_CHUNK_ANIMATION_TRACK = 0x4100,
    SKEL_CHUNK_KEYFRAME = 0x4110,
    SKEL_CHUNK_ANIMATION_LINK = 0x5000
};

} // namespace Zorv

#endif
