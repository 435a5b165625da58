list(APPEND ZORV_CORE_SOURCES
    compositor/ZorvCompositionPass.cpp
    compositor/ZorvCompositionTargetPass.cpp
    compositor/ZorvCompositionTechnique.cpp
    compositor/ZorvCompositor.cpp
    compositor/ZorvCompositorManager.cpp
    compositor/ZorvCompositorTranslator.cpp
)
