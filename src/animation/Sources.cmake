# Key frames, tracks, animations and poses.
list(APPEND ZORV_CORE_SOURCES
    animation/ZorvKeyFrame.cpp
    animation/ZorvAnimationTrack.cpp
    animation/ZorvVertexAnimationTrack.cpp
    animation/ZorvAnimation.cpp
    animation/ZorvPose.cpp
)
