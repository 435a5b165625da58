list(APPEND ZORV_CORE_SOURCES
    image/ZorvPixelFormat.cpp
    image/ZorvPixelColour.cpp
    image/ZorvPixelConversion.cpp
    image/ZorvPixelShuffle.cpp
    image/ZorvPixelShuffleSSSE3.cpp
    image/ZorvPixelByteChannels.cpp
    image/ZorvPixelBox.cpp
    image/ZorvCodec.cpp
    image/ZorvImage.cpp
    image/ZorvImageScale.cpp
    image/ZorvDDSCodec.cpp
    image/ZorvFreeImageCodec.cpp
)

# FreeImage decodes and encodes every image file format except DDS.
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)
list(APPEND ZORV_CORE_PRIVATE_LIBS ${FREEIMAGE_LIBRARY})
