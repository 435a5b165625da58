list(APPEND ZORV_CORE_SOURCES
    core/ZorvException.cpp
    core/ZorvLog.cpp
    core/ZorvLogManager.cpp
    core/ZorvAssert.cpp
    core/ZorvStringUtil.cpp
)
