list(APPEND ZORV_CORE_SOURCES
    platform/ZorvDynLib.cpp
    platform/ZorvDynLibManager.cpp
    platform/ZorvTimer.cpp
    platform/ZorvPlatformInformation.cpp
)
