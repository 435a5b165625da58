list(APPEND ZORV_CORE_SOURCES
    compositor/ZorvCompositionPass.cpp
    compositor/ZorvCompositionTargetPass.cpp
    compositor/ZorvCompositionTechnique.cpp
    compositor/ZorvCompositor.cpp
    compositor/ZorvCompositorManager.cpp
    compositor/ZorvCompositorTranslator.cpp
    compositor/ZorvCompositorInstance.cpp
    compositor/ZorvCompositorInstanceCompile.cpp
    compositor/ZorvCompositorOperations.cpp
    compositor/ZorvCompositorChain.cpp
)
list(APPEND ZORV_HEADER_ONLY
    ZorvCompositorLogic.h
    ZorvCustomCompositionPass.h
)
