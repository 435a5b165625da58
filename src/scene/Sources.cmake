list(APPEND ZORV_CORE_SOURCES
    scene/ZorvMovableObject.cpp
    scene/ZorvRenderQueueInvocation.cpp
    scene/ZorvSceneManager.cpp
    scene/ZorvSceneManagerEnumerator.cpp
)
