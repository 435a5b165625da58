list(APPEND ZORV_CORE_SOURCES
    scene/ZorvAnimable.cpp
    scene/ZorvHashedVector.cpp
    scene/ZorvLight.cpp
    scene/ZorvMovableObject.cpp
    scene/ZorvRenderable.cpp
    scene/ZorvRenderQueueInvocation.cpp
    scene/ZorvSceneManager.cpp
    scene/ZorvSceneManagerEnumerator.cpp
    scene/ZorvSceneManagerLights.cpp
    scene/ZorvShadowCaster.cpp
    scene/ZorvUserObjectBindings.cpp
)
