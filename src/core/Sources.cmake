list(APPEND ZORV_CORE_SOURCES
    core/ZorvException.cpp
    core/ZorvLog.cpp
    core/ZorvLogManager.cpp
    core/ZorvAssert.cpp
    core/ZorvStringUtil.cpp
    core/ZorvPlugin.cpp
    core/ZorvStringConverter.cpp
    core/ZorvStringInterface.cpp
    core/ZorvWorkQueue.cpp
    core/ZorvDefaultWorkQueue.cpp
    core/ZorvUTFString.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvController.h
    ZorvAny.h
    ZorvFrameListener.h
    ZorvIteratorWrappers.h
    ZorvPrerequisites.h
    ZorvSharedPtr.h
    ZorvSingleton.h
)
