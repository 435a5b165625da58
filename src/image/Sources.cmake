list(APPEND ZORV_CORE_SOURCES
    image/ZorvPixelFormat.cpp
    image/ZorvPixelColour.cpp
    image/ZorvPixelConversion.cpp
    image/ZorvPixelShuffle.cpp
    image/ZorvPixelShuffleSSSE3.cpp
    image/ZorvPixelByteChannels.cpp
    image/ZorvPixelBox.cpp
)
