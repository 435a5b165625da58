list(APPEND ZORV_CORE_SOURCES
    image/ZorvPixelFormat.cpp
    image/ZorvPixelColour.cpp
    image/ZorvPixelConversion.cpp
    image/ZorvPixelBox.cpp
)
