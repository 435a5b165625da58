list(APPEND ZORV_CORE_SOURCES
    core/ZorvException.cpp
    core/ZorvLog.cpp
    core/ZorvLogManager.cpp
    core/ZorvAssert.cpp
    core/ZorvStringUtil.cpp
    core/ZorvDynLibManager.cpp
    core/ZorvRoot.cpp
    core/ZorvRootFrame.cpp
    core/ZorvPlugin.cpp
    core/ZorvStringConverter.cpp
    core/ZorvStringConverterMath.cpp
    core/ZorvConfigFile.cpp
    core/ZorvStringInterface.cpp
    core/ZorvWorkQueue.cpp
    core/ZorvDefaultWorkQueue.cpp
    core/ZorvUTFString.cpp
)
