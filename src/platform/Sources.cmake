list(APPEND ZORV_CORE_SOURCES
    platform/ZorvDynLib.cpp
    platform/ZorvTimer.cpp
    platform/ZorvPlatformInformation.cpp
)
