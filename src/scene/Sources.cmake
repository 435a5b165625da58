list(APPEND ZORV_CORE_SOURCES
    scene/ZorvAnimable.cpp
    scene/ZorvCamera.cpp
    scene/ZorvEntity.cpp
    scene/ZorvEntityAnimation.cpp
    scene/ZorvFrustum.cpp
    scene/ZorvHashedVector.cpp
    scene/ZorvLight.cpp
    scene/ZorvMovableObject.cpp
    scene/ZorvMovablePlane.cpp
    scene/ZorvNode.cpp
    scene/ZorvRenderable.cpp
    scene/ZorvRenderQueue.cpp
    scene/ZorvRenderQueueSortingGrouping.cpp
    scene/ZorvRenderQueueInvocation.cpp
    scene/ZorvSceneManager.cpp
    scene/ZorvSceneManagerObjects.cpp
    scene/ZorvSceneManagerPass.cpp
    scene/ZorvSceneManagerRender.cpp
    scene/ZorvSceneManagerEnumerator.cpp
    scene/ZorvSceneManagerLights.cpp
    scene/ZorvSceneManagerNodes.cpp
    scene/ZorvSceneManagerPass.cpp
    scene/ZorvSceneNode.cpp
    scene/ZorvShadowCaster.cpp
    scene/ZorvSimpleRenderable.cpp
    scene/ZorvSubEntity.cpp
    scene/ZorvUserObjectBindings.cpp
    scene/ZorvVisibleObjectsBoundsInfo.cpp
)
# Public headers without a source file of their own.
list(APPEND ZORV_HEADER_ONLY
    ZorvLodListener.h
    ZorvRadixSort.h
    ZorvRenderObjectListener.h
    ZorvRenderQueueListener.h
    ZorvShadowCameraSetup.h
)
