# Root: the library's entry point, above every subsystem it starts.
list(APPEND ZORV_CORE_SOURCES
    root/ZorvRoot.cpp
    root/ZorvRootFrame.cpp
)
list(APPEND ZORV_HEADER_ONLY
    Zorv.h
)
