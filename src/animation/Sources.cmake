# Key frames, tracks, animations and their states, poses, bones, skeletons and the skeleton file.
list(APPEND ZORV_CORE_SOURCES
    animation/ZorvKeyFrame.cpp
    animation/ZorvAnimationTrack.cpp
    animation/ZorvNodeAnimationTrack.cpp
    animation/ZorvNumericAnimationTrack.cpp
    animation/ZorvVertexAnimationTrack.cpp
    animation/ZorvAnimation.cpp
    animation/ZorvAnimationState.cpp
    animation/ZorvPose.cpp
    animation/ZorvBone.cpp
    animation/ZorvTagPoint.cpp
    animation/ZorvSkeleton.cpp
    animation/ZorvSkeletonMerge.cpp
    animation/ZorvSkeletonInstance.cpp
    animation/ZorvSkeletonManager.cpp
    animation/ZorvSkeletonSerializer.cpp
    animation/ZorvOptimisedUtil.cpp
    animation/ZorvOptimisedUtilSSE.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvSkeletonFileFormat.h
)
