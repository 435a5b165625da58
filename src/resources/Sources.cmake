# Data streams, archives (folders and zip files) and the resource system.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZZIP REQUIRED IMPORTED_TARGET zziplib)
list(APPEND ZORV_CORE_PRIVATE_LIBS PkgConfig::ZZIP)

list(APPEND ZORV_CORE_SOURCES
    resources/ZorvDataStream.cpp
    resources/ZorvFileDataStream.cpp
    resources/ZorvArchiveManager.cpp
    resources/ZorvPathUtil.cpp
    resources/ZorvFileSystem.cpp
    resources/ZorvZip.cpp
    resources/ZorvResource.cpp
    resources/ZorvResourceManager.cpp
    resources/ZorvResourceGroupManager.cpp
    resources/ZorvConfigFile.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvArchive.h
    ZorvArchiveFactory.h
    ZorvScriptLoader.h
)
